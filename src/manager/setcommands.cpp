/*
 * Carries out the list's move, copy, pack-into-zip, delete and rename commands on the selected
 * sets, through a host that supplies the rows, the selection, progress, status text and repaints.
 * MoveOrCopy asks for a destination, sizes the job, then hands each row to MoveOrCopySet or
 * ZipSet. Both of those refuse an SFV changed since the check read it, and rewrite an unverified
 * one before anything leaves. After a move, and after each deleted set, RemoveEmptyFolder climbs
 * upward and removes empty folders until it meets a search folder, a folder with content or a No.
 * The flags stopped_ and keepEmptyFolders_ are shared by the per-set methods; keepEmptyFolders_ is
 * reset by MoveOrCopy and DeleteSets, and stopped_ by MoveOrCopy. Every file operation is confined
 * to the set's folder, and a transfer's targets also to the destination.
 */
#include "manager/setcommands.h"

#include "config/config.h"
#include "config/options.h"
#include "fileops/fileprogress.h"
#include "fileops/filetransfer.h"
#include "fileops/pathsafety.h"
#include "fileops/shfileoperation.h"
#include "fileops/ziparchive.h"
#include "manager/jobprogress.h"
#include "manager/sfvlist.h"
#include "sfv/sfventries.h"
#include "sfv/sfvfiles.h"
#include "sfv/sfvformat.h"
#include "support/debug.h"
#include "support/files.h"
#include "support/messages.h"
#include "support/paths.h"
#include "support/strings.h"
#include "support/workerwait.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QScopeGuard>

#include <atomic>
#include <climits>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <tuple>

namespace {

// Separates the lines of the warning texts built below.
constexpr const char* kCR = "\r";

// Ends the busy mode and repaints whichever way a command leaves.
class TBusy {
 public:
  // BeginBusy here pairs with EndBusy in the destructor, so a return or an exception anywhere in a
  // command still ends busy mode.
  explicit TBusy(TSetCommandHost& host) : host_(host) { host_.BeginBusy(); }
  ~TBusy() {
    host_.EndBusy();
    host_.Repaint();
  }
  // Not copyable: a copy would end busy mode twice.
  TBusy(const TBusy&) = delete;
  TBusy& operator=(const TBusy&) = delete;

 private:
  TSetCommandHost& host_;
};

std::string Verb(TSetMode mode) {
  return mode == TSetMode::Move ? "Moving " : "Copying ";
}
std::string LowerVerb(TSetMode mode) {
  return mode == TSetMode::Move ? "move " : "copy ";
}

// The name as listed, relative to the SFV's folder.
std::string RelativeName(const std::string& name, const std::string& folder) {
  // A name under folder loses that prefix: "/s/sub/a.r00" with folder "/s/" gives "sub/a.r00". A
  // name outside folder comes back whole.
  return name.compare(0, folder.size(), folder) == 0 ? name.substr(folder.size()) : name;
}

bool EntryExists(const std::string& path) {
  struct stat status {};
  // lstat, so a dangling link still counts as present.
  return ::lstat(path.c_str(), &status) == 0;
}

// True when the folder holds nothing; a folder that cannot be listed counts as empty.
bool FolderIsEmpty(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  // A folder that cannot be opened counts as empty, so the caller goes on and lets the removal
  // decide.
  if (!dir) return true;
  bool empty = true;
  // Stops at the first entry other than "." and "..", so a large folder is not read to its end.
  while (dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      empty = false;
      break;
    }
  }
  ::closedir(dir);
  return empty;
}

std::string Canonical(const std::string& folder) {
  std::error_code error;
  // weakly_canonical resolves links in the part of the path that exists. On error the folder is
  // used as given; the trailing delimiter makes "/a" and "/a/" compare equal.
  const auto path = std::filesystem::weakly_canonical(std::filesystem::path(folder), error);
  return IncludeTrailingPathDelimiter(error ? folder : path.string());
}

// One listed file of a set on its way: Arrived when an identical copy is there already.
struct TSetFile {
  std::string Source;
  std::string Target;
  bool Arrived = false;
};

// A listed name that is the SFV itself: the SFV goes on its own, last.
bool IsTheSFV(const std::string& name, const std::string& sfvPath) {
  namespace fs = std::filesystem;
  // The same path after lexical normalisation: "/s/./x.sfv" matches "/s/x.sfv".
  if (fs::path(name).lexically_normal() == fs::path(sfvPath).lexically_normal()) return true;
  struct stat listed {
  }, sfv{};
  // Otherwise the same device and inode, which catches a hard link or a path that reaches the file
  // through a linked folder. Both entries must exist.
  return ::lstat(name.c_str(), &listed) == 0 && ::lstat(sfvPath.c_str(), &sfv) == 0 &&
         listed.st_dev == sfv.st_dev && listed.st_ino == sfv.st_ino;
}

// Where a target ends up: links and ".." parts resolved, letter case folded where
// the destination ignores it. Two targets of one key would land on one file.
std::string TargetKey(const std::string& target, bool foldsCase) {
  std::string resolved = target;
  try {
    resolved = ResolvePath(target);
  } catch (const std::exception&) {
    // Unresolvable (a link loop): compared as written.
  }
  // Normalised after resolving, so "d/a/../x" and "d/x" get one key.
  resolved = std::filesystem::path(resolved).lexically_normal().string();
  // On a destination that ignores letter case, "X.rar" and "x.rar" fold to one key.
  return foldsCase ? LowerCaseASCII(resolved) : resolved;
}

