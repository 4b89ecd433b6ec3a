#include "fileops/temporaries.h"

#include "support/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Leaves room for the mark and a suffix a zip library may add inside the
// 255-byte name limit.
constexpr std::size_t kMaxStem = 200;
constexpr const char* kMark = ".cw-";
constexpr std::size_t kRandomLength = 6;

// ".<name>.cw-XXXXXX", possibly followed by ".YYYYYY" that a zip library adds for
// the file it writes and renames over ours.
bool IsMarkedName(const std::string& name) {
  if (name.size() < 2 || name[0] != '.') return false;
  const auto mark = name.rfind(kMark);
  if (mark == std::string::npos || mark == 0) return false;
  const std::string rest = name.substr(mark + std::strlen(kMark));
  if (rest.size() == kRandomLength) return true;
  return rest.size() == 2 * kRandomLength + 1 && rest[kRandomLength] == '.';
}

}  // namespace

std::string MarkedTemporaryTemplate(const std::string& target) {
  std::string name = ExtractFileName(ExcludeTrailingPathDelimiter(target));
  if (name.size() > kMaxStem) name.resize(kMaxStem);
  return ExtractFilePath(ExcludeTrailingPathDelimiter(target)) + "." + name + kMark +
         std::string(kRandomLength, 'X');
}

TFileDescriptor CreateMarkedTemporary(const std::string& target, std::string& path) {
  path = MarkedTemporaryTemplate(target);
  TFileDescriptor file(::mkostemp(path.data(), O_CLOEXEC));
  if (!file.Valid()) return file;
  // Taken before anything is written: an unlocked marked file is always a dead one.
  if (::flock(file.Get(), LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::unlink(path.c_str());
    errno = error;
    return TFileDescriptor();
  }
  return file;
}

int RemoveDeadTemporaries(const std::string& folderPath) {
  const std::string folder = folderPath.empty() ? "." : folderPath;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  const int fd = ::dirfd(dir);
  int removed = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (!IsMarkedName(name)) continue;
    // O_NOFOLLOW, and only regular files: nothing a stranger put there is followed.
    TFileDescriptor file(
        ::openat(fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (!file.Valid() || ::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::flock(file.Get(), LOCK_EX | LOCK_NB) != 0) continue;  // its writer is alive
    struct stat named {};
    // Still the file that was found unlocked under that name.
    if (::fstatat(fd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == st.st_dev && named.st_ino == st.st_ino &&
        ::unlinkat(fd, name.c_str(), 0) == 0)
      ++removed;
  }
  ::closedir(dir);
  return removed;
}
