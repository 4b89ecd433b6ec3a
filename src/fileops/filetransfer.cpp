/*
 * Copies and moves files, links and folder trees by first resolving both ends to anchored entries,
 * then working through paths pinned to their parent folders' descriptors, while aliases_ lets
 * failures and progress show the caller's paths. Each file copy is streamed into a marked
 * temporary beside the target and checked against the source's size and modification time. The
 * temporary then gets the source's metadata, is synced through sync_ and closed, and only then is
 * renamed over the target; TTempGuard removes it on every earlier return. Moves try renameat first
 * and fall back to copy-then-remove on EXDEV, or to a per-entry merge when a folder target is not
 * empty. Failures collect in failures_ rather than stopping a tree walk, and cancelled_ ends walks
 * early.
 */
#include "fileops/filetransfer.h"

#include "fileops/anchoredentry.h"
#include "fileops/fileprogress.h"
#include "fileops/temporaries.h"
#include "support/filedescriptor.h"
#include "support/files.h"
#include "support/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>
#include <utility>

namespace {

// Used both as the copy_file_range request size and as the read buffer size, so Advance is called
// once per block of up to 1 MiB.
constexpr std::size_t kBlockSize = 1024 * 1024;

// Trailing delimiters are stripped first so that a path given with one yields its parent rather
// than itself.
std::string ParentOf(const std::string& path) {
  return ExtractFilePath(ExcludeTrailingPathDelimiter(path));
}

// Removes a temporary copy unless the copy was put in place.
class TTempGuard {
 public:
  // folder selects whole-tree removal through RemovePermanently instead of a single unlink; an
  // empty path means there is nothing to remove.
  TTempGuard(std::string path, bool folder) : path_(std::move(path)), folder_(folder) {}
  ~TTempGuard() {
    if (path_.empty()) return;
    if (folder_) {
      RemovePermanently(path_);
    } else {
      ::unlink(path_.c_str());
    }
  }
  // Not copyable, so only one guard can ever remove a given temporary.
  TTempGuard(const TTempGuard&) = delete;
  TTempGuard& operator=(const TTempGuard&) = delete;
  // Called right after the rename that puts the copy in place; the cleared path makes the
  // destructor do nothing.
  void Release() { path_.clear(); }

