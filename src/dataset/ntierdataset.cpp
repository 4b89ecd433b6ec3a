/*
 * An in-memory table of typed columns and rows. It is loaded from XML, sorted by a list of column
 * names, searched by column, and tracks which rows are selected. Columns are defined first and
 * PrepareColumns makes the active set; rows can be added only after that, and new columns only
 * while there are none. Views follow through signals. Changes made inside BeginUpdate and
 * EndUpdate emit no per-row signals, only the bulk pair at the outermost level. The list of
 * selected rows is cached and either patched or rebuilt on demand.
 */
#include "dataset/ntierdataset.h"

#include "dataset/ntiersort.h"
#include "support/strings.h"

#include <QVariant>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>
#include <stdexcept>

namespace {

// String and YesNo columns both hold text. A type not listed here is treated as Boolean.
TNTierFieldKind KindOf(std::uint8_t type) {
  switch (type) {
    case NTierType::String:
    case NTierType::YesNo:
      return TNTierFieldKind::String;
    case NTierType::Integer:
    case NTierType::SmallInteger:
    case NTierType::LargeInteger:
      return TNTierFieldKind::Integer;
    case NTierType::DateTime:
      return TNTierFieldKind::DateTime;
    case NTierType::Date:
      return TNTierFieldKind::Date;
    case NTierType::Time:
      return TNTierFieldKind::Time;
    case NTierType::Float:
      return TNTierFieldKind::Float;
    default:
      return TNTierFieldKind::Boolean;
  }
}

}  // namespace

// Shows the busy state for the lifetime of the scope, also when it ends by an error.
class TNTierDataset::TBusyScope {
 public:
  // Being a scope, the end signal also fires when the scope is left by an exception.
  explicit TBusyScope(TNTierDataset& dataset) : dataset_(dataset) { emit dataset_.BusyBegin(); }
  ~TBusyScope() { emit dataset_.BusyEnd(); }
  TBusyScope(const TBusyScope&) = delete;
  TBusyScope& operator=(const TBusyScope&) = delete;

 private:
  TNTierDataset& dataset_;
};

class TNTierDataset::TUpdateScope {
 public:
  // Scopes nest through updateDepth_, so only the outermost one emits the bulk signals.
  explicit TUpdateScope(TNTierDataset& dataset) : dataset_(dataset) { dataset_.BeginUpdate(); }
  ~TUpdateScope() { dataset_.EndUpdate(); }
  TUpdateScope(const TUpdateScope&) = delete;
  TUpdateScope& operator=(const TUpdateScope&) = delete;

 private:
  TNTierDataset& dataset_;
};

std::string TNTierColumn::HeaderText() const {
  const std::string override = TrimBlanks(HeaderOverride);
  // An override made only of blanks counts as empty and falls back to the caption.
  return override.empty() ? Caption : override;
}

std::string TNTierColumn::DisplayFormat() const {
  const std::string override = TrimBlanks(DisplayFormatOverride);
  return override.empty() ? DefaultDisplayFormat : override;
}

size_t TNTierDataset::TCaseInsensitiveHash::operator()(std::string_view text) const {
  size_t hash = 1469598103934665603ull;
  for (char c : text) {
    // Each byte is upper-cased before it is mixed in, so names that differ only in ASCII case hash
    // alike. This agrees with TCaseInsensitiveEqual.
    hash ^= static_cast<unsigned char>(UpperCaseASCII(c));
    hash *= 1099511628211ull;
  }
  return hash;
}

bool TNTierDataset::TCaseInsensitiveEqual::operator()(std::string_view a,
                                                      std::string_view b) const {
  return SameTextASCII(a, b);
}

TNTierDataset::TNTierDataset(QObject* parent) : TNTierDataset("ds", parent) {}

TNTierDataset::TNTierDataset(const std::string& name, QObject* parent) : QObject(parent) {
  setObjectName(QString::fromStdString(name));
}

TNTierDataset::~TNTierDataset() {
  // Reset emits its signals from the destructor too, so connected views hear about the clear
  // before the dataset goes.
  Reset();
}

std::string TNTierDataset::Name() const {
  return objectName().toStdString();
}

