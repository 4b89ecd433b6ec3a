#include "config/configlock.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>

namespace {

constexpr std::chrono::milliseconds kPollInterval{50};

}  // namespace

std::string TConfigLock::LockFilePath(const std::string& configPath) {
  return configPath + ".lock";
}

std::unique_ptr<TConfigLock> TConfigLock::Acquire(const std::string& configPath,
                                                  std::chrono::milliseconds wait) {
  const std::string path = LockFilePath(configPath);
  // A configuration not written yet may lack its folder too; a folder that
  // cannot be made shows in the open's error.
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  TFileDescriptor file(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644));
  if (!file.Valid())
    throw std::runtime_error(path + ": the lock file cannot be opened: " + std::strerror(errno));
  // Polled rather than a blocking flock: a blocking call cannot be given a limit,
  // and a timer signal to break it would reach every thread of the program.
  const auto until = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (::flock(file.Get(), LOCK_EX | LOCK_NB) == 0)
      return std::unique_ptr<TConfigLock>(new TConfigLock(std::move(file)));
    if (errno != EWOULDBLOCK && errno != EINTR)
      throw std::runtime_error(path + ": the lock file cannot be locked: " + std::strerror(errno));
    if (std::chrono::steady_clock::now() >= until) return nullptr;
    std::this_thread::sleep_for(kPollInterval);
  }
}
