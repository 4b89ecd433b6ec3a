/*
 * Resolves paths part by part the way the kernel would, following links, while allowing trailing
 * parts that do not exist yet; errors are thrown as std::runtime_error. IsInsideFolderTree builds
 * on ResolvePath to test strict containment. FolderIgnoresLetterCase creates a probe file in the
 * nearest existing folder and looks it up under its case-swapped name, falling back to the file
 * system type when it cannot write there.
 */
#include "fileops/pathsafety.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <deque>
#include <stdexcept>
#include <vector>

namespace {

// The kernel's own limit on links followed while resolving one path.
constexpr int kMaxLinks = 40;

// atFront puts the pieces ahead of what is still pending, as needed when a link's text takes the
// link's place.
void Split(const std::string& path, std::deque<std::string>& parts, bool atFront) {
  const std::vector<std::string> pieces = PathParts(path);
  if (atFront) {
    parts.insert(parts.begin(), pieces.begin(), pieces.end());
  } else {
    parts.insert(parts.end(), pieces.begin(), pieces.end());
  }
}

// ["a","b"] gives "/a/b"; no parts give "/".
std::string Join(const std::vector<std::string>& parts) {
  if (parts.empty()) return "/";
  std::string path;
  for (const std::string& part : parts) path += "/" + part;
  return path;
}

[[noreturn]] void Fail(const std::string& path, int error) {
  throw std::runtime_error("Cannot resolve " + path + ": " + std::strerror(error));
}

std::string CurrentFolder() {
  char buffer[PATH_MAX];
  if (::getcwd(buffer, sizeof buffer) == nullptr) Fail(".", errno);
  return buffer;
}

std::string ReadLink(const std::string& link) {
  std::vector<char> buffer(PATH_MAX);
  const ssize_t length = ::readlink(link.c_str(), buffer.data(), buffer.size());
  if (length < 0) Fail(link, errno);
  return std::string(buffer.data(), static_cast<std::size_t>(length));
}

}  // namespace

// Empty pieces and "." are dropped, while ".." is kept for the caller. Example: "/a//./b/" gives
// ["a","b"].
std::vector<std::string> PathParts(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t slash = std::min(path.find('/', start), path.size());
    if (slash > start && path.compare(start, slash - start, ".") != 0) {
      parts.push_back(path.substr(start, slash - start));
    }
    start = slash + 1;
  }
  return parts;
}

std::string ResolvePath(const std::string& path) {
  if (path.empty()) throw std::runtime_error("Cannot resolve an empty path");

  std::deque<std::string> pending;
  Split(path, pending, false);
  std::vector<std::string> resolved;
  // The first `existing` parts of resolved are real folders (no links): only a
  // part right below them is looked at on disk. Parts below a missing one are
  // taken as folders still to be made, so a later ".." may climb back.
  std::size_t existing = 0;
  // A relative path goes after the current folder's parts; "x/../y" in "/home" leaves pending
  // home, x, .., y.
  if (path.front() != '/') {
    Split(CurrentFolder(), pending, true);
  }

  int links = 0;
  while (!pending.empty()) {
    std::string part = std::move(pending.front());
    pending.pop_front();
    if (part == ".") continue;
    // ".." is applied to what has been resolved, after any earlier link was already replaced by
    // its target, so it climbs from where the link led; at the root it stays at the root.
    if (part == "..") {
      if (!resolved.empty()) resolved.pop_back();
      existing = std::min(existing, resolved.size());
      continue;
    }
    resolved.push_back(part);
    // Only the part right below the last real folder is checked on disk; deeper parts lie under a
    // missing one.
    if (existing + 1 != resolved.size()) continue;

    const std::string current = Join(resolved);
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0) {
      // A missing part, or one under a non-folder, is kept as a folder still to be made; existing
      // is not raised, so nothing below it is checked.
      if (errno == ENOENT || errno == ENOTDIR) continue;
      Fail(path, errno);
    }
    // The link's part is dropped and its text queued ahead of the rest: relative text continues
    // from the link's folder, absolute text restarts at the root. The counter stops link loops.
    if (S_ISLNK(st.st_mode)) {
      if (++links > kMaxLinks) Fail(path, ELOOP);
      const std::string target = ReadLink(current);
      resolved.pop_back();
      if (!target.empty() && target.front() == '/') {
        resolved.clear();
        existing = 0;
      }
      Split(target, pending, true);
      continue;
    }
    ++existing;
  }
  return Join(resolved);
}

bool IsInsideFolderTree(const std::string& path, const std::string& folder) {
  if (path.empty() || folder.empty()) return false;
  std::string resolvedPath, resolvedFolder;
  try {
    resolvedPath = ResolvePath(path);
    resolvedFolder = ResolvePath(folder);
  } catch (const std::runtime_error&) {
    return false;
  }
  // Every path but the root is inside "/"; otherwise the path must be strictly longer and continue
  // with a delimiter. Example: "/a/b" is inside "/a", while "/ab" and "/a" itself are not.
  if (resolvedFolder == "/") return resolvedPath != "/";
  return resolvedPath.size() > resolvedFolder.size() + 1 &&
         resolvedPath.compare(0, resolvedFolder.size(), resolvedFolder) == 0 &&
         resolvedPath[resolvedFolder.size()] == '/';
}

bool FolderIgnoresLetterCase(const std::string& folder) {
  std::string existing = folder.empty() ? "." : folder;
  struct stat st {};
  // Climbs to the nearest existing folder: for "/a/b/c/" with only "/a" present, trailing slashes
  // are dropped and the path shortens to "/a/b", then "/a"; a name with no slash falls back to
  // ".".
  while (::stat(existing.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    while (existing.size() > 1 && existing.back() == '/') existing.pop_back();
    const auto slash = existing.rfind('/');
    if (slash == std::string::npos) {
      existing = ".";
      break;
    }
    existing = slash == 0 ? "/" : existing.substr(0, slash);
  }
  if (existing.back() != '/') existing += '/';

  std::string probe = existing + ".Checkwell-Case-Probe-XXXXXX";
  const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
  if (fd >= 0) {
    std::string swapped = probe;
    // Only the name after existing is case-swapped, so the folder part is looked up exactly as it
    // is.
    for (std::size_t i = existing.size(); i < swapped.size(); ++i) {
      const auto c = static_cast<unsigned char>(swapped[i]);
      swapped[i] = static_cast<char>(std::isupper(c) ? std::tolower(c) : std::toupper(c));
    }
    // The probe's name is fresh, so a twin found is the probe itself (a FUSE file
    // system may show it under another inode number).
    struct stat twin {};
    const bool found = ::lstat(swapped.c_str(), &twin) == 0;
    ::close(fd);
    ::unlink(probe.c_str());
    return found;
  }
  // A folder we may not write to: known case-blind file systems by their type.
  constexpr long kMsdos = 0x4d44, kExfat = 0x2011BAB0, kNtfs3 = 0x7366746e, kSmb2 = 0xfe534d42,
                 kCifs = 0xff534d42;
  // Without write access the answer comes from the file system type; a failing statfs or any other
  // type gives false.
  struct statfs fs {};
  if (::statfs(existing.c_str(), &fs) != 0) return false;
  const long type = static_cast<long>(fs.f_type);
  return type == kMsdos || type == kExfat || type == kNtfs3 || type == kSmb2 || type == kCifs;
}
