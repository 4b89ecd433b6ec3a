#pragma once

// Faults a test can bring about cheaply: another file system, a full disk.

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

// Moves this process into a mount namespace of its own, whose mounts nobody
// outside sees; false and the reason when it cannot.
inline bool EnterPrivateMountNamespace(std::string& error) {
  if (::unshare(CLONE_NEWNS) != 0) {
    error = std::string("unshare: ") + std::strerror(errno);
    return false;
  }
  if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    error = std::string("private mounts: ") + std::strerror(errno);
    return false;
  }
  return true;
}

// What a private mount tells a test: whether it could be had, and why not.
class TPrivateMount {
 public:
  TPrivateMount(const TPrivateMount&) = delete;
  TPrivateMount& operator=(const TPrivateMount&) = delete;
  bool Mounted() const { return mounted_; }
  const std::string& Error() const { return error_; }

 protected:
  explicit TPrivateMount(std::string where) : where_(std::move(where)) {}
  ~TPrivateMount() = default;

  std::string where_;
  std::string error_;
  bool mounted_ = false;
};

// A small tmpfs in a mount namespace of this process alone, so nothing outside
// the test ever sees it, even when the test dies.
class TPrivateTmpfs : public TPrivateMount {
 public:
  TPrivateTmpfs(const std::string& where, const std::string& size) : TPrivateMount(where) {
    if (!EnterPrivateMountNamespace(error_)) return;
    const std::string options = "size=" + size;
    if (::mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      error_ = std::string("mount tmpfs: ") + std::strerror(errno);
      return;
    }
    mounted_ = true;
  }
  ~TPrivateTmpfs() {
    if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
  }
};

// A small FAT image mounted in a mount namespace of this process alone: a file
// system that takes names differing only in letter case for one name. Loop-mounted
// by the kernel where it knows FAT, else through fusefat. Needs root, mkfs.vfat
// and one of the two; Mounted() says whether it could be had, Error() why not.
class TPrivateVfat : public TPrivateMount {
 public:
  TPrivateVfat(const std::string& image, const std::string& where) : TPrivateMount(where) {
    if (::geteuid() != 0) {
      error_ = "a FAT image can only be mounted as root";
      return;
    }
    if (!EnterPrivateMountNamespace(error_)) return;
    const std::string make =
        "truncate -s 4M '" + image + "' && mkfs.vfat '" + image + "' >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) {
      error_ = "mkfs.vfat could not make a FAT image";
      return;
    }
    const std::string kernel = "mount -o loop '" + image + "' '" + where + "' 2>/dev/null";
    const std::string fuse = "fusefat -o rw+ '" + image + "' '" + where + "' >/dev/null 2>&1";
    if (std::system(kernel.c_str()) == 0) {
      mounted_ = true;
    } else if (std::system(fuse.c_str()) == 0) {
      mounted_ = fuse_ = true;
    } else {
      error_ = "neither the kernel (vfat, loop devices) nor fusefat could mount a FAT image";
    }
  }
  ~TPrivateVfat() {
    if (fuse_) {
      [[maybe_unused]] const int unmounted =
          std::system(("fusermount -u '" + where_ + "' 2>/dev/null").c_str());
    } else if (mounted_) {
      ::umount2(where_.c_str(), MNT_DETACH);
    }
  }

 private:
  bool fuse_ = false;
};

#define MOUNT_OR_SKIP(fs) \
  if (!(fs).Mounted()) GTEST_SKIP() << "no second file system here: " << (fs).Error()

// A file-size limit makes every write past it fail as a full disk would.
class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t bytes) {
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    struct rlimit limit = previous_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~TFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

 private:
  struct rlimit previous_ {};
  void (*previousHandler_)(int) = SIG_DFL;
};