// Columns ----------------------------------------------------------------------

TNTierColumn& TNTierDataset::AddColumn(const std::string& name, const std::string& caption,
                                       std::uint8_t type, unsigned options) {
  // The row storage holds one field per active column, so the set of columns cannot change under
  // existing rows.
  if (!rows_.Empty()) {
    throw std::runtime_error("Can't add a field to a TNTierDataSet which has rows - ( " + name +
                             " )");
  }
  auto column = std::make_unique<TNTierColumn>();
  // "a.b" gives the name "b" with source "a.b". "#x" gives the name "x" with source "#". Any other
  // name is both name and source.
  if (const size_t dot = name.find('.'); dot != std::string::npos) {
    column->Name = name.substr(dot + 1);
    column->Source = name;
  } else if (!name.empty() && name.front() == '#') {
    column->Name = name.substr(1);
    column->Source = "#";
  } else {
    column->Name = name;
    column->Source = name;
  }
  column->Caption = caption;
  column->Type = type;
  column->Options = options;
  column->Width = type == NTierType::String ? 200 : 100;
  column->StoredWidth = column->Width;
  const bool numeric = type == NTierType::Integer || type == NTierType::SmallInteger ||
                       type == NTierType::LargeInteger || type == NTierType::Float;
  column->Alignment = numeric ? TNTierAlignment::Right : TNTierAlignment::Left;
  // The column lives on the heap, so the reference returned stays valid as defined_ grows.
  defined_.push_back(std::move(column));
  return *defined_.back();
}

void TNTierDataset::PrepareColumns() {
  // Clear runs first because the rows were built for the old set of columns.
  Clear();
  active_.clear();
  activeByName_.clear();
  kinds_.clear();
  for (const auto& column : defined_) {
    column->ActiveIndex = -1;
    // Only columns marked Hidden or Displayed become active. ActiveIndex is then their place in
    // active_, and every other column gets -1.
    if ((column->Options & (NTierOption::Hidden | NTierOption::Displayed)) == 0) continue;
    column->ActiveIndex = static_cast<int>(active_.size());
    active_.push_back(column.get());
    kinds_.push_back(KindOf(column->Type));
    // emplace keeps the first column of a name, as a linear search would find it.
    activeByName_.emplace(column->Name, column->ActiveIndex);
  }
  // The text store is sized to the new number of active columns.
  texts_.Reset(kinds_.size());
}

void TNTierDataset::ClearColumns() {
  // Reset keeps the definitions; this also drops them, so columns must be added again before
  // PrepareColumns.
  Reset();
  defined_.clear();
}

TNTierColumn& TNTierDataset::Columns(int index) {
  // The non-const overload reuses the const one, so both run the same bounds check.
  return const_cast<TNTierColumn&>(std::as_const(*this).Columns(index));
}

const TNTierColumn& TNTierDataset::Columns(int index) const {
  if (index < 0 || index >= ColumnCount()) FailColumn("Columns(" + std::to_string(index) + ")");
  return *active_[static_cast<size_t>(index)];
}

int TNTierDataset::IndexOfColumn(std::string_view name) const {
  const auto found = activeByName_.find(name);
  // A name that is not an active column gives -1 rather than throwing.
  return found == activeByName_.end() ? -1 : found->second;
}

void TNTierDataset::FailColumn(const std::string& call) const {
  throw std::runtime_error("Request for Invalid Column - ( " + Name() + "." + call + " )");
}

// Rows -------------------------------------------------------------------------

int TNTierDataset::AppendRow() {
  if (active_.empty()) {
    throw std::runtime_error("Can't add rows to a TNTierDataSet if no columns are defined - ( " +
                             Name() + " )");
  }
  const int index = RowCount();
  // The new row's index is the old row count, and it is announced before and after only outside an
  // update scope.
  if (updateDepth_ == 0) emit RowAboutToBeAppended(index);
  // A new row is not selected, so the cached selection stays right.
  rows_.Append(&texts_, kinds_);
  if (updateDepth_ == 0) emit RowAppended(index);
  return index;
}

