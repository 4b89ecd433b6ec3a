/*
 * Runs checkwell-create. Plan turns the arguments into SFV plans and notes; Run then writes each
 * plan with CreateSFV, reports it, and maps the outcome to an exit status. Folder arguments get
 * their own plan, or one per folder below with --per-folder, or add their files to the single list
 * with --output. File arguments are pooled and planned together by PlanChosenFiles. One byte
 * counter is shared by the hashing pool and the progress line.
 */
#include "cli/createcommand.h"

#include "cli/interruptwatcher.h"
#include "cli/progressline.h"
#include "cli/verifycommand.h"
#include "support/paths.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <new>

#include <sys/stat.h>
#include <unistd.h>

// bytes_ is declared before sources_, so it already exists when the pool is given its address.
TCreateCommand::TCreateCommand(const TCreateCommandLine& commandLine, std::FILE* out,
                               std::FILE* err, const TInterruptWatcher* interrupts)
    : commandLine_(commandLine),
      out_(out),
      err_(err),
      interrupts_(interrupts),
      sources_(commandLine.Jobs, &bytes_) {}

TCreateCommand::~TCreateCommand() = default;

void TCreateCommand::Problem(const std::string& text) const {
  std::fprintf(err_, "checkwell-create: %s\n", text.c_str());
  std::fflush(err_);
}

bool TCreateCommand::Interrupted() const {
  return interrupts_ && interrupts_->Interrupted();
}

bool TCreateCommand::PlanChosenFiles(const std::vector<std::string>& files,
                                     std::vector<TSFVPlan>& plans, TPlanNotes& notes) const {
  if (files.empty()) return true;
  std::string sfvPath;
  if (commandLine_.Output) {
    sfvPath = AbsoluteFilePath(*commandLine_.Output);
    const std::string folder = ExtractFilePath(sfvPath);
    for (const std::string& file : files) {
      // This is a plain string prefix test, so files in sub folders of the list's folder pass as
      // well.
      if (!file.starts_with(folder)) {
        Problem(file + ": lies outside the folder of " + sfvPath);
        return false;
      }
    }
  } else {
    const std::string folder = ExtractFilePath(files.front());
    for (const std::string& file : files) {
      // Without --output the list goes into the first file's folder, so every file must share that
      // exact folder.
      if (ExtractFilePath(file) != folder) {
        Problem("files from several folders go into one list only with --output");
        return false;
      }
    }
    sfvPath = DefaultSFVPathFor(folder);
  }
  plans.push_back(PlanFiles(sfvPath, files, notes));
  return true;
}

bool TCreateCommand::Plan(std::vector<TSFVPlan>& plans, TPlanNotes& notes) const {
  bool good = true;
  std::vector<std::string> files;
  for (const std::string& argument : commandLine_.Paths) {
    const std::string path = AbsoluteFilePath(argument);
    struct stat info {};
    // A failed stat is reported, but the loop goes on, so one run names every argument it cannot
    // read.
    if (::stat(path.c_str(), &info) != 0) {
      Problem(argument + ": " + std::strerror(errno));
      good = false;
    } else if (S_ISDIR(info.st_mode)) {
      const std::string folder = IncludeTrailingPathDelimiter(path);
      if (commandLine_.PerFolder) {
        std::vector<TSFVPlan> each = PlanEachFolder(folder, notes);
        if (each.empty()) Problem(argument + ": holds no file to list");
        for (TSFVPlan& plan : each) plans.push_back(std::move(plan));
      } else if (commandLine_.Output) {
        // Into the one list: its folder decides what is inside.
        const TSFVPlan plan = PlanFolder(folder, commandLine_.Recursive,
                                         AbsoluteFilePath(*commandLine_.Output), notes);
        files.insert(files.end(), plan.Files.begin(), plan.Files.end());
      } else {
        plans.push_back(
            PlanFolder(folder, commandLine_.Recursive, DefaultSFVPathFor(folder), notes));
      }
    } else if (commandLine_.PerFolder) {
      Problem(argument + ": --per-folder takes folders only");
      good = false;
    } else {
      files.push_back(path);
    }
  }
  // Chosen files are planned even after a bad argument, so their problems are reported too; good
  // still decides the result.
  return PlanChosenFiles(files, plans, notes) && good;
}

bool TCreateCommand::Report(const TSFVPlan& plan, const TCreatedSFV& created,
                            TProgressLine& progress) const {
  if (created.Result == TCreateResult::Written) {
    std::fprintf(out_, "Created\t%s\t%d %s\n", plan.SFVPath.c_str(), created.FileCount,
                 created.FileCount == 1 ? "file" : "files");
    return true;
  }
  progress.Clear();
  const std::string reason = NotWrittenReason(plan, created);
  Problem(created.Result == TCreateResult::Exists ? reason + " (--force replaces it)" : reason);
  return false;
}

int TCreateCommand::Run() {
  std::vector<TSFVPlan> plans;
  TPlanNotes notes;
  const bool good = Plan(plans, notes);
  // Notes are printed before the bad-argument exit, so skipped files are named in either case.
  for (const std::string& note : notes) Problem(note);
  if (!good) return kExitUsage;

  // The progress line gets a stream only when standard error is a terminal.
  TProgressLine progress(::isatty(::fileno(err_)) ? err_ : nullptr, bytes_);
  TCreateOptions options;
  options.Overwrite = commandLine_.Force;
  options.Sources = &sources_;
  // Called during hashing: it keeps the progress line moving, and its return tells CreateSFV
  // whether to stop.
  options.Poll = [this, &progress] {
    progress.Tick();
    return Interrupted();
  };
  options.OnFileDone = [&progress](const std::string&) {
    progress.FileDone();
    progress.Tick();
  };

  bool allWritten = true;
  bool aborted = false;
  for (const TSFVPlan& plan : plans) {
    if (Interrupted()) {
      aborted = true;
      break;
    }
    try {
      const TCreatedSFV created = CreateSFV(plan, options);
      if (created.Result == TCreateResult::Aborted) {
        aborted = true;
        break;
      }
      // Report is called first so that an earlier failure does not skip reporting this list.
      allWritten = Report(plan, created, progress) && allWritten;
    } catch (const std::bad_alloc&) {
      progress.Clear();
      Problem(plan.SFVPath + ": not enough memory; not written");
      allWritten = false;
    }
  }
  progress.Clear();
  // Report lines that could not be written end the run with the usage status, ahead of the
  // interrupt and list results.
  if (std::fflush(out_) != 0 || std::ferror(out_)) {
    Problem(std::string("cannot write the report to standard output: ") + std::strerror(errno));
    return kExitUsage;
  }
  // 128 plus the signal, as a shell reports a signal death; with no signal recorded, SIGINT is
  // assumed, giving 130.
  if (aborted) return 128 + (interrupts_ && interrupts_->Signal() ? interrupts_->Signal() : SIGINT);
  return allWritten ? kExitVerified : kExitFailed;
}