void ReportPartialSet(TSetMode mode, const TSetRow& set, const std::vector<TSetFile>& files,
                      const std::vector<TFileOpFailure>& failures, bool stopped) {
  const bool move = mode == TSetMode::Move;
  std::size_t done = 0;
  for (const TSetFile& file : files) {
    // A file counts as done on a move when its source is gone, and on a copy when its target
    // exists. With 2 of 3 files moved, the text starts "2 of 3 files".
    const bool left = move ? EntryExists(file.Source) : !EntryExists(file.Target);
    if (!left) ++done;
  }
  std::string text = std::to_string(done) + " of " + std::to_string(files.size()) +
                     " files of set " + set.Filename + (move ? " were moved" : " were copied");
  // The SFV goes only after every file succeeded, so for a partial set it was neither moved nor
  // copied.
  text += move ? "; its list stayed with the rest." : "; its list was not copied.";
  if (stopped) text += kCR + std::string("Stopped by the user.");
  for (const TFileOpFailure& failure : failures) text += kCR + failure.Path + ": " + failure.Reason;
  ShowWarning(text);
}

// What a move or copy did, for the status bar.
std::string SetCommandOutcome(TSetMode mode, TSetForm form, const std::string& destination,
                              int sets, bool stopped) {
  // Example: a stopped move of one set into sub folders gives "Stopped: Moved 1 set to sub folders
  // of /d/".
  std::string text = stopped ? "Stopped: " : "";
  text += mode == TSetMode::Move ? "Moved " : "Copied ";
  text += std::to_string(sets) + (sets == 1 ? " set" : " sets");
  switch (form) {
    case TSetForm::Folder:
      return text + " to " + destination;
    case TSetForm::SubFolders:
      return text + " to sub folders of " + destination;
    case TSetForm::Zips:
      return text + " into zips in " + destination;
  }
  return text;
}

}  // namespace

TSetCommands::TSetCommands(TSetCommandHost& host, pugi::xml_document& config)
    : host_(host), config_(config) {}

TSetCommands::~TSetCommands() = default;

TJobProgress& TSetCommands::Job() {
  // The host's shown progress when there is one; otherwise a private one, made once and kept, so
  // the commands report progress either way.
  if (TJobProgress* shown = host_.Progress()) return *shown;
  if (!unseenJob_) unseenJob_ = std::make_unique<TJobProgress>();
  return *unseenJob_;
}

void TSetCommands::ShowReport(const std::string& text) {
  ShowWarning(text);
}

std::string TSetCommands::RememberedFolder() const {
  return ReadText(ConfigRoot(config_), kCurrentDirAttribute, "");
}

void TSetCommands::SetRememberedFolder(const std::string& folder) {
  WriteText(ConfigRoot(config_), kCurrentDirAttribute, folder);
}

bool TSetCommands::RemoveFoldersWithoutAsking() const {
  return ReadOption(config_, kRemoveDirsWithoutAsking);
}

// Maps the stored text "0" to Folder, "1" to Zips and "2" to SubFolders. An absent attribute or
// any other text gives none.
std::optional<TSetForm> TSetCommands::DefaultForm(const pugi::xml_document& config, TSetMode mode) {
  const std::optional<std::string> value =
      ReadAttribute(ConfigRoot(config),
                    mode == TSetMode::Move ? kDefaultMoveAction.Name : kDefaultCopyAction.Name);
  if (value == "0") return TSetForm::Folder;
  if (value == "1") return TSetForm::Zips;
  if (value == "2") return TSetForm::SubFolders;
  return std::nullopt;
}

bool TSetCommands::AskForDefault(TSetMode mode) {
  const std::string word = mode == TSetMode::Move ? "Move" : "Copy";
  return AskQuestion("There is no default \"" + word +
                     "\" action. Would you like to choose one now?") == mrYes;
}

