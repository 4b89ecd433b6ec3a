/*
 * Keeps the SFV list's rows in a dataset with fixed columns and serves two lookups that are
 * rebuilt only when needed. The first counts rows per exact path and file name for IsListed. The
 * second indexes the skip and hide entries of the configuration document by path folded to
 * upper-case ASCII. Row edits made through this class keep the row count index in step. The
 * dataset's delete and reset signals drop it, its clear signal drops and empties it, and any row
 * count other than indexedRows_ rebuilds it. Mark indexes rebuild when flagged invalid or when the
 * list node they were built from is no longer the document's child of that name.
 */
#include "manager/sfvlist.h"

#include "config/udfxml.h"
#include "dataset/ntierdataset.h"
#include "manager/managerdisplay.h"
#include "sfv/sfvfiles.h"
#include "sfv/sfvformat.h"
#include "support/files.h"
#include "support/paths.h"
#include "support/strings.h"

#include <chrono>
#include <exception>

namespace {

// Upper bound, exclusive, of the random keys AppendRow gives each row.
constexpr std::int32_t kKeyLimit = 99999999;

// On Linux x.sfv and X.SFV are two SFVs, each with a mark of its own; a mark kept
// in other letters (as made on a system that ignores case) still counts for a
// path when its own path does not exist.
bool MarksPath(const pugi::xml_node& entry, const std::string& fullPath) {
  const std::string_view file = entry.attribute("file").value();
  if (file == fullPath) return true;
  // Example: for fullPath "/a/x.sfv", an entry "/a/X.SFV" counts only while no file "/a/X.SFV"
  // exists, so an existing SFV in other letters keeps its own mark.
  return SameTextASCII(file, fullPath) && !FileExists(std::string(file));
}

// The entry of a path among those of its folded key, exact ones first; none when
// every one belongs to another existing file.
pugi::xml_node MarkOfPath(const pugi::xml_node& first, const std::vector<pugi::xml_node>& more,
                          const std::string& fullPath) {
  // Exact matches are tried across First and More before any case-insensitive match, so an exact
  // entry wins even when an entry in other letters comes earlier in the document.
  if (first.attribute("file").value() == fullPath) return first;
  for (const pugi::xml_node& entry : more) {
    if (entry.attribute("file").value() == fullPath) return entry;
  }
  if (MarksPath(first, fullPath)) return first;
  for (const pugi::xml_node& entry : more) {
    if (MarksPath(entry, fullPath)) return entry;
  }
  return {};
}

// Folds byte by byte into the key's tail after growing it once, so no temporary string is built.
void AppendFolded(std::string& key, std::string_view text) {
  const std::size_t start = key.size();
  key.resize(start + text.size());
  char* const out = key.data() + start;
  for (std::size_t i = 0; i < text.size(); ++i) out[i] = UpperCaseASCII(text[i]);
}

}  // namespace

// A path with or without its trailing delimiter gives the same result, for example "/a" and "/a/"
// both give "/a/x.sfv".
std::string SFVFullPath(const std::string& path, const std::string& filename) {
  return IncludeTrailingPathDelimiter(path) + filename;
}

// The same folding as FoldedKey, so keys stored in the mark indexes and keys looked up agree.
std::string MarkKey(std::string_view text) {
  return UpperCaseASCII(text);
}

// keys_ is seeded from the steady clock, cut to 32 bits, so row keys differ from one run to the
// next.
TSFVList::TSFVList(TNTierDataset& rows, pugi::xml_document& config, QObject* parent)
    : QObject(parent),
      rows_(rows),
      config_(config),
      keys_(
          static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count())) {
  // Only the row index goes; the mark indexes do not depend on rows.
  const auto drop = [this] { indexedRows_ = -1; };
  connect(&rows_, &TNTierDataset::RowDeleted, this, drop);
  // The index of a long list goes with its rows, not at the next search's first
  // question.
  connect(&rows_, &TNTierDataset::AfterClear, this, [this] {
    indexedRows_ = -1;
    listed_.Clear();
  });
  connect(&rows_, &TNTierDataset::AfterReset, this, drop);
  // A bulk change signals no single row. The index's row count tells whether rows
  // went in it: a search appends through this class once per frame of its bulk
  // change, and throwing the index away per frame would make it rebuild all rows
  // fifty times a second.
}

TSFVList::~TSFVList() = default;

