/*
 * Verifies the SFV files found under the command-line arguments one after another, or hands a
 * --manager run to TManagerCommand. Run loads the configuration, collects the SFVs, then calls
 * VerifyOne for each between the report's BeginSFV and EndSFV. VerifyOne takes the SFV's text from
 * the read-ahead and passes it to VerifySFV, along with a CRC source the pool picks for the SFV's
 * full path. The pool and the progress line share the byte counter bytes_. The interrupt watcher
 * is polled both between SFVs and, through OnQueryAbort, inside a verification.
 */
#include "cli/verifycommand.h"

#include "cli/consolereport.h"
#include "cli/interruptwatcher.h"
#include "cli/managercommand.h"
#include "cli/progressline.h"
#include "config/config.h"
#include "sfv/sfvformat.h"
#include "sfv/verify.h"
#include "sfv/verifyahead.h"
#include "support/paths.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <utility>

#include <unistd.h>

// sources_ is declared after bytes_, so the counter it is handed already exists when the pool is
// built.
TVerifyCommand::TVerifyCommand(const TVerifyCommandLine& commandLine,
                               const std::string& programPath, std::FILE* out, std::FILE* err,
                               const TInterruptWatcher* interrupts)
    : commandLine_(commandLine),
      programPath_(programPath),
      out_(out),
      err_(err),
      interrupts_(interrupts),
      sources_(commandLine.Jobs, &bytes_) {}

TVerifyCommand::~TVerifyCommand() = default;

void TVerifyCommand::Problem(const std::string& text) const {
  std::fprintf(err_, "checkwell-verify: %s\n", text.c_str());
  std::fflush(err_);
}

std::string TVerifyCommand::ConfigPath() const {
  // By default the configuration is that of the Checkwell beside this program, so
  // both programs ignore the same files and share the marks.
  return commandLine_.ConfigPath ? *commandLine_.ConfigPath
                                 : ConfigFilePath(ExtractFilePath(programPath_) + "checkwell");
}

bool TVerifyCommand::LoadRules() {
  const std::string path = ConfigPath();
  // As in the manager run, only a given --config must exist; LoadConfig makes a missing default
  // path an empty configuration.
  if (commandLine_.ConfigPath && ::access(path.c_str(), F_OK) != 0) {
    Problem(path + ": no such configuration file");
    return false;
  }
  try {
    LoadConfig(config_, path);
    return true;
  } catch (const std::exception& error) {
    Problem(path + ": not a usable configuration file: " + error.what());
    return false;
  }
}

// badArgument is only ever raised here, and only for an SFV named on the command line that could
// not be read; a failure of an SFV found in a folder just counts as failed.
TVerifyResult TVerifyCommand::VerifyOne(const TSFVFile& sfv, std::size_t index, TVerifyAhead& ahead,
                                        TVerifyOptions& options, const TVerifyReport& report,
                                        TProgressLine& progress, bool& badArgument) {
  try {
    std::string text, problem;
    if (!ahead.Load(index, sfv.Path, text, problem)) {
      progress.Clear();
      Problem(sfv.Path + ": " + problem);
      badArgument = badArgument || sfv.Named;
      return vrFailed;
    }
    std::string fileDetails;
    bool mine = false;
    const std::string fullPath = AbsoluteFilePath(sfv.Path);
    // options is shared over the whole run, so the source is set afresh for each SFV.
    options.CRCSource = &sources_.SourceFor(fullPath);
    // Checked before the text is moved into VerifySFV, which leaves text unusable afterwards.
    const bool nulInside = HoldsNULBeforeEnd(text);
    const TVerifyResult result =
        VerifySFV(std::move(text), ExtractFilePath(fullPath), ExtractFileName(fullPath), config_,
                  fileDetails, mine, options);
    // A verification that produced no row gets a note on why: a NUL byte is named first, then a
    // failed parse, else an empty list; an aborted one gets no note.
    if (report.RowCount() == 0 && result != vrAborted) {
      progress.Clear();
      Problem(sfv.Path + (nulInside            ? ": holds a NUL byte before its end"
                          : result == vrFailed ? ": could not be parsed"
                                               : ": lists no files"));
    }
    return result;
  } catch (const std::bad_alloc&) {
    // The SFV's memory is free again here, so the run goes on with the next one.
    progress.Clear();
    Problem(sfv.Path + ": " + kNoMemoryProblem);
    return vrFailed;
  } catch (const std::exception& error) {
    // Any other error fails only this SFV, and the loop in Run goes on with the next one.
    progress.Clear();
    Problem(sfv.Path + ": " + error.what());
    return vrFailed;
  }
}