void TSetCommands::MoveOrCopy(TSetMode mode, TSetForm form) {
  // Nothing to act on, so no dialog is shown.
  if (host_.ActionRowCount() == 0) return;
  // Reset for each command, so a "No" with "don't ask again" lasts for this command only.
  keepEmptyFolders_ = false;
  std::string destination;
  if (!ChooseFolder("Select a destination filder", RememberedFolder(), "Choose Folder",
                    destination))
    return;
  destination = IncludeTrailingPathDelimiter(destination);
  // Remembered before any work, so the next dialog opens here even when this run is stopped.
  SetRememberedFolder(destination);

  host_.Yield();
  host_.EnsureSelection();
  TBusy busy(host_);
  // A per-set method sets stopped_ when its transfer or archive was stopped; that ends the loop
  // below.
  stopped_ = false;
  const int count = host_.SelectedCount();
  // Packing reads a set once and the test reads it again.
  const std::uint64_t passes = form == TSetForm::Zips ? 2 : 1;
  int sets = 0;
  std::uint64_t bytes = 0;
  // A sizing pass with the same status rules as the work loop. Each zip byte counts twice: a
  // 100-byte set adds 200.
  for (int n = 0; n < count; ++n) {
    const TSetRow set = host_.Row(host_.SelectedRow(n));
    if (set.Status == kStatusWaiting || set.Status == kStatusRunning || set.MovedOrDeleted)
      continue;
    ++sets;
    bytes += passes * SetBytes(set.FileDetails, true);
  }
  TJobProgress& job = Job();
  job.Start(mode == TSetMode::Move ? "Moving" : "Copying", sets, bytes);
  int number = 0, completed = 0;
  // Runs on every way out of this method, an exception included. The done bytes are divided by
  // passes, so 200 counted bytes of a zip report as 100.
  const auto finished = qScopeGuard([&] {
    job.Finish(SetCommandOutcome(mode, form, destination, completed, host_.AbortRequested()) +
               " (" + FormatBytes(job.Figures().Done / passes) + ") in " +
               FormatDuration(job.Elapsed()));
  });
  // Checked before each set: a Stop from the host, or a stopped transfer, leaves the later sets
  // untouched.
  for (int n = 0; n < count && !stopped_ && !host_.AbortRequested(); ++n) {
    const int row = host_.SelectedRow(n);
    const TSetRow set = host_.Row(row);
    if (set.Status == kStatusWaiting || set.Status == kStatusRunning || set.MovedOrDeleted)
      continue;
    // The number counts only rows past the status check, which matches the count given to Start.
    job.BeginSet(++number);
    const std::uint64_t setBytes = passes * SetBytes(set.FileDetails, true);
    if (!FileExists(set.Path + set.Filename)) {
      ShowWarning(set.Path + set.Filename + " was not found.");
      continue;
    }
    // The SFV's name without its extension names the sub folder: "movie.sfv" goes to
    // "<destination>movie/".
    const std::string subFolder = ChangeFileExt(set.Filename, "");
    if (form == TSetForm::SubFolders &&
        (subFolder.empty() || subFolder == "." || subFolder == "..")) {
      // "..sfv" would put the set beside the chosen folder, ".sfv" into it.
      ShowWarning("Can't " + LowerVerb(mode) + set.Path + set.Filename + kCR +
                  " to a sub folder named \"" + subFolder + "\"." + kCR + "Action aborted.");
      continue;
    }
    // Only Verified OK and Accepted go without a question; any other status needs a Yes.
    if (set.Status != kStatusVerifiedOK && set.Status != kStatusAccepted &&
        AskQuestion(set.Filename + " is not Verified OK. Continue anyway?") != mrYes)
      continue;
    bool done = false;
    switch (form) {
      case TSetForm::Folder:
        done = MoveOrCopySet(mode, row, destination);
        break;
      case TSetForm::SubFolders:
        done = MoveOrCopySet(mode, row, destination + subFolder);
        break;
      case TSetForm::Zips:
        done = ZipSet(mode, row, destination);
        break;
    }
    // Reached whether or not the set succeeded, so the progress counts the set's bytes as passed.
    job.SetBytesInSet(setBytes);
    // MoveOrCopySet returns false only for a refusal made before anything moved. ZipSet returns
    // true on each of its paths.
    if (done && !host_.AbortRequested()) ++completed;
    // ask is true unless the option removes empty folders without asking.
    if (mode == TSetMode::Move && done) RemoveEmptyFolder(set.Path, !RemoveFoldersWithoutAsking());
  }
}

bool TSetCommands::RewriteUnverifiedSFV(const TSetRow& row) {
  try {
    // The row's checked details are written over the SFV, so the list that travels holds what the
    // check kept.
    WriteSFV(row.FileDetails, row.Path + row.Filename, ShowReport);
    return true;
  } catch (const std::exception& error) {
    // Moving on would carry the old list (with its ignored entries) along.
    ShowWarning(error.what());
    return false;
  }
}

bool TSetCommands::SFVChangedSinceRead(const TSetRow& row) const {
  // Unreadable lines count too: a line added or mended since is a change.
  using TEntries = std::multiset<std::tuple<bool, std::string, std::string>>;
  // Both sides are multisets of (readable, name, CRC): order does not matter, but a repeated line
  // does, so two equal lines against one is a change.
  TEntries read;
  try {
    for (const TSFVEntry& entry : ReadFileDetails(row.FileDetails))
      read.emplace(entry.Readable, entry.Name, entry.CRC);
  } catch (const std::exception&) {
    // Details that cannot be parsed count as changed, so the caller refuses instead of writing
    // from them.
    return true;
  }
  TEntries onDisk;
  std::string text, problem;
  bool mine = false;
  // An SFV that can no longer be loaded or parsed also counts as changed.
  if (!LoadSFVText(row.Path + row.Filename, text, problem) ||
      !ReadSFV(text, row.Path, config_, mine, [&onDisk](const TSFVLine& line) {
        onDisk.emplace(line.Readable, std::string(line.Name), std::string(line.CRC));
      }))
    return true;
  return read != onDisk;
}

bool TSetCommands::RefuseChangedSFV(int row, const TSetRow& set) {
  // Its list is rewritten from what the check read: an entry added since then
  // would be lost and its file left behind.
  if (set.Status == kStatusVerifiedOK || !SFVChangedSinceRead(set)) return false;
  ShowWarning("The SFV file " + set.Path + set.Filename +
              " was changed by another program after it was read." + kCR +
              "Nothing was written or moved; it is checked again.");
  // The row is checked again, so a later command works from the current list.
  host_.CheckAgain(row);
  return true;
}