void TNTierDataset::DeleteRow(int row) {
  if (row < 0 || row >= RowCount()) {
    throw std::runtime_error("Can't delete, Invalid Row - ( " + Name() + ".DeleteRow(" +
                             std::to_string(row) + ") )");
  }
  if (updateDepth_ == 0) emit RowAboutToBeDeleted(row);
  // structureChanges_ counts every change to the set or order of rows.
  ++structureChanges_;
  // The flag is read before the row is deleted, since ForgetSelectedRow needs it afterwards.
  const bool wasSelected = rows_[static_cast<size_t>(row)].selected_;
  rows_.Delete(static_cast<size_t>(row));
  ForgetSelectedRow(row, wasSelected);
  if (updateDepth_ == 0) emit RowDeleted(row);
}

void TNTierDataset::DeleteRows(std::vector<int> rows) {
  // Every index is checked before anything is deleted, so a bad one throws and leaves the table as
  // it was.
  for (const int row : rows) {
    if (row < 0 || row >= RowCount()) {
      throw std::runtime_error("Can't delete, Invalid Row - ( " + Name() + ".DeleteRows(" +
                               std::to_string(row) + ") )");
    }
  }
  if (rows.empty()) return;
  // Sorting and dropping repeats means an index listed twice is deleted once.
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  TUpdateScope update(*this);
  ++structureChanges_;
  const std::vector<size_t> indexes(rows.begin(), rows.end());
  rows_.Delete(indexes);
  InvalidateSelection();
}

void TNTierDataset::ForgetSelectedRow(int row, bool wasSelected) {
  if (!selectionCacheValid_) return;
  // The selected rows after it move up by one. Rows deleted from the last to the
  // first touch only the end of the list.
  auto later = std::lower_bound(selectedCache_.begin(), selectedCache_.end(), row);
  if (wasSelected) later = selectedCache_.erase(later);
  for (; later != selectedCache_.end(); ++later) --*later;
}

TNTierRow& TNTierDataset::Rows(int row) {
  return const_cast<TNTierRow&>(std::as_const(*this).Rows(row));
}

const TNTierRow& TNTierDataset::Rows(int row) const {
  if (row < 0 || row >= RowCount()) {
    throw std::runtime_error("Request for Invalid Row - ( " + Name() + ".Rows(" +
                             std::to_string(row) + ") )");
  }
  return rows_[static_cast<size_t>(row)];
}

TNTierField& TNTierDataset::Fields(int column, int row) {
  return const_cast<TNTierField&>(std::as_const(*this).Fields(column, row));
}

const TNTierField& TNTierDataset::Fields(int column, int row) const {
  if (column < 0 || column >= ColumnCount()) {
    FailColumn("Fields(" + std::to_string(column) + ")");
  }
  if (row < 0 || row >= RowCount()) {
    throw std::runtime_error("Request for Invalid Row - ( " + Name() + ".Fields(" +
                             std::to_string(row) + ") )");
  }
  return rows_[static_cast<size_t>(row)].Field(column);
}

TNTierField& TNTierDataset::FieldByName(std::string_view name, int row) {
  return const_cast<TNTierField&>(std::as_const(*this).FieldByName(name, row));
}

const TNTierField& TNTierDataset::FieldByName(std::string_view name, int row) const {
  const int column = IndexOfColumn(name);
  if (column < 0) {
    FailColumn("FieldByName(" + std::string(name) + "," + std::to_string(row) + ")");
  }
  if (row < 0 || row >= RowCount()) {
    throw std::runtime_error("Request for Invalid Row - ( " + Name() + ".FieldByName(" +
                             std::string(name) + "," + std::to_string(row) + ") )");
  }
  return rows_[static_cast<size_t>(row)].Field(column);
}

void TNTierDataset::Clear() {
  emit BeforeClear(this);
  {
    TUpdateScope update(*this);
    ++structureChanges_;
    rows_.Clear();
    texts_.Reset(kinds_.size());
    selectedCache_ = {};
    selectionCacheValid_ = true;
  }
  if (filterHintGlyph_) filterHintGlyph_->setProperty("visible", false);
  emit AfterClear(this);
}

