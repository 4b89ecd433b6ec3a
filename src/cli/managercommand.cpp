/*
 * Runs the manager's search and check without a window. Run first takes the configuration lock,
 * then loads the configuration and lets the unattended run walk the given paths. During the run a
 * TReportObserver hands each checked SFV to the verify report and ticks the progress line. The
 * configuration is saved back while the lock, a local of Run, is still held. Interruption reaches
 * the run only through the observer's AbortRequested, which polls the watcher. Every failure up to
 * the save returns the usage status; otherwise the status follows the signal or the failure count.
 */
#include "cli/managercommand.h"

#include "cli/interruptwatcher.h"
#include "cli/progressline.h"
#include "cli/verifycommand.h"
#include "cli/verifyreport.h"
#include "config/config.h"
#include "config/configlock.h"
#include "manager/unattendedrun.h"
#include "sfv/crcsourcepool.h"
#include "support/paths.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <exception>
#include <utility>

#include <unistd.h>

namespace {

// The report sees each checked SFV; the progress line ticks while files hash.
class TReportObserver final : public TUnattendedRunObserver {
 public:
  // The report, the progress line and the poll are all held by reference, so they must outlive the
  // observer; Run builds them on its stack before it.
  TReportObserver(TVerifyReport& report, TProgressLine& progress, const TStopPoll& interrupted)
      : report_(report), progress_(progress), interrupted_(interrupted) {}
  TVerifyView* View() override { return &report_; }
  void BeginSFV() override { report_.BeginSFV(); }
  void EndSFV(const std::string& sfvPath, TVerifyResult result) override {
    report_.EndSFV(sfvPath, result);
  }
  // The unattended run asks this to learn whether to stop; the answer comes from the interrupt
  // watcher through the poll.
  bool AbortRequested() const override { return interrupted_(); }
  void Yield() override { progress_.Tick(); }

 private:
  TVerifyReport& report_;
  TProgressLine& progress_;
  const TStopPoll& interrupted_;
};

}  // namespace

TManagerCommand::TManagerCommand(const TVerifyCommandLine& commandLine, std::string configPath,
                                 std::FILE* out, std::FILE* err,
                                 const TInterruptWatcher* interrupts)
    : commandLine_(commandLine),
      configPath_(std::move(configPath)),
      out_(out),
      err_(err),
      interrupts_(interrupts) {}

void TManagerCommand::Problem(const std::string& text) const {
  std::fprintf(err_, "checkwell-verify: %s\n", text.c_str());
  std::fflush(err_);
}

// Without a watcher, a run is never interrupted.
bool TManagerCommand::Interrupted() const {
  return interrupts_ && interrupts_->Interrupted();
}

int TManagerCommand::Run() {
  // Only an explicitly given --config must exist; a missing default path is allowed, since
  // LoadConfig then starts an empty configuration.
  if (commandLine_.ConfigPath && ::access(configPath_.c_str(), F_OK) != 0) {
    Problem(configPath_ + ": no such configuration file");
    return kExitUsage;
  }
  std::unique_ptr<TConfigLock> lock;
  try {
    // A null lock means it stayed held for the whole wait; a throw carries its own message and
    // also ends the run with the usage status.
    lock = TConfigLock::Acquire(configPath_, std::chrono::seconds(commandLine_.WaitSeconds));
  } catch (const std::exception& error) {
    Problem(error.what());
    return kExitUsage;
  }
  if (!lock) {
    Problem(configPath_ +
            ": Checkwell has this configuration open (or another run is using it); "
            "its marks would be overwritten when it closes. Run again once it is closed, "
            "or give --wait SECONDS.");
    return kExitUsage;
  }

  pugi::xml_document config;
  try {
    LoadConfig(config, configPath_);
  } catch (const std::exception& error) {
    Problem(configPath_ + ": not a usable configuration file: " + error.what());
    return kExitUsage;
  }

  TUnattendedRunOptions options;
  // Any mode other than "waiting" searches and checks everything.
  options.Mode = commandLine_.ManagerMode == "waiting" ? TRunMode::CheckWaitingOnly
                                                       : TRunMode::SearchAndCheckAll;
  // Marks name their SFVs by full path, whatever folder the run started in.
  for (const std::string& path : commandLine_.Paths)
    options.Paths.push_back(IncludeTrailingPathDelimiter(AbsoluteFilePath(path)));
  // The day count is subtracted straight from Now().Value to get the cut-off passed as
  // RecheckBefore.
  if (commandLine_.RecheckOlderThanDays)
    options.RecheckBefore = TDateTime(Now().Value - *commandLine_.RecheckOlderThanDays);

  // The progress line draws only when standard error is a terminal; a null stream keeps piped
  // error output free of it.
  TProgressLine progress(::isatty(::fileno(err_)) ? err_ : nullptr, bytes_);
  const std::unique_ptr<TVerifyReport> report = MakeVerifyReport(commandLine_, out_, &progress);
  // The observer keeps a reference to this poll, so it must stay in this frame for the whole run.
  const TStopPoll interrupted = [this] { return Interrupted(); };
  TReportObserver observer(*report, progress, interrupted);
  // The pool adds hashed bytes to bytes_, the counter the progress line shows.
  TCRCSourcePool sources(commandLine_.Jobs, &bytes_);
  TUnattendedRunResult result;
  try {
    result = TUnattendedRun(config, options).Run(observer, sources);
  } catch (const std::exception& error) {
    // Clearing first keeps the error message from landing on a half-drawn progress line.
    progress.Clear();
    Problem(configPath_ + ": " + error.what());
    return kExitUsage;
  }
  progress.Clear();
  report->PrintSummary();

  // What a stopped run found is kept, as the window keeps it when it closes.
  try {
    SaveConfig(config, configPath_);
  } catch (const std::exception& error) {
    Problem(error.what());
    return kExitUsage;
  }
  if (std::fflush(out_) != 0 || std::ferror(out_)) {
    Problem(std::string("cannot write the report to standard output: ") + std::strerror(errno));
    return kExitUsage;
  }
  // With no signal recorded the status is 128 + SIGINT; an abort without an interrupt falls
  // through to the failure count.
  if (result.Aborted && Interrupted())
    return 128 + (interrupts_->Signal() ? interrupts_->Signal() : SIGINT);
  return result.Failed > 0 ? kExitFailed : kExitVerified;
}