bool TSetCommands::MoveOrCopySet(TSetMode mode, int row, const std::string& destinationFolder) {
  const std::string destination = IncludeTrailingPathDelimiter(destinationFolder);
  const TSetRow set = host_.Row(row);
  // The refusal comes first; a rewrite would otherwise overwrite the changed SFV.
  if (RefuseChangedSFV(row, set)) return false;
  if (set.Status != kStatusVerifiedOK && !RewriteUnverifiedSFV(set)) return false;

  const std::vector<TSFVEntry> listed = ReadFileDetails(set.FileDetails);
  const std::string sfvPath = set.Path + set.Filename;

  const std::string sfvTarget = destination + set.Filename;
  // A file at the SFV's own target aborts the set; unlike a listed file, it is never taken as
  // already arrived.
  if (FileExists(sfvTarget)) {
    ShowWarning(Verb(mode) + sfvPath + kCR + " would cause " + sfvTarget +
                " and possibly more to be overwritten." + kCR + "Action aborted.");
    return false;
  }
  if (DirectoryExists(sfvTarget)) {
    ShowWarning("Can't " + LowerVerb(mode) + sfvPath + kCR + " to  " + destination +
                " because there is a folder with the same name." + kCR + "Action aborted.");
    return false;
  }

  // What the set takes: regular files and links to them that are there.
  std::vector<TSetFile> files;
  std::vector<std::string> notFiles;
  for (const TSFVEntry& entry : listed) {
    // Unreadable lines and entries marked for removal do not travel; RemoveDelete entries are
    // deleted below, with undo allowed.
    if (!entry.Readable || entry.Action == TEntryAction::RemoveDelete ||
        entry.Action == TEntryAction::RemoveLeave)
      continue;
    const std::string& name = entry.Name;
    // A missing file is skipped silently, and a line that lists the SFV itself is skipped because
    // the SFV goes last.
    if (!EntryExists(name) || IsTheSFV(name, sfvPath)) continue;
    // Present but not a regular file (a folder, for one): named in a warning and left in place.
    if (!FileExists(name)) {
      notFiles.push_back(name);
      continue;
    }
    // The target keeps the relative sub folders: "/s/sub/a.r00" of set path "/s/" goes to
    // "<destination>sub/a.r00".
    files.push_back({name, destination + RelativeName(name, set.Path), false});
  }

  const bool foldsCase = FolderIgnoresLetterCase(destination);
  // Seeded with the SFV's target, so a listed file that would land on the SFV is caught too. Each
  // key maps to the source that claimed it, for the warning.
  std::map<std::string, std::string> reached{{TargetKey(sfvTarget, foldsCase), sfvPath}};
  for (TSetFile& file : files) {
    if (FileExists(file.Target)) {
      // What an earlier, stopped run already put there counts as arrived.
      if (SameFileContents(file.Source, file.Target)) {
        file.Arrived = true;
      } else {
        ShowWarning(Verb(mode) + sfvPath + kCR + " would cause " + file.Target +
                    " and possibly more to be overwritten." + kCR + "Action aborted.");
        return false;
      }
    } else if (DirectoryExists(file.Target)) {
      ShowWarning("Can't " + LowerVerb(mode) + set.Path + ExtractFileName(file.Target) + kCR +
                  " to " + ExtractFilePath(file.Target) +
                  " because there is a folder with the same name." + kCR + "Action aborted.");
      return false;
    }
    const auto [at, fresh] = reached.emplace(TargetKey(file.Target, foldsCase), file.Source);
    // Two sources with one key, such as "A.rar" and "a.rar" on a destination that folds case,
    // would overwrite each other, so the set aborts before anything moves.
    if (!fresh) {
      ShowWarning(Verb(mode) + sfvPath + kCR + " would put " + at->second + " and " + file.Source +
                  " both at " + file.Target + "." + kCR + "Action aborted.");
      return false;
    }
  }
  // Told only once every check has passed, so an aborted set shows a single warning.
  if (!notFiles.empty()) {
    std::string text =
        "These entries of " + sfvPath + " are no files and were left where they are:";
    for (const std::string& name : notFiles) text += kCR + name;
    ShowWarning(text);
  }

  QObject* owner = host_.OperationOwner();
  TSHFileOperation recycle(owner);
  recycle.SetOperation(foDelete);
  recycle.SetFlags({fofAllowUndo, fofNoConfirmation});
  // Each operation is confined to the set's folder; the transfer's targets are also confined to
  // the destination.
  recycle.SetConfineTo(set.Path);
  recycle.SetOnReport(ShowReport);
  TSHFileOperation transfer(owner);
  transfer.SetOperation(mode == TSetMode::Move ? foMove : foCopy);
  // Its failures are told with what moved and what stayed, in one message.
  transfer.SetFlags({fofMultiDestFiles, fofNoConfirmation, fofNoConfirmMkDir, fofNoErrorUI});
  transfer.SetConfineTo(set.Path);
  transfer.SetConfineTargetsTo(destination);
  transfer.SetAbortQuery([this] { return host_.AbortRequested(); });
  // On a move, the source of an arrived file is deleted outright, because an identical copy is
  // already at the target.
  TSHFileOperation duplicates(owner);
  duplicates.SetOperation(foDelete);
  duplicates.SetFlags({fofNoConfirmation});
  duplicates.SetConfineTo(set.Path);
  duplicates.SetOnReport(ShowReport);

  for (const TSFVEntry& entry : listed) {
    if (entry.Readable && entry.Action == TEntryAction::RemoveDelete && FileExists(entry.Name))
      recycle.FilesFrom().push_back(entry.Name);
  }
  for (const TSetFile& file : files) {
    if (!file.Arrived) {
      transfer.FilesFrom().push_back(file.Source);
      transfer.FilesTo().push_back(file.Target);
    } else if (mode == TSetMode::Move && SameFileContents(file.Source, file.Target)) {
      duplicates.FilesFrom().push_back(file.Source);
    }
  }

  // The destination is where the targets are confined to, so it has to be there.
  std::error_code created;
  std::filesystem::create_directories(destination, created);

  // The SFV goes last, and only once every listed file has arrived: a set that a
  // full disk or a Stop halted halfway keeps its list beside the files still there.
  bool succeeded = transfer.FilesFrom().empty() || transfer.Execute();
  // The failures of the files' pass are copied now and the SFV's pass is added after, so the
  // report holds both.
  std::vector<TFileOpFailure> failures = transfer.Failures();
  // Duplicates go only after the transfer succeeded, so a failed move still leaves a whole set at
  // the source.
  if (succeeded && !duplicates.FilesFrom().empty()) succeeded = duplicates.Execute();
  if (succeeded) {
    // The same operation is reused for the SFV alone.
    transfer.SetFilesFrom({sfvPath});
    transfer.SetFilesTo({sfvTarget});
    succeeded = transfer.Execute();
    failures.insert(failures.end(), transfer.Failures().begin(), transfer.Failures().end());
  }
  // A stop in either pass sets stopped_, which ends MoveOrCopy's loop.
  if (transfer.AnyOperationsAborted()) stopped_ = true;
  if (!succeeded) ReportPartialSet(mode, set, files, failures, stopped_);
  // The RemoveDelete entries are deleted whatever became of the transfer; a failure here also
  // keeps the row from showing as moved.
  if (!recycle.FilesFrom().empty()) succeeded = recycle.Execute() && succeeded;
  // A set that is (partly) still in place is not shown as moved away.
  if (mode == TSetMode::Move && succeeded) host_.SetMovedOrDeleted(row);
  host_.Repaint();
  // True even after a reported partial failure; false only for the refusals above.
  return true;
}