int TVerifyCommand::Run() {
  // A manager run uses the same configuration path but none of this object's loaded rules.
  if (commandLine_.Manager)
    return TManagerCommand(commandLine_, ConfigPath(), out_, err_, interrupts_).Run();
  if (!LoadRules()) return kExitUsage;
  std::vector<std::string> problems;
  const std::vector<TSFVFile> sfvFiles = CollectSFVFiles(commandLine_.Paths, problems);
  // Problems found while collecting count as bad arguments, but the SFVs that were found are still
  // verified.
  bool badArgument = !problems.empty();
  for (const std::string& problem : problems) Problem(problem);

  TProgressLine progress(::isatty(::fileno(err_)) ? err_ : nullptr, bytes_);
  const std::unique_ptr<TVerifyReport> reportOwner =
      MakeVerifyReport(commandLine_, out_, &progress);
  TVerifyReport& report = *reportOwner;
  TVerifyOptions options;
  options.View = &report;
  options.Yield = [&progress] { progress.Tick(); };
  // Lets a verification stop in the middle of an SFV, not only between SFVs.
  options.OnQueryAbort = [this] { return Interrupted(); };
  options.ReturnFileDetails = false;
  // Read once for the run, by the reading ahead and every verification alike.
  const TExtensionRules rules(config_);
  options.Rules = &rules;
  // The read-ahead gets each SFV's full path by index, so it can load later SFVs while earlier
  // ones are verified.
  TVerifyAhead ahead(sources_, rules, sfvFiles.size(), [&sfvFiles](std::size_t index) {
    return AbsoluteFilePath(sfvFiles[index].Path);
  });
  bool anyFailed = false;
  bool aborted = false;
  for (std::size_t index = 0; index < sfvFiles.size(); ++index) {
    const TSFVFile& sfv = sfvFiles[index];
    // Checked before BeginSFV, so no SFV is started once an interrupt has come.
    if (Interrupted()) {
      aborted = true;
      break;
    }
    report.BeginSFV();
    const TVerifyResult result =
        VerifyOne(sfv, index, ahead, options, report, progress, badArgument);
    report.EndSFV(sfv.Path, result);
    anyFailed = anyFailed || result == vrFailed;
    // An aborted verification ends the loop; the summary is still printed for what was checked.
    if (result == vrAborted) {
      aborted = true;
      break;
    }
  }
  report.PrintSummary();
  for (const std::string& path : commandLine_.Paths) NoteEmptyFolder(path, sfvFiles);

  // A report lost on a full disk must not pass for a verified set.
  if (std::fflush(out_) != 0 || std::ferror(out_)) {
    Problem(std::string("cannot write the report to standard output: ") + std::strerror(errno));
    return kExitUsage;
  }
  // An abort outranks a bad argument, which outranks a failure: an interrupt after a failed SFV
  // still returns 128 + signal, or 128 + SIGINT without a recorded signal.
  if (aborted) return 128 + (interrupts_ && interrupts_->Signal() ? interrupts_->Signal() : SIGINT);
  if (badArgument) return kExitUsage;
  return anyFailed ? kExitFailed : kExitVerified;
}

void TVerifyCommand::NoteEmptyFolder(const std::string& path,
                                     const std::vector<TSFVFile>& sfvFiles) const {
  if (!DirectoryExists(path)) return;
  // The trailing delimiter keeps "/a/b" from matching an SFV in "/a/bc".
  const std::string folder = IncludeTrailingPathDelimiter(path);
  const bool any = std::any_of(sfvFiles.begin(), sfvFiles.end(), [&folder](const TSFVFile& sfv) {
    // A plain prefix test, so an SFV in any subfolder also counts for the argument.
    return sfv.Path.starts_with(folder);
  });
  if (!any) Problem(path + ": holds no SFV file");
}

bool TVerifyCommand::Interrupted() const {
  return interrupts_ && interrupts_->Interrupted();
}
