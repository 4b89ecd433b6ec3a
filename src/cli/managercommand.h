#pragma once

#include "cli/commandline.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

class TInterruptWatcher;

// checkwell-verify --manager: the manager's search and check without a window, on
// the manager's configuration, which it holds locked from before it reads it until
// it has written it back.
class TManagerCommand {
 public:
  TManagerCommand(const TVerifyCommandLine& commandLine, std::string configPath, std::FILE* out,
                  std::FILE* err, const TInterruptWatcher* interrupts = nullptr);

  // 0 every checked set good, 1 one failed, 2 an error (no usable configuration,
  // nothing to search, the configuration held by Checkwell, a failed save or
  // report), 128 + signal when interrupted.
  int Run();

 private:
  void Problem(const std::string& text) const;
  bool Interrupted() const;

  const TVerifyCommandLine& commandLine_;
  std::string configPath_;
  std::FILE* out_;
  std::FILE* err_;
  const TInterruptWatcher* interrupts_;
  std::atomic<std::uint64_t> bytes_{0};
};