bool TSetCommands::ZipSet(TSetMode mode, int row, const std::string& destinationFolder) {
  const std::string destination = IncludeTrailingPathDelimiter(destinationFolder);
  const TSetRow set = host_.Row(row);
  // The archive is named after the SFV: "movie.sfv" gives "<destination>movie.zip".
  const std::string archive = destination + ChangeFileExt(set.Filename, ".zip");
  const std::string sfvPath = set.Path + set.Filename;
  if (DirectoryExists(archive)) {
    ShowWarning("Can't create " + archive + " because there is a folder with the same name." + kCR +
                "Action aborted.");
    return true;
  }
  // The same order as MoveOrCopySet: refuse a changed SFV before any rewrite.
  if (RefuseChangedSFV(row, set)) return true;
  if (set.Status != kStatusVerifiedOK && !RewriteUnverifiedSFV(set)) return true;

  const std::vector<TSFVEntry> listed = ReadFileDetails(set.FileDetails);

  QObject* owner = host_.OperationOwner();
  // An existing archive, a dangling link included, is deleted with undo allowed, and only after a
  // Yes.
  if (EntryExists(archive)) {
    if (AskQuestion(archive + " exists. Overwrite?") != mrYes) return true;
    TSHFileOperation old(owner);
    old.SetOperation(foDelete);
    old.SetFlags({fofAllowUndo, fofNoConfirmation});
    old.SetConfineTo(destination);
    old.SetOnReport(ShowReport);
    old.FilesFrom().push_back(archive);
    // The new archive never replaces a file, so an old one still there ends the set.
    if (!old.Execute()) return true;
  }

  TSHFileOperation recycle(owner);
  recycle.SetOperation(foDelete);
  recycle.SetFlags({fofAllowUndo, fofNoConfirmation});
  recycle.SetConfineTo(set.Path);
  recycle.SetOnReport(ShowReport);
  std::vector<std::string> sources;  // full paths, in the order of entries
  std::vector<std::string> entries;
  for (const TSFVEntry& entry : listed) {
    const std::string& name = entry.Name;
    // RemoveLeave entries stay out of the archive and on disk. RemoveDelete entries are deleted,
    // with undo allowed, and only on a move.
    if (!entry.Readable || entry.Action == TEntryAction::RemoveLeave) continue;
    if (entry.Action == TEntryAction::RemoveDelete) {
      if (FileExists(name)) recycle.FilesFrom().push_back(name);
      continue;
    }
    if (!FileExists(name) || IsTheSFV(name, sfvPath)) continue;
    sources.push_back(name);
    entries.push_back(RelativeName(name, set.Path));
  }
  // The SFV is packed last under its own name, beside the entries named relative to its folder.
  sources.push_back(sfvPath);
  entries.push_back(set.Filename);
  // Where each entry starts within the set's bytes, for the progress display.
  std::map<std::string, std::uint64_t> startsAt;
  std::uint64_t setBytes = 0;
  // Each entry's start is the sum of the sizes before it: with entries of 100 and 50 bytes and an
  // SFV of 10, the entries start at 0 and 100. The SFV's key is then set to the full 160, so
  // packing the list shows the set done. A file that cannot be stat'ed adds 0.
  for (std::size_t i = 0; i < sources.size(); ++i) {
    startsAt[entries[i]] = setBytes;
    struct stat info {};
    if (::stat(sources[i].c_str(), &info) == 0)
      setBytes += static_cast<std::uint64_t>(info.st_size);
  }
  startsAt[set.Filename] = setBytes;
  // 0 while packing and the set's total while testing, so testing carries on from where packing
  // ended, which matches the job's doubled bytes.
  std::uint64_t phaseBytes = 0;

  // Guards current, which the worker's onFile writes and the UI's poll and status read.
  std::mutex mutex;
  std::string current;
  TCancelToken cancel;
  const TZipFileEvent onFile = [&](const std::string& name) {
    std::lock_guard lock(mutex);
    current = name;
  };
  std::string phase;
  // Example text: "Creating /d/movie.zip (a.r00)"; with no current name, the parenthesis is left
  // out.
  const auto status = [&] {
    std::lock_guard lock(mutex);
    const auto at = startsAt.find(current);
    Job().SetBytesInSet(phaseBytes + (at != startsAt.end() ? at->second : 0));
    return current.empty() ? phase + archive : phase + archive + " (" + current + ")";
  };
  // The same progress display as the other file operations, whose Cancel stops
  // the archive like the window's Stop; each file counts once packed, once tested.
  TProgressTracker progress(FileOperationProgressFactory(), "Packing " + set.Filename,
                            host_.OperationOwner(), true, progressDelay_);
  // Each entry advances the tracker once while packing and once while testing.
  progress.SetTotal(2 * entries.size());
  std::string counted;
  std::string shown;
  const TStopPoll poll = [&] {
    std::string name;
    {
      std::lock_guard lock(mutex);
      name = current;
    }
    // step is 1 only when the worker has moved on to a new name, so each entry advances once per
    // phase however often poll runs.
    const std::uint64_t step = !name.empty() && name != counted ? 1 : 0;
    if (step != 0) counted = name;
    const bool cancelled = !progress.Advance(name, step);
    // The status text is sent only when it changed.
    if (const std::string text = status(); text != shown) host_.ShowStatusText(shown = text);
    host_.Yield();
    // Either the progress dialog's Cancel or the window's Stop ends the wait.
    return cancelled || host_.AbortRequested();
  };
  const auto finish = [&] {
    host_.Repaint();
    host_.UpdateSummary();
  };
  TZipOutcome created;
  // Each stop leaves the set in place and reports once, unless the window is closing; the true
  // result is what ZipSet returns.
  const auto stop = [&] {
    stopped_ = true;
    // A stop that came as the archive was finished: the archive is ours to take back.
    if (created.Ok) RemovePermanently(archive);
    if (!host_.Closing())
      ShowWarning("Stopped; " + archive + " was not made and set " + set.Filename +
                  " stayed where it is.");
    finish();
    return true;
  };

  // A first look before any work: quick work may end before the wait looks.
  if (host_.AbortRequested()) return stop();
  phase = "Creating ";
  host_.ShowStatusText(phase + archive);
  host_.Yield();
  bool live = WaitForWorker(
      [&] { created = CreateZipArchive(set.Path, entries, archive, onFile, &cancel); }, poll,
      cancel);
  // A false result from the wait and a cancelled outcome both go to stop.
  if (!live || created.Cancelled) return stop();
  if (!created.Ok) {
    DebugMessage(created.Error);
    ShowWarning("Failed creating " + archive + "." + kCR + created.Error);
    return finish(), true;
  }
  // An archive whose entry count differs from the names given counts as failed.
  if (ZipEntryCount(archive) != static_cast<std::int64_t>(entries.size())) {
    ShowWarning("Failed creating " + archive + ".");
    return finish(), true;
  }

  {
    std::lock_guard lock(mutex);
    // Cleared so testing starts without the last packed name; counted is cleared too, so the first
    // tested name advances again.
    current.clear();
  }
  phase = "Testing ";
  phaseBytes = setBytes;
  host_.ShowStatusText(phase + archive);
  host_.Yield();
  TZipOutcome tested;
  counted.clear();
  live = WaitForWorker([&] { tested = TestZipArchive(archive, onFile, &cancel); }, poll, cancel);
  if (!live || tested.Cancelled) return stop();
  if (!tested.Ok) {
    DebugMessage(tested.Error);
    ShowWarning("Failed testing " + archive + "." + kCR + tested.Error);
    return finish(), true;
  }

  // Work this quick may end before the wait ever looks at a Stop.
  if (host_.AbortRequested()) return stop();
  // Only a move removes anything: first the RemoveDelete entries, then each packed source,
  // outright.
  if (mode == TSetMode::Move) {
    if (!recycle.FilesFrom().empty()) recycle.Execute();
    TSHFileOperation remove(owner);
    remove.SetOperation(foDelete);
    remove.SetFlags({fofNoConfirmation});
    remove.SetConfineTo(set.Path);
    remove.SetOnReport(ShowReport);
    // Deleted for good only while still the file that was packed: a file written
    // to meanwhile holds more than the archive does.
    std::vector<std::string> changed;
    for (std::size_t n = 0; n < sources.size(); ++n) {
      // created.Packed is indexed like sources, since both follow the order of the entries. A
      // source beyond it, or one changed since packing, is kept.
      if (n < created.Packed.size() && StillAsPacked(sources[n], created.Packed[n]))
        remove.FilesFrom().push_back(sources[n]);
      else
        changed.push_back(sources[n]);
    }
    // The list stays with a file it lists that stays.
    if (!changed.empty() && !remove.FilesFrom().empty() && remove.FilesFrom().back() == sfvPath)
      remove.FilesFrom().pop_back();
    const bool removed = remove.Execute();
    if (!changed.empty()) {
      std::string text = "These files of set " + set.Filename +
                         " changed after they were packed into " + archive + " and were kept:";
      for (const std::string& name : changed) text += kCR + name;
      ShowWarning(text);
    }
    // Shown as moved only when every file went.
    if (removed && changed.empty()) host_.SetMovedOrDeleted(row);
  }
  finish();
  return true;
}

