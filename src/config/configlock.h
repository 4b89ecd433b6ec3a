#pragma once

#include "support/filedescriptor.h"

#include <chrono>
#include <memory>
#include <string>

// The right to write one configuration file. The manager keeps its document in
// memory for its whole life and writes it whole at close, and an unattended check
// does the same for its run: whichever of the two started second would overwrite
// what the first one wrote. So each holds this lock from before it reads the file
// until after it has written it, and the other waits or stays away.
//
// The lock is an flock on "<configuration>.lock" beside the file. The file itself
// cannot carry it, as every save puts a new file in its place. The lock file is
// never removed: removing it while another process waits on it would let a third
// one lock a new file of the same name alongside. The system drops the lock when
// its holder ends, however it ends.
class TConfigLock {
 public:
  // The lock, taken at once or within wait; none when another process (or another
  // holder in this one) keeps it that long. Throws std::runtime_error when the lock
  // file cannot be made at all (a read-only folder), naming it and the reason.
  static std::unique_ptr<TConfigLock> Acquire(const std::string& configPath,
                                              std::chrono::milliseconds wait = {});

  static std::string LockFilePath(const std::string& configPath);

  ~TConfigLock() = default;
  TConfigLock(const TConfigLock&) = delete;
  TConfigLock& operator=(const TConfigLock&) = delete;

 private:
  explicit TConfigLock(TFileDescriptor file) : file_(std::move(file)) {}

  TFileDescriptor file_;
};
