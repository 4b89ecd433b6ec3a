#pragma once

#include "cli/createcommandline.h"
#include "sfv/crcsourcepool.h"
#include "sfv/sfvcreate.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class TInterruptWatcher;
class TProgressLine;

// One run of checkwell-create over its arguments.
class TCreateCommand {
 public:
  // interrupts (optional) stops the run on Ctrl-C.
  TCreateCommand(const TCreateCommandLine& commandLine, std::FILE* out, std::FILE* err,
                 const TInterruptWatcher* interrupts = nullptr);
  ~TCreateCommand();
  TCreateCommand(const TCreateCommand&) = delete;
  TCreateCommand& operator=(const TCreateCommand&) = delete;

  // The exit status: 0 every list written, 1 a list not written, 2 a bad argument,
  // 128 + signal when interrupted.
  int Run();

 private:
  // The lists the arguments stand for; false on a bad argument.
  bool Plan(std::vector<TSFVPlan>& plans, TPlanNotes& notes) const;
  bool PlanChosenFiles(const std::vector<std::string>& files, std::vector<TSFVPlan>& plans,
                       TPlanNotes& notes) const;
  // Reports a list that was not written; returns false then.
  bool Report(const TSFVPlan& plan, const TCreatedSFV& created, TProgressLine& progress) const;
  bool Interrupted() const;
  void Problem(const std::string& text) const;

  const TCreateCommandLine& commandLine_;
  std::FILE* out_;
  std::FILE* err_;
  const TInterruptWatcher* interrupts_;
  std::atomic<std::uint64_t> bytes_{0};
  TCRCSourcePool sources_;
};