// The view points into keyBuffer_ and holds only until the next RowKey or FoldedKey call. The NUL
// separator keeps ("/a/b", "c") and ("/a/", "bc") apart, as "/a/b\0c" and "/a/\0bc".
std::string_view TSFVList::RowKey(std::string_view path, std::string_view filename) const {
  // Exact: names that differ in letter case only are different SFVs.
  keyBuffer_.assign(path);
  keyBuffer_.push_back('\0');
  keyBuffer_.append(filename);
  return keyBuffer_;
}

// Shares keyBuffer_ with RowKey, so a key from one is overwritten by a call to the other.
std::string_view TSFVList::FoldedKey(std::string_view text) const {
  keyBuffer_.clear();
  AppendFolded(keyBuffer_, text);
  return keyBuffer_;
}

// Column indexes are looked up after PrepareColumns and cached for the field accessors below. The
// list starts sorted by Filename, and all indexes are dropped because the layout changed.
void TSFVList::DefineColumns() {
  TNTierColumn& glyph = rows_.AddColumn("Glyph", "", NTierType::String,
                                        NTierOption::Displayed | NTierOption::FixedWidth);
  glyph.NoReverse = true;
  rows_.AddColumn("Key", "Key", NTierType::Integer, NTierOption::Hidden);
  rows_.AddColumn("Status", "Status", NTierType::String, NTierOption::Displayed);
  rows_.AddColumn("Marked", "Marked", NTierType::String, NTierOption::Hidden);
  rows_.AddColumn("Filename", "Filename", NTierType::String, NTierOption::Displayed);
  rows_.AddColumn("Path", "Path", NTierType::String, NTierOption::Displayed);
  rows_.AddColumn("MovedOrDeleted", "MovedOrDeleted", NTierType::Boolean, NTierOption::Hidden);
  rows_.AddColumn("FileDetails", "FileDetails", NTierType::String, NTierOption::Hidden);
  rows_.AddColumn("Mine", "Mine", NTierType::Boolean, NTierOption::Hidden);
  rows_.AddColumn("LastVerified", "LastVerified", NTierType::String, NTierOption::Hidden);
  rows_.PrepareColumns();
  glyph_ = rows_.IndexOfColumn("Glyph");
  key_ = rows_.IndexOfColumn("Key");
  status_ = rows_.IndexOfColumn("Status");
  marked_ = rows_.IndexOfColumn("Marked");
  filename_ = rows_.IndexOfColumn("Filename");
  path_ = rows_.IndexOfColumn("Path");
  moved_ = rows_.IndexOfColumn("MovedOrDeleted");
  details_ = rows_.IndexOfColumn("FileDetails");
  mine_ = rows_.IndexOfColumn("Mine");
  lastVerified_ = rows_.IndexOfColumn("LastVerified");
  rows_.Sort("Filename");
  InvalidateIndex();
}

void TSFVList::Resort() {
  rows_.Resort();
}

int TSFVList::RowCount() const {
  return rows_.RowCount();
}

std::int32_t TSFVList::Key(int row) const {
  return rows_.Fields(key_, row).AsInteger();
}

std::string TSFVList::Status(int row) const {
  return rows_.Fields(status_, row).AsString();
}

char TSFVList::Marked(int row) const {
  const std::string_view mark = rows_.Fields(marked_, row).Text();
  // A row with no mark reads as normal, and only the first character of the field counts.
  return mark.empty() ? kMarkNormal : mark.front();
}

std::string TSFVList::Filename(int row) const {
  return rows_.Fields(filename_, row).AsString();
}

std::string TSFVList::Path(int row) const {
  return rows_.Fields(path_, row).AsString();
}

std::string TSFVList::FullPath(int row) const {
  return SFVFullPath(Path(row), Filename(row));
}

bool TSFVList::MovedOrDeleted(int row) const {
  return rows_.Fields(moved_, row).AsBoolean();
}

std::string TSFVList::FileDetails(int row) const {
  return rows_.Fields(details_, row).AsString();
}

bool TSFVList::Mine(int row) const {
  return rows_.Fields(mine_, row).AsBoolean();
}

std::string TSFVList::LastVerified(int row) const {
  return rows_.Fields(lastVerified_, row).AsString();
}

void TSFVList::SetLastVerified(int row, std::string_view xmlDateTime) {
  rows_.Fields(lastVerified_, row).SetAsString(xmlDateTime);
}

void TSFVList::SetStatus(int row, std::string_view status) {
  rows_.Fields(status_, row).SetAsString(status);
}