bool TSetCommands::IsSearchFolder(const std::string& folder) const {
  // A folder matches a search folder written the same way, or one that is the same after
  // canonicalising, so "/s/x/../" or a link to the folder counts.
  const std::string canonical = Canonical(folder);
  for (const std::string& search : host_.SearchFolders()) {
    // Empty entries name no folder and are passed over.
    if (search.empty()) continue;
    if (IncludeTrailingPathDelimiter(search) == IncludeTrailingPathDelimiter(folder) ||
        Canonical(search) == canonical)
      return true;
  }
  return false;
}

bool TSetCommands::AskToRemoveFolder(const std::string& folder, bool& ask) {
  if (keepEmptyFolders_) return false;
  bool dontAskAgain = false;
  const bool remove = AskQuestionWithCheckBox("The directory " + folder + " is empty." + kCR +
                                                  "Would you like to remove it?",
                                              kDontAskAgain, dontAskAgain) == mrYes;
  // With the box left clear, the answer holds for this folder only, and the next one asks again.
  if (!dontAskAgain) return remove;
  // With Yes, the option of the Options dialog ("remove without asking") is set
  // for this and every later move. The option has no "never remove", so No keeps
  // the empty folders of this command only.
  ask = false;
  if (remove)
    WriteOption(config_, kRemoveDirsWithoutAsking, true);
  else
    keepEmptyFolders_ = true;
  return remove;
}