void TNTierDataset::Reset() {
  emit BeforeReset(this);
  Clear();
  sortFields_.clear();
  for (const auto& column : defined_) column->ActiveIndex = -1;
  active_.clear();
  activeByName_.clear();
  kinds_.clear();
  texts_.Reset(0);
  if (sorter_) sorter_->Release();
  sortedRows_ = {};
  newPositionOf_ = {};
  keyFields_ = {};
  emit AfterReset(this);
}

void TNTierDataset::RefreshData() {
  TUpdateScope update(*this);
  emit OnRefreshData(this);
}

void TNTierDataset::BeginUpdate() {
  if (updateDepth_++ == 0) emit BulkChangeAboutToBegin();
}

void TNTierDataset::EndUpdate() {
  if (updateDepth_ > 0 && --updateDepth_ == 0) emit BulkChangeEnded();
}

// Selection --------------------------------------------------------------------

const std::vector<int>& TNTierDataset::SelectedRows() const {
  if (!selectionCacheValid_) {
    // The rebuild walks the rows in order, so the cache is always in ascending order.
    selectedCache_.clear();
    for (size_t i = 0; i < rows_.Size(); ++i) {
      if (rows_[i].selected_) selectedCache_.push_back(static_cast<int>(i));
    }
    selectionCacheValid_ = true;
  }
  return selectedCache_;
}

bool TNTierDataset::IsSelected(int row) const {
  return row >= 0 && row < RowCount() && rows_[static_cast<size_t>(row)].selected_;
}

void TNTierDataset::SetSelected(int row, bool value) {
  if (row < 0 || row >= RowCount()) {
    throw std::runtime_error("Invalid Row - ( " + Name() + ".SetSelected(" + std::to_string(row) +
                             ") )");
  }
  TNTierRow& target = rows_[static_cast<size_t>(row)];
  // A locked selection ignores the call, and setting the value a row already has emits nothing.
  if (selectionLocked_ || target.selected_ == value) return;
  target.selected_ = value;
  // Selecting rows in order keeps the list of selected rows as it goes;
  // anything else builds it again when it is next asked for.
  if (selectionCacheValid_) {
    // Example: with the cache 1, 4, selecting 6 appends it, and clearing 6 again pops it.
    // Selecting 2 leaves the cache out of order, so it is invalidated instead.
    if (value && (selectedCache_.empty() || selectedCache_.back() < row)) {
      selectedCache_.push_back(row);
    } else if (!value && selectedCache_.back() == row) {
      selectedCache_.pop_back();
    } else {
      InvalidateSelection();
    }
  }
  emit OnSelectionChanged(this);
}

void TNTierDataset::ClearSelection() {
  if (selectionLocked_) return;
  for (size_t i = 0; i < rows_.Size(); ++i) rows_[i].selected_ = false;
  selectedCache_.clear();
  selectionCacheValid_ = true;
  // The change signal fires even when no row was selected.
  emit OnSelectionChanged(this);
}

void TNTierDataset::InvertSelection() {
  if (selectionLocked_) return;
  for (size_t i = 0; i < rows_.Size(); ++i) rows_[i].selected_ = !rows_[i].selected_;
  InvalidateSelection();
}

int TNTierDataset::SelectedCount() const {
  return static_cast<int>(SelectedRows().size());
}

int TNTierDataset::SelectedRow(int n) const {
  const std::vector<int>& selected = SelectedRows();
  // n outside the selection gives -1.
  return n >= 0 && n < static_cast<int>(selected.size()) ? selected[static_cast<size_t>(n)] : -1;
}

int TNTierDataset::FirstSelected() const {
  const std::vector<int>& selected = SelectedRows();
  return selected.empty() ? -1 : selected.front();
}

// Sorting ----------------------------------------------------------------------