void TSFVList::SetMarked(int row, char mark) {
  rows_.Fields(marked_, row).SetAsString(std::string_view(&mark, 1));
}

void TSFVList::SetMovedOrDeleted(int row) {
  rows_.Fields(moved_, row).SetAsBoolean(true);
}

void TSFVList::SetPathAndFilename(int row, const std::string& path, const std::string& filename) {
  // The count index is patched only when it matches the current rows; a stale one is rebuilt on
  // its next use anyway.
  const bool indexed = indexedRows_ == rows_.RowCount();
  if (indexed) {
    const std::string_view key = RowKey(Path(row), Filename(row));
    // Counts, not flags, so two rows with the same path and name stay listed until both are gone.
    // The old key is found and erased before RowKey is called again, which would overwrite its
    // buffer.
    if (int* const count = listed_.Find(key); count && --*count == 0) listed_.Erase(key);
  }
  rows_.Fields(path_, row).SetAsString(path);
  rows_.Fields(filename_, row).SetAsString(filename);
  // Insert yields the key's count, 0 for a new key, and the increment makes it 1.
  if (indexed) ++listed_.Insert(RowKey(path, filename), 0);
}

void TSFVList::EnsureRowIndex() const {
  if (indexedRows_ == rows_.RowCount()) return;
  listed_.Clear();
  listed_.Reserve(static_cast<size_t>(rows_.RowCount()));
  // Rebuilds from the field text of every row; each key's count is the number of rows with that
  // exact path and name.
  for (int row = 0; row < rows_.RowCount(); ++row)
    ++listed_.Insert(RowKey(rows_.Fields(path_, row).Text(), rows_.Fields(filename_, row).Text()),
                     0);
  indexedRows_ = rows_.RowCount();
}

bool TSFVList::IsListed(const std::string& path, const std::string& filename) const {
  EnsureRowIndex();
  return listed_.Contains(RowKey(path, filename));
}

int TSFVList::AddRow(std::string_view status, const std::string& filename, const std::string& path,
                     bool movedOrDeleted, char mark) {
  // The row stays even when the SFV cannot be parsed; ParseRowDetails' result is not checked.
  const int row = AppendRow(status, filename, path, movedOrDeleted, mark);
  // From the names at hand: reading them back out of the row costs a search
  // adding tens of thousands of rows a tenth of its parse time.
  const std::string folder = IncludeTrailingPathDelimiter(path);
  ParseRowDetails(row, folder, ReadTextFile(folder + filename));
  return row;
}

int TSFVList::AppendRow(std::string_view status, const std::string& filename,
                        const std::string& path, bool movedOrDeleted, char mark) {
  // The index is brought up to date before the append, so after this row's key is added, setting
  // indexedRows_ to the new count marks a complete index. Without that call a stale index would
  // pass as current.
  EnsureRowIndex();
  std::uniform_int_distribution<std::int32_t> draw(0, kKeyLimit - 1);
  const int row = rows_.AppendRow();
  rows_.Fields(key_, row).SetAsInteger(draw(keys_));
  SetStatus(row, status);
  rows_.Fields(filename_, row).SetAsString(filename);
  rows_.Fields(path_, row).SetAsString(path);
  rows_.Fields(moved_, row).SetAsBoolean(movedOrDeleted);
  SetMarked(row, mark);
  ++listed_.Insert(RowKey(path, filename), 0);
  indexedRows_ = rows_.RowCount();
  return row;
}

void TSFVList::ReadRowDetails(int row) {
  const std::string folder = Folder(row);
  ParseRowDetails(row, folder, ReadTextFile(folder + Filename(row)));
}

bool TSFVList::ReadRowDetailsIfReadable(int row) {
  const std::string folder = Folder(row);
  std::string text, problem;
  // False when the file cannot be loaded or its text does not parse; the load's problem text is
  // not kept.
  return LoadSFVText(folder + Filename(row), text, problem) && ParseRowDetails(row, folder, text);
}

void TSFVList::ReadMissingDetails() {
  for (int row = 0; row < RowCount(); ++row) {
    // Rows already moved or deleted and rows that already have details are not read again.
    if (MovedOrDeleted(row) || !rows_.Fields(details_, row).Text().empty()) continue;
    try {
      ReadRowDetailsIfReadable(row);
    } catch (const std::exception&) {
      // Out of memory for this SFV: its row stays as the search left it, and its
      // next check says why.
    }
  }
}