// Climbs toward the root: after /s/a/b/ is removed, /s/a/ is looked at next. The climb stops at
// "/", a search folder, a folder with content, or a No.
void TSetCommands::RemoveEmptyFolder(const std::string& start, bool ask) {
  std::string folder = IncludeTrailingPathDelimiter(start);
  for (;;) {
    host_.Yield();
    // The search folder the set was found in, and all above it, are the user's own.
    if (folder == "/" || IsSearchFolder(folder)) return;
    if (!FolderIsEmpty(folder)) return;
    if (ask && !AskToRemoveFolder(folder, ask)) return;

    char current[PATH_MAX];
    // The working folder is left first if it is the one to go, so the process does not stay in a
    // removed folder.
    if (::getcwd(current, sizeof current) && IncludeTrailingPathDelimiter(current) == folder) {
      if (::chdir("..") != 0) DebugMessage(std::string("chdir: ") + std::strerror(errno));
    }
    // A remembered folder that is about to go is replaced by the current working folder.
    if (RememberedFolder() == folder && ::getcwd(current, sizeof current))
      SetRememberedFolder(IncludeTrailingPathDelimiter(current));

    // Through the parent's descriptor; rmdir never takes a folder that has anything in it.
    const std::string trimmed = ExcludeTrailingPathDelimiter(folder);
    const std::string parent = ExtractFilePath(trimmed);
    // An empty parent ends the climb.
    if (parent.empty()) return;
    TFileDescriptor parentFolder(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // If the removal fails, the parent still holds the folder, so on the next round it is not
    // empty and the climb ends.
    if (parentFolder.Valid())
      ::unlinkat(parentFolder.Get(), ExtractFileName(trimmed).c_str(), AT_REMOVEDIR);
    folder = parent;
  }
}

// Tries the name as written, then with its blanks turned to underscores one at a time from the
// left until a file exists: "a b c.r00" tries "a_b c.r00", then "a_b_c.r00". path changes only on
// success.
bool TSetCommands::ResolveListedFile(std::string& path) {
  const std::string folder = ExtractFilePath(path);
  std::string name = ExtractFileName(path);
  while (!FileExists(folder + name)) {
    const auto blank = name.find(' ');
    if (blank == std::string::npos) return false;
    name[blank] = '_';
  }
  path = folder + name;
  return true;
}

void TSetCommands::DeleteSets() {
  if (host_.ActionRowCount() == 0) return;
  keepEmptyFolders_ = false;
  host_.EnsureSelection();
  TBusy busy(host_);
  const int count = host_.SelectedCount();
  const std::string question = count == 1 ? "Delete " + host_.Row(host_.SelectedRow(0)).Filename +
                                                " and all of it's related files?"
                                          : "Delete the " + std::to_string(count) +
                                                " selected sfv's and all of their related files?";
  if (AskQuestion(question) != mrYes) return;
  TJobProgress& job = Job();
  job.Start("Deleting", count, 0);
  int deleted = 0;
  // Reports how many sets went, even when a set stopped the command early.
  const auto finished = qScopeGuard([&] {
    job.Finish("Deleted " + std::to_string(deleted) + (deleted == 1 ? " set" : " sets"));
  });
  for (int n = 0; n < count; ++n) {
    bool stop = false;
    job.BeginSet(n + 1);
    if (DeleteSet(host_.SelectedRow(n), stop)) ++deleted;
    // A set that could not be read stops the command, and the later sets are left untouched.
    if (stop) return;
  }
}

bool TSetCommands::DeleteSet(int row, bool& stop) {
  const TSetRow set = host_.Row(row);
  // A row still running or already gone is skipped without a warning.
  if (set.Status == kStatusRunning || set.MovedOrDeleted) return false;
  const std::string folder = IncludeTrailingPathDelimiter(set.Path);
  const std::string sfvPath = folder + set.Filename;
  if (!FileExists(sfvPath)) {
    ShowWarning(set.Path + set.Filename + " was not found.");
    return false;
  }
  TSHFileOperation recycle(host_.OperationOwner());
  recycle.SetOperation(foDelete);
  recycle.SetFlags({fofAllowUndo, fofNoConfirmation});
  recycle.SetConfineTo(folder);
  recycle.SetOnReport(ShowReport);
  // Cleared for each set; it collects the folders of this set's files for the climb after
  // deletion.
  touchedFolders_.clear();

  // Extension rules play no part: the whole set goes.
  std::string text, problem;
  std::vector<TSFVEntry> entries;
  bool mine = false;
  if (!LoadSFVText(sfvPath, text, problem) ||
      !ReadSFV(text, folder, TExtensionRules(), mine, [&entries](const TSFVLine& line) {
        TSFVEntry& entry = entries.emplace_back();
        entry.Readable = line.Readable;
        entry.Line = line.Number;
        entry.Name = line.Name;
        entry.Literal = line.Literal;
      })) {
    ShowWarning(sfvPath + (problem.empty() ? " cannot be read." : " " + problem + ".") + kCR +
                "Nothing more is deleted.");
    stop = true;
    return false;
  }
  for (const TSFVEntry& entry : entries) {
    if (!entry.Readable) {
      // Not a list this program understands: what it lists is not known for sure.
      ShowWarning(sfvPath + " line " + std::to_string(entry.Line) + " is no entry: " + entry.Name +
                  kCR + "Nothing more is deleted.");
      stop = true;
      return false;
    }
    // A name listed with backslashes means folders when they exist, else the file
    // of that very name.
    std::string path = entry.Name;
    if (!ResolveListedFile(path)) {
      // Literal is the name as written in the line, tried when the read name does not resolve. An
      // entry that neither form finds is skipped.
      path = entry.Literal;
      if (path.empty() || !ResolveListedFile(path)) continue;
    }
    recycle.FilesFrom().push_back(path);
    touchedFolders_.insert(ExtractFilePath(path));
  }
  // The SFV itself is deleted along with the files it lists.
  recycle.FilesFrom().push_back(sfvPath);
  touchedFolders_.insert(folder);

  const bool deleted = recycle.Execute();
  // Empty folders are looked at only after the deletion succeeded.
  if (deleted) {
    // Sorted, so a parent comes before its sub folders.
    for (const std::string& touchedFolder : touchedFolders_)
      RemoveEmptyFolder(touchedFolder, !RemoveFoldersWithoutAsking());
    host_.SetMovedOrDeleted(row);
  }
  host_.Repaint();
  return deleted;
}

// Whatever follows the last dot is replaced: "a.b.c" gives "a.b.sfv", and "new" gives "new.sfv".
std::string TSetCommands::RenamedSFVName(const std::string& entered) {
  const auto dot = entered.rfind('.');
  return (dot == std::string::npos ? entered : entered.substr(0, dot)) + ".sfv";
}

void TSetCommands::RenameSets() {
  if (host_.ActionRowCount() == 0) return;
  host_.EnsureSelection();
  std::string locate;
  {
    // The busy scope ends before ResortAndLocate, so the resort comes after busy mode has ended
    // and repainted.
    TBusy busy(host_);
    const int count = host_.SelectedCount();
    // locate ends up as the last selected row's name, renamed or not.
    for (int n = 0; n < count; ++n) RenameSet(host_.SelectedRow(n), locate);
  }
  host_.ResortAndLocate(locate);
}

void TSetCommands::RenameSet(int row, std::string& locate) {
  const TSetRow set = host_.Row(row);
  if (set.MovedOrDeleted) return;
  const std::string oldPath = set.Path + set.Filename;
  if (!FileExists(oldPath)) {
    ShowWarning(oldPath + " was not found.");
    return;
  }
  const std::string proposed = ChangeFileExt(set.Filename, "");
  std::string entered = proposed;
  std::string newName;
  for (;;) {
    // Cancel, or the unchanged proposal, ends this row with its old name to locate.
    if (!InputBox("Rename SFV File", "Filename", entered) || entered == proposed) {
      locate = set.Filename;
      return;
    }
    // A refused name asks again with the entered text kept.
    if (ContainsAnyChar("\\/:*?\"<>|", entered)) {
      ShowWarning("Invalid Filename " + entered + ".");
      continue;
    }
    newName = RenamedSFVName(entered);
    // Entering "movie.sfv" for movie.sfv gives the same name, which exists, so it is refused here.
    if (EntryExists(set.Path + newName)) {
      ShowWarning("File " + entered + " already exists.");
      continue;
    }
    break;
  }
  TSHFileOperation rename(host_.OperationOwner());
  rename.SetOperation(foRename);
  // No error dialog: success is judged by whether the new file exists.
  rename.SetFlags({fofNoConfirmation, fofNoErrorUI});
  rename.SetConfineTo(set.Path);
  rename.FilesFrom().push_back(oldPath);
  rename.FilesTo().push_back(newName);
  rename.Execute();
  // When the new file is there, the mark entry's path and the row follow the new name.
  if (FileExists(set.Path + newName)) {
    host_.RenameMarkEntry(oldPath, set.Path + newName);
    host_.SetFilename(row, newName);
    locate = newName;
  } else {
    locate = set.Filename;
  }
}