std::vector<TNTierDataset::TSortKey> TNTierDataset::ParseSortList(const std::string& list) const {
  // Example: "Name, *Size" gives Name ascending, then Size descending. A leading '*' marks a key
  // as descending, and a name that is not an active column throws through FailColumn.
  std::vector<TSortKey> keys;
  const std::string whole = TrimBlanks(list);
  size_t start = 0;
  while (true) {
    const size_t comma = whole.find(',', start);
    std::string item = TrimBlanks(std::string_view(whole).substr(
        start, comma == std::string::npos ? std::string::npos : comma - start));
    TSortKey key;
    if (!item.empty() && item.front() == '*') {
      key.Descending = true;
      item = TrimBlanks(std::string_view(item).substr(1));
    }
    key.Column = IndexOfColumn(item);
    if (key.Column < 0) FailColumn("Sort(" + item + ")");
    keys.push_back(key);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return keys;
}

void TNTierDataset::SortRows(const std::vector<TSortKey>& keys) {
  // The sorter is made on first use and kept, along with keyFields_ and sortedRows_, so later
  // sorts reuse their buffers.
  if (!sorter_) sorter_ = std::make_unique<TNTierRowSorter>();
  std::vector<TNTierRow*>& rows = rows_.Slots();
  const size_t count = rows.size();
  std::vector<const TNTierField*>& fields = keyFields_;
  fields.resize(count);
  for (const TSortKey& key : keys) {
    for (size_t i = 0; i < count; ++i) fields[i] = &rows[i]->Field(key.Column);
    // Every row of a column holds the same field class.
    const TNTierFieldKind kind = fields.front()->Kind();
    const bool text = kind == TNTierFieldKind::String;
    TNTierSortKey& values = sorter_->AddKey(text, key.Descending, count);
    // The rows lie anywhere in memory, so every step below would wait for a
    // field, then for its text, one row after another. Asking for them a few
    // rows ahead lets those waits overlap.
    constexpr size_t kAhead = 16;
    for (size_t i = 0; i < count; ++i) {
      if (i + kAhead < count) __builtin_prefetch(fields[i + kAhead]);
      if (text && i + kAhead / 2 < count) __builtin_prefetch(fields[i + kAhead / 2]->TextAddress());
      const TNTierField* field = fields[i];
      if (field->IsNull()) {
        values.AddNull();
      } else if (text) {
        values.AddText(field->Text());
      } else if (kind == TNTierFieldKind::Boolean) {
        values.AddNumber(field->AsBoolean() ? 1 : 0);
      } else if (kind == TNTierFieldKind::Integer) {
        values.AddNumber(field->AsInteger());
      } else {
        // Float, DateTime, Date and Time fields all reach this branch and are compared as floating
        // point numbers.
        values.AddNumber(field->AsFloat());
      }
    }
  }
  // order[i] is the old index of the row that goes to position i.
  const std::vector<int>& order = sorter_->Sort(RowCount());

  newPositionOf_.resize(count);
  for (size_t i = 0; i < count; ++i) {
    // Example: order 2, 0, 1 gives newPositionOf_ 1, 2, 0, meaning old row 0 moves to position 1.
    newPositionOf_[static_cast<size_t>(order[i])] = static_cast<int>(i);
  }
  if (updateDepth_ == 0) emit RowsAboutToBeReordered();
  ++structureChanges_;
  sortedRows_.resize(count);
  for (size_t i = 0; i < count; ++i) sortedRows_[i] = rows[static_cast<size_t>(order[i])];
  rows.swap(sortedRows_);  // the old array stays as the buffer of the next sort
  // Positions have changed, so the cached selected rows no longer apply.
  InvalidateSelection();
  if (updateDepth_ == 0) emit RowsReordered(newPositionOf_);
}

bool TNTierDataset::Sort(const std::string& list) {
  if (list.empty()) {
    ClearSort();
    return true;
  }
  // The list is kept even when there are no rows, so that LoadFromXML applies it once rows arrive.
  sortFields_ = list;
  if (rows_.Empty()) return true;
  // BeforeSort is emitted before the list is parsed. A bad name can therefore end the sort with no
  // AfterSort.
  emit BeforeSort(this);
  try {
    const std::vector<TSortKey> keys = ParseSortList(list);
    TBusyScope busy(*this);
    SortRows(keys);
  } catch (const std::exception&) {
    // With quietSortErrors_ set, a parse or sort error returns false. Otherwise it is rethrown,
    // and AfterSort is not emitted either way.
    if (quietSortErrors_) return false;
    throw;
  }
  emit AfterSort(this);
  return true;
}

bool TNTierDataset::Resort() {
  // With no saved list there is nothing to redo, which counts as success.
  return sortFields_.empty() || Sort(sortFields_);
}

// Finding ----------------------------------------------------------------------

int TNTierDataset::FindInteger(std::string_view columnName, int startRow,
                               std::int32_t value) const {
  // A start row out of range returns -1 without an error. An unknown column throws.
  if (startRow < 0 || startRow >= RowCount()) return -1;
  const int column = IndexOfColumn(columnName);
  if (column < 0) FailColumn("Fields(-1)");
  for (int row = startRow; row < RowCount(); ++row) {
    if (rows_[static_cast<size_t>(row)].Field(column).AsInteger() == value) return row;
  }
  return -1;
}

int TNTierDataset::FindString(std::string_view columnName, int startRow, std::string_view text,
                              bool ignoreCase, bool wholeValue) const {
  if (startRow < 0 || startRow >= RowCount()) return -1;
  const int column = IndexOfColumn(columnName);
  if (column < 0) FailColumn("Fields(-1)");
  const auto matches = [&](std::string_view value) {
    // With wholeValue the lengths must match. Otherwise text only has to be a prefix: for "ab",
    // "abc" matches as a prefix but not as a whole value.
    if (wholeValue ? value.size() != text.size() : value.size() < text.size()) return false;
    value = value.substr(0, text.size());
    return ignoreCase ? SameTextASCII(value, text) : value == text;
  };
  const bool isString = active_[static_cast<size_t>(column)]->Type == NTierType::String ||
                        active_[static_cast<size_t>(column)]->Type == NTierType::YesNo;
  for (int row = startRow; row < RowCount(); ++row) {
    const TNTierField& field = rows_[static_cast<size_t>(row)].Field(column);
    // String fields are compared in place; others through their text form.
    const bool found = isString ? matches(field.Text()) : matches(field.AsString());
    if (found) return row;
  }
  return -1;
}

// Loading ----------------------------------------------------------------------

void TNTierDataset::LoadFromXML(const pugi::xml_node& document) {
  // The busy and update scopes cover the whole load, so views get one bulk change for it and not
  // one per row.
  TBusyScope busy(*this);
  TUpdateScope update(*this);
  Clear();
  pugi::xml_node root = document;
  if (document.type() == pugi::node_document) {
    // Given a document node, the rows are the children of its first element. Given an element,
    // they are that element's own children.
    root =
        document.find_child([](const pugi::xml_node& n) { return n.type() == pugi::node_element; });
  }

  size_t children = 0;
  // Every child node is counted, whatever its type, so the limit below is measured against all of
  // them.
  for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) ++children;

  rowLimitReached_ = false;
  size_t toLoad = children;
  if (const pugi::xml_attribute limitAttribute = root.attribute("rowLimit")) {
    const std::string_view text = limitAttribute.value();
    long long limit = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), limit);
    // The whole attribute must be a decimal integer. "" and "10x" both throw.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
      throw ENTierConversionError("'" + std::string(text) + "' is not a valid integer value");
    }
    // A negative limit cannot be met; it means no limit, like 0.
    if (limit > 0 && children > static_cast<size_t>(limit)) {
      rowLimitReached_ = true;
      toLoad = static_cast<size_t>(limit);
    }
  }
  if (filterHintGlyph_) filterHintGlyph_->setProperty("visible", rowLimitReached_);

  size_t index = 0;
  for (pugi::xml_node child = root.first_child(); child && index < toLoad;
       child = child.next_sibling(), ++index) {
    const int row = AppendRow();
    if (child.type() != pugi::node_element) {
      throw std::runtime_error("Row data is not an element - ( " + Name() + ".LoadFromXML(" +
                               std::to_string(index) + ") )");
    }
    for (const pugi::xml_attribute attribute : child.attributes()) {
      // Attributes are matched to active columns by name, and one with no matching column throws
      // through FieldByName.
      FieldByName(attribute.name(), row).SetAsString(attribute.value());
    }
  }
  // The remembered sort list is applied to the freshly loaded rows.
  if (!sortFields_.empty()) Sort(sortFields_);
}