std::string TSFVList::Folder(int row) const {
  return IncludeTrailingPathDelimiter(Path(row));
}

bool TSFVList::ParseRowDetails(int row, const std::string& folder, const std::string& text) {
  std::string details;
  bool mine = false;
  // Rules are refreshed from the configuration before each parse, so changed settings apply to the
  // next row read. On a failed parse the row's details and Mine fields stay as they were.
  rules_.Refresh(config_);
  if (!ParseSFV(text, folder, rules_, details, mine)) return false;
  rows_.Fields(details_, row).SetAsString(details);
  rows_.Fields(mine_, row).SetAsBoolean(mine);
  return true;
}

int TSFVList::FindRowByKey(std::int32_t key) const {
  return rows_.FindInteger("Key", 0, key);
}

int TSFVList::FindRowByKey(std::int32_t key, int seen) const {
  // seen is a hint, such as a row number remembered earlier. When it still holds this key, the
  // search is skipped.
  if (seen >= 0 && seen < RowCount() && Key(seen) == key) return seen;
  return FindRowByKey(key);
}

pugi::xml_node TSFVList::MarkList(const char* name) {
  pugi::xml_node root = config_.document_element();
  pugi::xml_node list = root.child(name);
  // A missing list is created, so both getters return a node that later calls can append to.
  if (!list) list = root.append_child(name);
  return list;
}

pugi::xml_node TSFVList::GetSkipList() {
  return MarkList("skip");
}

pugi::xml_node TSFVList::GetHideList() {
  return MarkList("hide");
}

void TSFVList::IndexEntry(TMarkIndex& index, pugi::xml_node entry) {
  bool added = false;
  TMarkEntry& found =
      index.First.Insert(MarkKey(entry.attribute("file").value()), TMarkEntry{entry, {}}, &added);
  // The first entry of a folded key becomes First, and later ones go to More in document order.
  if (!added) found.More.push_back(entry);
}

TSFVList::TMarkIndex* TSFVList::IndexOf(const pugi::xml_node& list) const {
  const std::string_view name = list.name();
  if (name != "skip" && name != "hide") return nullptr;
  // Only the skip and hide lists that are direct children of the document element are indexed. Any
  // other node gets null, and callers walk its children instead.
  if (config_.document_element().child(list.name()) != list) return nullptr;
  TMarkIndex& index = name == "skip" ? skipIndex_ : hideIndex_;
  EnsureMarkIndex(index, list.name());
  return &index;
}

void TSFVList::EnsureMarkIndex(TMarkIndex& index, const char* name) const {
  const pugi::xml_node list = config_.document_element().child(name);
  // A list node that differs from the one indexed, for example after the document was reloaded,
  // forces a rebuild even when the index is flagged valid.
  if (index.Valid && index.List == list) return;
  index.First.Clear();
  index.List = list;
  for (pugi::xml_node entry = list.first_child(); entry; entry = entry.next_sibling())
    if (entry.type() == pugi::node_element) IndexEntry(index, entry);
  index.Valid = true;
}

TMarkLookup TSFVList::LookupMark(const std::string& fullPath) const {
  TMarkLookup result;
  // Skip is searched before hide, so a path marked in both reads as skipped.
  EnsureMarkIndex(skipIndex_, "skip");
  EnsureMarkIndex(hideIndex_, "hide");
  const std::string_view key = FoldedKey(fullPath);
  if (const TMarkEntry* const found = skipIndex_.First.Find(key)) {
    if (const pugi::xml_node entry = MarkOfPath(found->First, found->More, fullPath)) {
      result.Mark = kMarkSkip;
      result.Status = entry.attribute("status").value();
      result.LastVerified = entry.attribute(kLastVerifiedAttribute).value();
      return result;
    }
  }
  if (const TMarkEntry* const found = hideIndex_.First.Find(key)) {
    if (const pugi::xml_node entry = MarkOfPath(found->First, found->More, fullPath)) {
      result.Mark = kMarkHide;
      result.Status = entry.attribute("status").value();
      result.LastVerified = entry.attribute(kLastVerifiedAttribute).value();
    }
  }
  return result;
}

