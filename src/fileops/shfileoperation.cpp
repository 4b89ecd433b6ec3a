/*
 * Runs a batch of copies, moves, deletes or renames configured on TSHFileOperation. Execute clears
 * the previous results and calls PlanJobs, which turns FilesFrom and FilesTo into jobs and drops
 * those that are unusable or fall outside the confinement folders. ConfineResolvers then opens
 * fresh resolvers for those folders, and RunTransfers, RunDeletes or RunRenames carries the jobs
 * out. Every refusal and error goes through AddFailure, which keeps failures_ ordered by the
 * source's index in FilesFrom. ReportFailures then hands them to OnReport as one text.
 */
#include "fileops/shfileoperation.h"

#include "fileops/anchoredentry.h"
#include "fileops/fileprogress.h"
#include "fileops/pathsafety.h"
#include "fileops/temporaries.h"
#include "fileops/trash.h"
#include "support/files.h"
#include "support/paths.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <set>
#include <utility>

namespace {

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Empty paths are refused. So are paths with an embedded NUL, because the C calls below would see
// a shorter name than the one given.
bool IsUsablePath(const std::string& path) {
  return !path.empty() && path.find('\0') == std::string::npos;
}

// "name (2).ext", "name (3).ext", ... beside path: the first that is free.
std::string FreeNameFor(const std::string& path) {
  // The trailing delimiter is dropped so that "dir/" is tested and extended as "dir". A folder
  // gets no extension split, so "/a/album.v2/" becomes "/a/album.v2 (2)". The file "/a/song.mp3"
  // becomes "/a/song (2).mp3".
  const std::string bare = ExcludeTrailingPathDelimiter(path);
  struct stat st {};
  const bool folder = ::lstat(bare.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  const std::string ext = folder ? std::string() : ExtractFileExt(bare);
  const std::string stem = bare.substr(0, bare.size() - ext.size());
  for (int n = 2;; ++n) {
    const std::string candidate = stem + " (" + std::to_string(n) + ")" + ext;
    if (!Exists(candidate)) return candidate;
  }
}

// Never replaces an existing file. A name that differs only in letter case may
// lead to the very same file on a case-insensitive file system: that is a rename.
std::string RenameNoReplace(const TAnchoredEntry& source, const TAnchoredEntry& target) {
  const int from = source.Folder.Get();
  const int to = target.Folder.Get();
  const char* fromName = source.Name.c_str();
  const char* toName = target.Name.c_str();
  struct stat st {};
  // Links are not followed, so a symbolic link is renamed itself and its own device and inode are
  // compared.
  if (::fstatat(from, fromName, &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return ErrorText(errno);
  }
  struct stat existing {};
  // An existing target with the source's device and inode is the same file under another spelling,
  // such as "Song.mp3" and "song.mp3" on FAT, so renaming only changes the letter case. Any other
  // existing target is refused and left untouched.
  if (::fstatat(to, toName, &existing, AT_SYMLINK_NOFOLLOW) == 0) {
    if (existing.st_dev != st.st_dev || existing.st_ino != st.st_ino) {
      return target.Path + " already exists";
    }
    return ::renameat(from, fromName, to, toName) == 0 ? std::string() : ErrorText(errno);
  }
  if (::renameat2(from, fromName, to, toName, RENAME_NOREPLACE) == 0) return {};
  const int error = errno;
  // Some file systems cannot promise "no replace"; the look above is the best left.
  if (error == EINVAL || error == ENOSYS) {
    return ::renameat(from, fromName, to, toName) == 0 ? std::string() : ErrorText(errno);
  }
  return error == EEXIST ? target.Path + " already exists" : ErrorText(error);
}

std::string TrashOrWhyNot(const TAnchoredEntry& entry) {
  const TTrashOutcome outcome = MoveToTrashAt(entry.Folder.Get(), entry.Name, entry.Path);
  if (outcome.Trashed) return {};
  return outcome.Error.empty() ? "refused by the trash" : outcome.Error;
}

}  // namespace

// The enum's order (copy, delete, move, rename) differs from the shell's numbers, so each value is
// mapped explicitly. Anything outside the enum gives 0.
int ShellFunctionCode(TSHFileOp operation) {
  switch (operation) {
    case foMove:
      return 1;
    case foCopy:
      return 2;
    case foDelete:
      return 3;
    case foRename:
      return 4;
  }
  return 0;
}

std::uint16_t ShellOptionBits(TSHFileOpFlags flags) {
  // This table is indexed by TSHFileOpFlag, so entry n must be the shell bit for enum member n,
  // and the rows must stay in the enum's order.
  static constexpr std::uint16_t kValues[] = {
      0x0040,  // fofAllowUndo
      0x0002,  // fofConfirmMouse
      0x0080,  // fofFilesOnly
      0x0001,  // fofMultiDestFiles
      0x0010,  // fofNoConfirmation
      0x0200,  // fofNoConfirmMkDir
      0x0008,  // fofRenameOnCollision
      0x0004,  // fofSilent
      0x0100,  // fofSimpleProgress
      0x0400,  // fofNoErrorUI
  };
  std::uint16_t bits = 0;
  for (unsigned flag = 0; flag < std::size(kValues); ++flag) {
    if (flags.Contains(static_cast<TSHFileOpFlag>(flag))) bits |= kValues[flag];
  }
  return bits;
}

TSHFileOperation::TSHFileOperation(QObject* owner) : QObject(owner) {}

std::string TSHFileOperation::DefaultTitle() const {
  switch (operation_) {
    case foCopy:
      return "Copying files";
    case foMove:
      return "Moving files";
    case foDelete:
      return flags_.Contains(fofAllowUndo) ? "Moving files to the trash" : "Deleting files";
    case foRename:
      return "Renaming files";
  }
  return {};
}

std::string TSHFileOperation::FailureHeading() const {
  switch (operation_) {
    case foCopy:
      return "These files could not be copied:";
    case foMove:
      return "These files could not be moved:";
    case foDelete:
      return flags_.Contains(fofAllowUndo) ? "These files could not be moved to the trash:"
                                           : "These files could not be deleted:";
    case foRename:
      return "These files could not be renamed:";
  }
  return {};
}

// Each job keeps its source's index in FilesFrom, so failures stay in batch order even though
// unusable entries are skipped and planning goes on. Renames, and copies or moves with
// fofMultiDestFiles, pair source i with FilesTo[i]. Other copies and moves put every source into
// the single folder FilesTo[0]. Deletes get no target.
std::vector<TSHFileOperation::TJob> TSHFileOperation::PlanJobs() {
  std::vector<TJob> jobs;
  const bool multi = flags_.Contains(fofMultiDestFiles);
  for (std::size_t i = 0; i < filesFrom_.size(); ++i) {
    const std::string& source = filesFrom_[i];
    if (!IsUsablePath(source)) {
      AddFailure(i, {source, "not a usable path"});
      continue;
    }
    TJob job{i, source, {}};
    if (operation_ == foRename || ((operation_ == foCopy || operation_ == foMove) && multi)) {
      if (i >= filesTo_.size() || !IsUsablePath(filesTo_[i])) {
        AddFailure(i, {source, "no destination given"});
        continue;
      }
      job.Target = filesTo_[i];
      // A rename target without a slash is a bare name, so it is placed in the source's own
      // folder: "/m/old.sfv" renamed to "new.sfv" becomes "/m/new.sfv".
      if (operation_ == foRename && job.Target.find('/') == std::string::npos) {
        job.Target = ExtractFilePath(ExcludeTrailingPathDelimiter(source)) + job.Target;
      }
    } else if (operation_ != foDelete) {
      if (filesTo_.size() != 1 || !IsUsablePath(filesTo_[0])) {
        AddFailure(i, {source, "no destination folder given"});
        continue;
      }
      job.Target = IncludeTrailingPathDelimiter(filesTo_[0]) +
                   ExtractFileName(ExcludeTrailingPathDelimiter(source));
    }
    if (Admissible(job)) jobs.push_back(std::move(job));
  }
  return jobs;
}

// Checks the planned paths against the confinement folders before anything is touched. The source
// is checked for every operation. A rename's new name must also lie under ConfineTo, and a copy's
// or move's target under ConfineTargetsTo. A refused job is recorded under its index and left out.
bool TSHFileOperation::Admissible(const TJob& job) {
  if (!confineTo_.empty()) {
    if (!IsInsideFolderTree(job.Source, confineTo_)) {
      AddFailure(job.Index, {job.Source, "outside " + confineTo_ + ", left where it is"});
      return false;
    }
    if (operation_ == foRename && !IsInsideFolderTree(job.Target, confineTo_)) {
      AddFailure(job.Index,
                 {job.Source, "the new name " + job.Target + " is outside " + confineTo_});
      return false;
    }
  }
  if (!confineTargetsTo_.empty() && (operation_ == foCopy || operation_ == foMove) &&
      !IsInsideFolderTree(job.Target, confineTargetsTo_)) {
    AddFailure(job.Index,
               {job.Source, "its target " + job.Target + " is outside " + confineTargetsTo_});
    return false;
  }
  return true;
}

void TSHFileOperation::RunTransfers(const std::vector<TJob>& jobs) {
  TFileOperationProgressFactory* factory =
      flags_.Contains(fofSilent) ? nullptr : FileOperationProgressFactory();
  TProgressTracker progress(factory, progressTitle_.empty() ? DefaultTitle() : progressTitle_,
                            parent(), !flags_.Contains(fofSimpleProgress), progressDelay_);
  progress.SetAbortQuery(abortQuery_);
  // Each distinct target folder is swept once for marked temporaries whose writer is gone, before
  // this batch writes any of its own.
  std::set<std::string> targetFolders;
  for (const TJob& job : jobs)
    targetFolders.insert(ExtractFilePath(ExcludeTrailingPathDelimiter(job.Target)));
  for (const std::string& folder : targetFolders) RemoveDeadTemporaries(folder);
  // Sizes are only worth a walk over the sources when someone may watch them.
  std::vector<std::uint64_t> sizes(jobs.size(), 0);
  if (factory != nullptr) {
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < jobs.size(); ++i)
      total += sizes[i] = TFileTransfer::TreeSize(jobs[i].Source);
    progress.SetTotal(total);
  }
  TFileTransfer transfer(progress, sync_);
  std::size_t reported = 0;
  // What this batch has put in place, by device and inode: a later source that
  // reaches the same file (by another spelling, or a file system blind to case)
  // would replace it.
  std::set<std::pair<dev_t, ino_t>> placed;
  for (std::size_t i = 0; i < jobs.size() && !transfer.Cancelled(); ++i) {
    if (abortQuery_ && abortQuery_()) {
      anyOperationsAborted_ = true;
      return;
    }
    std::string target = jobs[i].Target;
    if (flags_.Contains(fofRenameOnCollision) && Exists(ExcludeTrailingPathDelimiter(target))) {
      target = FreeNameFor(target);
    }
    struct stat there {};
    // placed holds the device and inode of each target this batch has completed. A second source
    // that reaches the same file, for example "A.txt" and "a.txt" copied into a FAT folder, is
    // refused rather than replacing the first one's result.
    if (::lstat(ExcludeTrailingPathDelimiter(target).c_str(), &there) == 0 &&
        placed.count({there.st_dev, there.st_ino}) != 0) {
      AddFailure(jobs[i].Index, {jobs[i].Source, "it would replace " + target +
                                                     ", which this operation has just put there"});
      continue;
    }
    const std::uint64_t before = progress.Done();
    if (operation_ == foCopy) {
      transfer.Copy(jobs[i].Source, target, sources_, targets_);
    } else {
      transfer.Move(jobs[i].Source, target, sources_, targets_);
    }
    // A rename moves no bytes; the display still has to move on by the item's size.
    const std::uint64_t moved = progress.Done() - before;
    // Example: a 5000-byte move done as a rename advances Done by 0, so 5000 is added here. When
    // the batch is silent, sizes are all 0 and nothing is added.
    if (!transfer.Cancelled() && moved < sizes[i])
      progress.Advance(jobs[i].Source, sizes[i] - moved);
    // Failures() grows over the whole batch. reported counts how many have already been passed on,
    // so only the new ones are filed under this job's index.
    const auto& failures = transfer.Failures();
    const bool failed = reported < failures.size();
    for (; reported < failures.size(); ++reported) AddFailure(jobs[i].Index, failures[reported]);
    if (!failed && !transfer.Cancelled() &&
        ::lstat(ExcludeTrailingPathDelimiter(target).c_str(), &there) == 0)
      placed.insert({there.st_dev, there.st_ino});
  }
  anyOperationsAborted_ = transfer.Cancelled() || progress.Cancelled();
}

// Each source is resolved through sources_, which is confined when ConfineTo is set, and is then
// trashed or removed through the resolved folder descriptor and name. Progress counts entries, one
// per job. A false return from Advance ends the loop as a cancel, leaving the later jobs
// untouched.
void TSHFileOperation::RunDeletes(const std::vector<TJob>& jobs) {
  TFileOperationProgressFactory* factory =
      flags_.Contains(fofSilent) ? nullptr : FileOperationProgressFactory();
  TProgressTracker progress(factory, progressTitle_.empty() ? DefaultTitle() : progressTitle_,
                            parent(), !flags_.Contains(fofSimpleProgress), progressDelay_);
  progress.SetTotal(jobs.size());
  const bool toTrash = flags_.Contains(fofAllowUndo);
  for (const TJob& job : jobs) {
    TAnchoredEntry entry;
    std::string error;
    if (sources_.Resolve(job.Source, entry, error)) {
      error = toTrash ? TrashOrWhyNot(entry) : RemoveEntryAt(entry.Folder.Get(), entry.Name);
    }
    if (!error.empty()) AddFailure(job.Index, {job.Source, error});
    if (!progress.Advance(job.Source, 1)) break;
  }
  anyOperationsAborted_ = progress.Cancelled();
}

// Both names are resolved through sources_, so a rename's new name must also resolve inside
// ConfineTo when it is carried out. Renames show no progress and cannot be cancelled.
void TSHFileOperation::RunRenames(const std::vector<TJob>& jobs) {
  for (const TJob& job : jobs) {
    TAnchoredEntry source, target;
    std::string error;
    if (sources_.Resolve(job.Source, source, error) &&
        sources_.Resolve(ExcludeTrailingPathDelimiter(job.Target), target, error)) {
      error = RenameNoReplace(source, target);
    }
    if (!error.empty()) AddFailure(job.Index, {job.Source, error});
  }
}

bool TSHFileOperation::ConfineResolvers() {
  sources_ = TEntryResolver();
  targets_ = TEntryResolver();
  confineError_.clear();
  return (confineTo_.empty() || sources_.ConfineTo(confineTo_, confineError_)) &&
         (confineTargetsTo_.empty() || targets_.ConfineTo(confineTargetsTo_, confineError_));
}

// upper_bound keeps failureIndices_ sorted and places a new failure after earlier ones with the
// same index. Example: indices {0, 3} plus a failure for 1 gives {0, 1, 3}, and the failure goes
// in at the same offset 1 in failures_.
void TSHFileOperation::AddFailure(std::size_t index, TFileOpFailure failure) {
  const auto at = std::upper_bound(failureIndices_.begin(), failureIndices_.end(), index);
  const auto offset = at - failureIndices_.begin();
  failureIndices_.insert(at, index);
  failures_.insert(failures_.begin() + offset, std::move(failure));
}

void TSHFileOperation::ReportFailures() const {
  if (failures_.empty() || flags_.Contains(fofNoErrorUI) || !onReport_) return;
  std::string text = FailureHeading();
  for (const TFileOpFailure& failure : failures_) {
    text += "\r" + failure.Path + ": " + failure.Reason;
  }
  onReport_(text);
}

bool TSHFileOperation::Execute() {
  failures_.clear();
  failureIndices_.clear();
  anyOperationsAborted_ = false;
  // Planning runs before the resolvers are set up, so planning refusals are recorded first. If
  // confinement cannot be set up, every planned job fails with that one reason and nothing runs.
  std::vector<TJob> jobs = PlanJobs();
  if (!ConfineResolvers()) {
    for (const TJob& job : jobs) AddFailure(job.Index, {job.Source, confineError_});
    jobs.clear();
  }
  switch (operation_) {
    case foCopy:
    case foMove:
      RunTransfers(jobs);
      break;
    case foDelete:
      RunDeletes(jobs);
      break;
    case foRename:
      RunRenames(jobs);
      break;
  }
  ReportFailures();
  return failures_.empty() && !anyOperationsAborted_;
}