 private:
  std::string path_;
  bool folder_;
};

// Does not follow a final link, so callers see the link itself; on false, callers read errno.
bool LStat(const std::string& path, struct stat& st) {
  return ::lstat(path.c_str(), &st) == 0;
}

// A marked dot-name beside target, so the temporary copy sits on the target's
// file system and can be renamed into place.
std::string TempTemplateBeside(const std::string& target) {
  return MarkedTemporaryTemplate(ExcludeTrailingPathDelimiter(target));
}

// Picks six characters from the 36 in kChars: sizeof also counts the terminating NUL, so 37 - 2 =
// 35 is the last valid index. Six matches the template characters that CopyLinkAtomic overwrites.
std::string RandomSuffix() {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device device;
  std::uniform_int_distribution<int> pick(0, sizeof(kChars) - 2);
  std::string suffix;
  for (int i = 0; i < 6; ++i) suffix += kChars[pick(device)];
  return suffix;
}

// Creates every missing folder on the way to folder; an already existing one is no error, and an
// empty folder needs nothing.
bool MakeFolders(const std::string& folder, int& error) {
  if (folder.empty()) return true;
  std::error_code ec;
  std::filesystem::create_directories(ExcludeTrailingPathDelimiter(folder), ec);
  if (ec) {
    error = ec.value();
    return false;
  }
  return true;
}

// Best effort: makes a rename durable before the source of a move goes away.
void SyncFolder(const std::string& folder) {
  // An empty folder stands for the current folder; failures to open or sync are not reported.
  TFileDescriptor dir(
      ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.Valid()) ::fsync(dir.Get());
}

// Ownership can only be kept where the user may give it; a failure there is not one of the copy.
void ApplyMetadata(int fd, const struct stat& st) {
  // Owner and group are set before the mode, since a change of owner may clear set-user-ID and
  // set-group-ID bits; the mode keeps permissions and those special bits (07777), and access and
  // modification times are copied from st.
  [[maybe_unused]] const int owned = ::fchown(fd, st.st_uid, st.st_gid);
  ::fchmod(fd, st.st_mode & 07777);
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  ::futimens(fd, times);
}

// Counterpart for a folder known only by path: lchown would act on a link itself, while chmod and
// utimensat with flags 0 follow one.
void ApplyFolderMetadata(const std::string& folder, const struct stat& st) {
  [[maybe_unused]] const int owned = ::lchown(folder.c_str(), st.st_uid, st.st_gid);
  ::chmod(folder.c_str(), st.st_mode & 07777);
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  ::utimensat(AT_FDCWD, folder.c_str(), times, 0);
}

// Opens folder only to hand its descriptor to ListFolderAt; errno is captured at once, before
// anything can change it.
bool ListFolder(const std::string& folder, std::vector<std::string>& names, int& error) {
  const TFileDescriptor listed(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!listed.Valid()) {
    error = errno;
    return false;
  }
  return ListFolderAt(listed.Get(), names, error);
}

// Both resolved as far as they exist, so "x/../a" and links do not hide a folder
// being copied into itself.
bool IsSameOrBelow(const std::string& path, const std::string& folder) {
  // weakly_canonical resolves the existing prefix and normalises the rest, so a target not made
  // yet still compares. Example: "/d/x/../y" against "/d" gives "/d/y", which starts with "/d/",
  // so true; "/dx" does not, because the delimiter is appended first. Any resolution error counts
  // as not below.
  std::error_code ec;
  const std::string p = std::filesystem::weakly_canonical(ExcludeTrailingPathDelimiter(path), ec);
  if (ec) return false;
  const std::string f = std::filesystem::weakly_canonical(ExcludeTrailingPathDelimiter(folder), ec);
  if (ec) return false;
  return p == f || p.starts_with(IncludeTrailingPathDelimiter(f));
}

// One block from in to out, inside the kernel where the two file systems allow
// it, else through buffer. The bytes copied, 0 at the end, or -1 with errno set.
ssize_t CopyBlock(int in, int out, std::vector<char>& buffer, bool& kernelCopy) {
  // kernelCopy starts true for each file and turns false for the rest of that file once the kernel
  // refuses the pair with one of the listed errors; any other error is a real failure.
  while (kernelCopy) {
    const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, kBlockSize, 0);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP &&
        errno != EBADF && errno != EPERM) {
      return -1;
    }
    // Both descriptors keep their offsets, so the plain copy goes on from here.
    kernelCopy = false;
  }
  // Allocated once and kept in buffer_ across files.
  if (buffer.empty()) buffer.resize(kBlockSize);
  ssize_t n = 0;
  do {
    n = ::read(in, buffer.data(), buffer.size());
  } while (n < 0 && errno == EINTR);
  if (n <= 0) return n;
  // Loops over short writes so the whole block read reaches out before its size is returned.
  for (ssize_t written = 0; written < n;) {
    const ssize_t w = ::write(out, buffer.data() + written, static_cast<size_t>(n - written));
    if (w < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    written += w;
  }
  return n;
}