void TSFVList::RemoveMarkEntries(pugi::xml_node list, const std::string& fullPath) {
  const std::string key = MarkKey(fullPath);
  // Marking all of a long list back to Normal would walk the whole mark list once
  // per row; the index names the entries a path has.
  if (TMarkIndex* const index = IndexOf(list)) {
    const TMarkEntry* const found = index->First.Find(key);
    if (!found) return;
    // The entries of other files are collected before any removal, so the decision at the end sees
    // what remains.
    std::vector<pugi::xml_node> kept;
    for (const pugi::xml_node& entry : found->More) {
      if (!MarksPath(entry, fullPath)) kept.push_back(entry);
    }
    const bool keepFirst = !MarksPath(found->First, fullPath);
    for (const pugi::xml_node& entry : found->More) {
      if (MarksPath(entry, fullPath)) list.remove_child(entry);
    }
    // Example: with entries "/a/X.SFV" (existing) and "/a/x.sfv", removing "/a/x.sfv" deletes only
    // the second; keepFirst holds and the index is flagged for rebuild.
    if (!keepFirst) list.remove_child(found->First);
    if (keepFirst || !kept.empty()) {
      // The marks of another SFV of that name in other letters stay.
      index->Valid = false;
    } else {
      // Nothing remains under the key, so the index is patched in place instead of rebuilt.
      index->First.Erase(key);
    }
    return;
  }
  // The walk goes backwards, taking the previous sibling before removal, because a removed node
  // can no longer be stepped from.
  for (pugi::xml_node entry = list.last_child(); entry;) {
    const pugi::xml_node previous = entry.previous_sibling();
    if (entry.type() == pugi::node_element && MarksPath(entry, fullPath)) list.remove_child(entry);
    entry = previous;
  }
}

void TSFVList::AppendMarkEntry(pugi::xml_node list, const std::string& fullPath,
                               const std::string& status) {
  const bool skip = std::string_view(list.name()) == "skip";
  pugi::xml_node entry = list.append_child(skip ? "skipfile" : "hidefile");
  entry.append_attribute("file") = fullPath.c_str();
  entry.append_attribute("status") = status.c_str();
  // An index is extended in place only when it is valid and built from this list; otherwise its
  // next rebuild picks the entry up.
  for (TMarkIndex* index : {&skipIndex_, &hideIndex_})
    if (index->Valid && index->List == list) IndexEntry(*index, entry);
}

void TSFVList::RefreshMarkLists() {
  // Rows by full path, the last row of a path winning as in a walk over all rows.
  std::unordered_map<std::string, int> lastRow;
  // A later row with the same full path overwrites an earlier one, so the last one wins.
  for (int row = 0; row < rows_.RowCount(); ++row) lastRow[FullPath(row)] = row;
  for (pugi::xml_node list : {GetSkipList(), GetHideList()}) {
    for (pugi::xml_node entry = list.last_child(); entry;) {
      const pugi::xml_node previous = entry.previous_sibling();
      if (entry.type() == pugi::node_element) {
        const std::string file = entry.attribute("file").value();
        // Entries whose file no longer exists are dropped; this is the only place entries go
        // without a user action.
        if (!FileExists(file)) {
          list.remove_child(entry);
        } else if (const auto found = lastRow.find(file);
                   found != lastRow.end() && !IsRunningStatus(Status(found->second))) {
          // A verification still running has no outcome to remember yet.
          pugi::xml_attribute status = entry.attribute("status");
          if (!status) status = entry.append_attribute("status");
          status = Status(found->second).c_str();
          // An empty last-verified time leaves the entry's earlier time in place.
          if (const std::string verified = LastVerified(found->second); !verified.empty())
            SetAttribute(entry, kLastVerifiedAttribute, verified);
        }
      }
      entry = previous;
    }
  }
  // Entries may have been removed, so the indexes are rebuilt on next use.
  InvalidateIndex();
}

void TSFVList::RenameMarkEntry(const std::string& oldPath, const std::string& newPath) {
  for (pugi::xml_node list : {GetSkipList(), GetHideList()}) {
    for (pugi::xml_node entry = list.first_child(); entry; entry = entry.next_sibling()) {
      // Only the first matching entry is renamed, and skip is searched before hide, after which
      // the method returns.
      if (entry.type() != pugi::node_element || !MarksPath(entry, oldPath)) continue;
      pugi::xml_attribute file = entry.attribute("file");
      file = newPath.c_str();
      InvalidateIndex();
      return;
    }
  }
}

// Drops the row index and both mark indexes; each is rebuilt the next time it is used.
void TSFVList::InvalidateIndex() {
  indexedRows_ = -1;
  skipIndex_.Valid = false;
  hideIndex_.Valid = false;
}