// readlink neither NUL-terminates nor reports truncation, so a result that fills the buffer may be
// cut; the buffer doubles (256, 512, 1024, ...) until the text fits with room to spare.
bool ReadLink(const std::string& path, std::string& text, int& error) {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0) {
      error = errno;
      return false;
    }
    if (static_cast<std::size_t>(n) < buffer.size()) {
      text.assign(buffer.data(), static_cast<std::size_t>(n));
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

// Fills size bytes unless the end of the file comes first, and got tells how many arrived; only a
// read error returns false.
bool ReadFull(int fd, char* data, std::size_t size, std::size_t& got) {
  got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, data + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

// Returns the errno rather than -1 so it fits TFileSync, where 0 means success.
int SyncToDisk(int fd) {
  return ::fsync(fd) == 0 ? 0 : errno;
}

// O_NONBLOCK keeps a FIFO from blocking the open; the fstat checks then reject anything but two
// regular files of equal size. ReadFull keeps short reads from misaligning the two sides, and a
// differing count means a file changed size while it was read.
bool SameFileContents(const std::string& first, const std::string& second) {
  const TFileDescriptor a(::open(first.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  const TFileDescriptor b(::open(second.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat sa {
  }, sb{};
  if (!a.Valid() || !b.Valid() || ::fstat(a.Get(), &sa) != 0 || ::fstat(b.Get(), &sb) != 0 ||
      !S_ISREG(sa.st_mode) || !S_ISREG(sb.st_mode) || sa.st_size != sb.st_size)
    return false;
  std::vector<char> left(kBlockSize), right(kBlockSize);
  for (;;) {
    std::size_t gotLeft = 0, gotRight = 0;
    if (!ReadFull(a.Get(), left.data(), left.size(), gotLeft) ||
        !ReadFull(b.Get(), right.data(), right.size(), gotRight) || gotLeft != gotRight)
      return false;
    // Both files ended with equal counts and every earlier block matched.
    if (gotLeft == 0) return true;
    if (std::memcmp(left.data(), right.data(), gotLeft) != 0) return false;
  }
}

// Removes the entry through its parent folder's descriptor; if resolution fails, the resolver's
// reason is returned instead.
std::string RemovePermanently(const std::string& path) {
  TAnchoredEntry entry;
  std::string error;
  if (!TEntryResolver().Resolve(path, entry, error)) return error;
  return RemoveEntryAt(entry.Folder.Get(), entry.Name);
}

TFileTransfer::TFileTransfer(TProgressTracker& progress, TFileSync sync)
    : progress_(progress), sync_(std::move(sync)) {}

// lstat makes a link given as path count 0 rather than its target. Within a folder, only regular
// files that are not links add their size; unreadable folders are skipped, and an iteration error
// ends the walk with the total so far.
std::uint64_t TFileTransfer::TreeSize(const std::string& path) {
  struct stat st {};
  if (!LStat(ExcludeTrailingPathDelimiter(path), st)) return 0;
  if (!S_ISDIR(st.st_mode)) return S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
  std::uint64_t total = 0;
  std::error_code ec;
  namespace fs = std::filesystem;
  for (fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, ec),
       end;
       !ec && it != end; it.increment(ec)) {
    std::error_code sizeError;
    if (it->is_regular_file(sizeError) && !it->is_symlink(sizeError)) {
      const auto size = it->file_size(sizeError);
      if (!sizeError) total += size;
    }
  }
  return total;
}

template <typename TCopy>
bool TFileTransfer::Through(const TAnchoredEntry& from, const TAnchoredEntry& to, TCopy copy) {
  // The pinned paths reach each entry through its parent folder's descriptor; aliases_ maps them
  // back only while copy runs and is cleared afterwards, so later messages are not rewritten.
  const std::string source = PinnedPath(from.Folder.Get(), from.Name);
  const std::string target = PinnedPath(to.Folder.Get(), to.Name);
  aliases_ = {{source, from.Path}, {target, to.Path}};
  const bool ok = copy(source, target);
  aliases_.clear();
  return ok;
}

// The first alias whose pinned path is a prefix wins. Example: with pinned P shown as "/home/u/a",
// the path P + "/x" is shown as "/home/u/a/x"; a path matching no alias is shown as given.
std::string TFileTransfer::Shown(const std::string& path) const {
  for (const TAlias& alias : aliases_) {
    if (path.starts_with(alias.Pinned)) return alias.Shown + path.substr(alias.Pinned.size());
  }
  return path;
}

// Always returns false so callers can write return Fail(...).
bool TFileTransfer::Fail(const std::string& path, const std::string& reason) {
  failures_.push_back({Shown(path), reason});
  return false;
}

bool TFileTransfer::FailErrno(const std::string& path, int error) {
  return Fail(path, ErrorText(error));
}

// Once the tracker refuses, cancelled_ stays true, so every later call also returns false and tree
// walks stop.
bool TFileTransfer::Advance(const std::string& file, std::uint64_t bytes) {
  if (!progress_.Advance(Shown(file), bytes)) cancelled_ = true;
  return !cancelled_;
}

// Order matters: metadata is applied before the sync so it is made durable too, the size check
// follows the sync, the close comes before the rename because close can report a write error, and
// Release comes only after the rename succeeds.
bool TFileTransfer::CopyFileAtomic(const std::string& source, const std::string& target) {
  // O_NONBLOCK: a FIFO must not hang the copy; it is refused below like any non-file.
  TFileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!in.Valid()) return FailErrno(source, errno);
  struct stat st {};
  if (::fstat(in.Get(), &st) != 0) return FailErrno(source, errno);
  // Blocking mode is restored only after this check, so reads of the regular file behave normally.
  if (!S_ISREG(st.st_mode)) return Fail(source, "not a regular file");
  ::fcntl(in.Get(), F_SETFL, ::fcntl(in.Get(), F_GETFL) & ~O_NONBLOCK);

  std::string temp;
  // temp receives the temporary's name beside target, and the guard takes it at once so every
  // return below removes it.
  TFileDescriptor out = CreateMarkedTemporary(target, temp);
  if (!out.Valid()) return FailErrno(source, errno);
  TTempGuard guard(temp, false);

  std::uint64_t copied = 0;
  // Each file starts with the kernel copy; CopyBlock switches it off for this file only.
  bool kernelCopy = true;
  for (;;) {
    const ssize_t n = CopyBlock(in.Get(), out.Get(), buffer_, kernelCopy);
    if (n < 0) return FailErrno(source, errno);
    if (n == 0) break;
    copied += static_cast<std::uint64_t>(n);
    if (!Advance(source, static_cast<std::uint64_t>(n))) return false;
  }

  // Detects a source written to during the copy. Example: a 10 MB file that grows to 12 MB while
  // being read gives a count or size other than the 10 MB first seen; a rewrite of the same size
  // still changes the modification time.
  struct stat after {};
  if (::fstat(in.Get(), &after) != 0) return FailErrno(source, errno);
  if (copied != static_cast<std::uint64_t>(st.st_size) || after.st_size != st.st_size ||
      after.st_mtim.tv_sec != st.st_mtim.tv_sec || after.st_mtim.tv_nsec != st.st_mtim.tv_nsec) {
    return Fail(source, "the file changed while it was being copied");
  }
  ApplyMetadata(out.Get(), st);
  if (const int error = sync_(out.Get())) return FailErrno(source, error);
  // Compares what the temporary holds after the sync with the bytes counted.
  struct stat written {};
  if (::fstat(out.Get(), &written) != 0) return FailErrno(source, errno);
  if (static_cast<std::uint64_t>(written.st_size) != copied) {
    return Fail(source, "the copy is incomplete");
  }
  // The close is where some file systems first say the data did not reach the disk.
  if (const int error = out.Close()) return FailErrno(source, error);
  // rename replaces an existing target in one step, so readers see either the old file or the
  // whole copy.
  if (::rename(temp.c_str(), target.c_str()) != 0) return FailErrno(source, errno);
  guard.Release();
  return true;
}

// Recreates the link with the same text without following it. Names are tried by hand: the
// template's last six characters become a random suffix, and a taken name (EEXIST) leads to
// another try, up to 21 tries before the error is reported.
bool TFileTransfer::CopyLinkAtomic(const std::string& source, const std::string& target) {
  std::string text;
  int error = 0;
  if (!ReadLink(source, text, error)) return FailErrno(source, error);
  std::string temp;
  for (int attempt = 0;; ++attempt) {
    temp = TempTemplateBeside(target);
    temp.replace(temp.size() - 6, 6, RandomSuffix());
    if (::symlink(text.c_str(), temp.c_str()) == 0) break;
    if (errno != EEXIST || attempt == 20) return FailErrno(source, errno);
  }
  TTempGuard guard(temp, false);
  if (::rename(temp.c_str(), target.c_str()) != 0) return FailErrno(source, errno);
  guard.Release();
  return true;
}

// Dispatches on the lstat type, so links inside a tree are copied as links. A new folder is made
// 0700, filled, then given the source's mode and times even if some entries failed; a folder that
// already exists is merged into and keeps its own metadata.
bool TFileTransfer::CopyEntry(const std::string& source, const std::string& target) {
  struct stat st {};
  if (!LStat(source, st)) return FailErrno(source, errno);
  if (S_ISLNK(st.st_mode)) return CopyLinkAtomic(source, target);
  if (S_ISREG(st.st_mode)) {
    struct stat existing {};
    if (LStat(target, existing) && S_ISDIR(existing.st_mode)) {
      return Fail(target, "a folder of that name is in the way");
    }
    return CopyFileAtomic(source, target);
  }
  if (!S_ISDIR(st.st_mode)) return Fail(source, "not a file, folder or link");
  struct stat existing {};
  if (!LStat(target, existing)) {
    // Owner-only until the contents are in, whatever the source's mode says.
    if (::mkdir(target.c_str(), 0700) != 0) return FailErrno(target, errno);
    const bool ok = CopyFolderContents(source, target);
    ApplyFolderMetadata(target, st);
    return ok;
  }
  if (!S_ISDIR(existing.st_mode)) return Fail(target, "a file of that name is in the way");
  return CopyFolderContents(source, target);
}

// A failed entry does not stop the rest; only cancellation ends the walk early. The result is
// false if any entry failed.
bool TFileTransfer::CopyFolderContents(const std::string& source, const std::string& target) {
  std::vector<std::string> names;
  int error = 0;
  if (!ListFolder(source, names, error)) return FailErrno(source, error);
  bool ok = true;
  for (const std::string& name : names) {
    if (!CopyEntry(JoinPath(source, name), JoinPath(target, name))) ok = false;
    if (cancelled_) return false;
  }
  return ok;
}

// Builds the whole tree in a mkdtemp folder beside target and renames it into place only when
// every entry copied; otherwise the guard removes the partial tree.
bool TFileTransfer::CopyFolderAtomic(const std::string& source, const std::string& target) {
  struct stat st {};
  if (!LStat(source, st)) return FailErrno(source, errno);
  std::string temp = TempTemplateBeside(target);
  if (::mkdtemp(temp.data()) == nullptr) return FailErrno(target, errno);
  TTempGuard guard(temp, true);
  if (!CopyFolderContents(source, temp)) return false;
  ApplyFolderMetadata(temp, st);
  if (::rename(temp.c_str(), ExcludeTrailingPathDelimiter(target).c_str()) != 0) {
    return FailErrno(target, errno);
  }
  guard.Release();
  return true;
}

bool TFileTransfer::Copy(const std::string& sourcePath, const std::string& targetPath) {
  return Copy(sourcePath, targetPath, TEntryResolver(), TEntryResolver());
}

// stat follows links, so a linked source is copied as what it points to. A folder into its own
// tree, a file onto a folder, a folder onto a file, and a file onto itself (same device and inode,
// hard links included) are refused before anything is written. An existing folder target turns on
// merge: entries are copied into it one by one instead of through a temporary tree.
bool TFileTransfer::Copy(const std::string& sourcePath, const std::string& targetPath,
                         const TEntryResolver& sources, const TEntryResolver& targets) {
  const std::string source = ExcludeTrailingPathDelimiter(sourcePath);
  const std::string target = ExcludeTrailingPathDelimiter(targetPath);
  struct stat st {};
  if (::stat(source.c_str(), &st) != 0) return FailErrno(source, errno);
  const bool isFolder = S_ISDIR(st.st_mode);
  bool merge = false;
  struct stat existing {};
  if (isFolder) {
    if (IsSameOrBelow(target, source)) return Fail(source, "a folder cannot be copied into itself");
    if (LStat(target, existing)) {
      if (!S_ISDIR(existing.st_mode)) return Fail(target, "a file of that name is in the way");
      merge = true;
    }
  } else {
    if (!S_ISREG(st.st_mode)) return Fail(source, "not a regular file or folder");
    if (::stat(target.c_str(), &existing) == 0) {
      if (S_ISDIR(existing.st_mode)) return Fail(target, "a folder of that name is in the way");
      if (existing.st_dev == st.st_dev && existing.st_ino == st.st_ino) {
        return Fail(source, "source and destination are the same file");
      }
    }
  }
  int error = 0;
  // Missing parent folders are made first, so the target's folder exists when the target is
  // resolved.
  if (!MakeFolders(ParentOf(target), error)) return FailErrno(target, error);
  TAnchoredEntry from, to;
  std::string reason;
  if (!sources.Resolve(source, from, reason)) return Fail(source, reason);
  if (!targets.Resolve(target, to, reason)) return Fail(target, reason);
  return Through(from, to, [&](const std::string& pinnedSource, const std::string& pinnedTarget) {
    if (merge) return CopyFolderContents(pinnedSource, pinnedTarget);
    return isFolder ? CopyFolderAtomic(pinnedSource, pinnedTarget)
                    : CopyFileAtomic(pinnedSource, pinnedTarget);
  });
}

// Copies through pinned paths and syncs the target's folder so the new name is durable. Only then
// is the source removed; if that removal fails, the copy stays in place and the failure names both
// paths. A folder whose target already exists is merged into rather than replaced.
bool TFileTransfer::MoveAcrossDevices(const TAnchoredEntry& from, const TAnchoredEntry& to,
                                      bool isFolder) {
  // The copy reaches both through their folders' descriptors too, so what is
  // removed below is what was copied.
  const bool copied = Through(from, to, [&](const std::string& source, const std::string& target) {
    struct stat st {};
    if (!LStat(source, st)) return FailErrno(source, errno);
    bool ok = false;
    struct stat existing {};
    if (isFolder) {
      ok = LStat(target, existing) ? CopyFolderContents(source, target)
                                   : CopyFolderAtomic(source, target);
    } else if (S_ISLNK(st.st_mode)) {
      ok = CopyLinkAtomic(source, target);
    } else {
      ok = CopyFileAtomic(source, target);
    }
    if (ok) SyncFolder(ParentOf(target));
    return ok;
  });
  if (!copied) return false;
  const std::string error = RemoveEntryAt(from.Folder.Get(), from.Name);
  if (!error.empty()) {
    return Fail(from.Path,
                "copied to " + to.Path + ", but the original could not be removed: " + error);
  }
  return true;
}

// Reached when renaming a folder failed because the target folder is not empty. Each child is
// moved on its own through descriptors of both folders, recursing via MoveEntry, and the emptied
// source folder is removed only if every child moved.
bool TFileTransfer::MergeFolderInto(const TAnchoredEntry& from, const TAnchoredEntry& to) {
  // O_NOFOLLOW: a folder swapped for a link on the way is refused, never entered.
  const TFileDescriptor fromFolder(::openat(from.Folder.Get(), from.Name.c_str(),
                                            O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fromFolder.Valid()) return FailErrno(from.Path, errno);
  const TFileDescriptor toFolder(
      ::openat(to.Folder.Get(), to.Name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!toFolder.Valid()) return FailErrno(to.Path, errno);
  std::vector<std::string> names;
  int error = 0;
  if (!ListFolderAt(fromFolder.Get(), names, error)) return FailErrno(from.Path, error);
  bool ok = true;
  for (const std::string& name : names) {
    // Each child gets its own duplicated folder descriptor because each TAnchoredEntry holds its
    // own TFileDescriptor.
    const TAnchoredEntry child{TFileDescriptor(::fcntl(fromFolder.Get(), F_DUPFD_CLOEXEC, 0)), name,
                               JoinPath(from.Path, name)};
    const TAnchoredEntry childTarget{TFileDescriptor(::fcntl(toFolder.Get(), F_DUPFD_CLOEXEC, 0)),
                                     name, JoinPath(to.Path, name)};
    if (!child.Folder.Valid() || !childTarget.Folder.Valid()) return FailErrno(child.Path, errno);
    if (!MoveEntry(child, childTarget)) ok = false;
    if (cancelled_) return false;
  }
  if (ok && ::unlinkat(from.Folder.Get(), from.Name.c_str(), AT_REMOVEDIR) != 0) {
    return FailErrno(from.Path, errno);
  }
  return ok;
}

// Looks at both entries through their folders' descriptors with AT_SYMLINK_NOFOLLOW, so a link is
// moved as a link. The rename is tried first. EXDEV falls back to copy-then-remove, and ENOTEMPTY
// or EEXIST for a folder falls back to merging.
bool TFileTransfer::MoveEntry(const TAnchoredEntry& from, const TAnchoredEntry& to) {
  struct stat st {};
  if (::fstatat(from.Folder.Get(), from.Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return FailErrno(from.Path, errno);
  }
  const bool isFolder = S_ISDIR(st.st_mode);
  struct stat existing {};
  if (::fstatat(to.Folder.Get(), to.Name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
    // Same device and inode means both names already lead to the source, as with hard links, so
    // there is nothing to move.
    if (existing.st_dev == st.st_dev && existing.st_ino == st.st_ino) return true;
    const bool targetIsFolder = S_ISDIR(existing.st_mode);
    if (isFolder && !targetIsFolder) return Fail(to.Path, "a file of that name is in the way");
    if (!isFolder && targetIsFolder) return Fail(to.Path, "a folder of that name is in the way");
  }
  if (::renameat(from.Folder.Get(), from.Name.c_str(), to.Folder.Get(), to.Name.c_str()) == 0) {
    return true;
  }
  const int error = errno;
  if (error == EXDEV) return MoveAcrossDevices(from, to, isFolder);
  if (isFolder && (error == ENOTEMPTY || error == EEXIST)) return MergeFolderInto(from, to);
  return FailErrno(from.Path, error);
}

bool TFileTransfer::Move(const std::string& sourcePath, const std::string& targetPath) {
  return Move(sourcePath, targetPath, TEntryResolver(), TEntryResolver());
}

bool TFileTransfer::Move(const std::string& sourcePath, const std::string& targetPath,
                         const TEntryResolver& sources, const TEntryResolver& targets) {
  const std::string source = ExcludeTrailingPathDelimiter(sourcePath);
  const std::string target = ExcludeTrailingPathDelimiter(targetPath);
  struct stat st {};
  // lstat, unlike Copy's stat, so a link source is moved as the link itself.
  if (!LStat(source, st)) return FailErrno(source, errno);
  // Compared after stripping trailing delimiters, so "a/" and "a" count as the same path.
  if (source == target) return true;
  if (S_ISDIR(st.st_mode) && IsSameOrBelow(target, source)) {
    return Fail(source, "a folder cannot be moved into itself");
  }
  int error = 0;
  if (!MakeFolders(ParentOf(target), error)) return FailErrno(target, error);
  TAnchoredEntry from, to;
  std::string reason;
  if (!sources.Resolve(source, from, reason)) return Fail(source, reason);
  if (!targets.Resolve(target, to, reason)) return Fail(target, reason);
  return MoveEntry(from, to);
}
