#include "manager/jobprogress.h"

#include "manager/checkrun.h"
#include "manager/sfvlist.h"
#include "sfv/sfventries.h"
#include "sfv/sfvfiles.h"
#include "sfv/sfvformat.h"
#include "support/paths.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <exception>
#include <stop_token>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kSeparator = " \u00b7 ";
// The niceness of the thread that counts a run's bytes.
constexpr int kCounterNice = 10;
// Speeds and times left are guesses until the job has run this long.
constexpr std::chrono::seconds kSettling{1};

std::string Plural(int count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

std::string FormatBytes(std::uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  static const char* const kUnits[] = {"KB", "MB", "GB", "TB", "PB"};
  double value = static_cast<double>(bytes) / 1024;
  std::size_t unit = 0;
  while (value >= 1000 && unit + 1 < std::size(kUnits)) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text,
                value < 10    ? "%.2f %s"
                : value < 100 ? "%.1f %s"
                              : "%.0f %s",
                value, kUnits[unit]);
  return text;
}

std::string FormatDuration(std::chrono::seconds duration) {
  const long long total = std::max<long long>(0, duration.count());
  char text[32];
  if (total >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60,
                  total % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", total / 60, total % 60);
  }
  return text;
}

TJobProgress::TJobProgress(TNow now) : now_(std::move(now)) {}

void TJobProgress::Start(std::string verb, int sets, std::optional<std::uint64_t> totalBytes) {
  verb_ = std::move(verb);
  // The notes of the search a check follows stay with the run.
  if (!searching_) notes_.clear();
  running_ = true;
  searching_ = false;
  sets_ = sets;
  set_ = 0;
  total_ = totalBytes.value_or(kTotalUnknown);
  setBase_ = 0;
  inSet_ = 0;
  read_ = 0;
  outcome_.clear();
  start_ = now_();
}

void TJobProgress::StartSearch() {
  Start("Searching", 0, 0);
  searching_ = true;
  found_ = 0;
  notes_.clear();
}

void TJobProgress::BeginSet(int number) {
  setBase_ += inSet_;
  inSet_ = 0;
  set_ = number;
}

void TJobProgress::SetBytesInSet(std::uint64_t bytes) {
  inSet_ = bytes;
}

void TJobProgress::AddNote(const std::string& note) {
  notes_ += (notes_.empty() ? "" : kSeparator) + note;
}

void TJobProgress::Finish(const std::string& outcome) {
  running_ = false;
  searching_ = false;
  outcome_ = outcome;
}

std::chrono::seconds TJobProgress::Elapsed() const {
  return std::chrono::duration_cast<std::chrono::seconds>(now_() - start_);
}

TJobProgress::TFigures TJobProgress::Figures() const {
  TFigures figures;
  figures.Done = setBase_ + inSet_ + read_.load(std::memory_order_relaxed);
  const std::uint64_t total = total_.load(std::memory_order_relaxed);
  // Bytes read ahead, or files that grew, never take the bar past its end. A total
  // not counted yet stays 0: no end is known.
  figures.Total = total == kTotalUnknown ? 0 : std::max(total, figures.Done);
  figures.Set = set_;
  figures.Sets = sets_;
  figures.Found = found_;
  const double seconds = std::chrono::duration<double>(now_() - start_).count();
  if (seconds >= static_cast<double>(kSettling.count()) && figures.Done > 0) {
    figures.BytesPerSecond = static_cast<double>(figures.Done) / seconds;
    if (figures.Total > 0)
      figures.Left = std::chrono::seconds(static_cast<long long>(
          std::ceil(static_cast<double>(figures.Total - figures.Done) / figures.BytesPerSecond)));
  }
  return figures;
}

std::string TJobProgress::Text() const {
  const TFigures figures = Figures();
  if (searching_) return verb_ + ": " + Plural(figures.Found, "SFV file", "SFV files") + " found";
  std::string text = FormatBytes(figures.Done);
  if (total_.load(std::memory_order_relaxed) != kTotalUnknown)
    text += " of " + FormatBytes(figures.Total);
  if (figures.Sets > 0)
    text += kSeparator + std::string("set ") + std::to_string(std::max(1, figures.Set)) + " of " +
            std::to_string(figures.Sets);
  if (figures.BytesPerSecond > 0)
    text += kSeparator +
            FormatBytes(static_cast<std::uint64_t>(std::llround(figures.BytesPerSecond))) + "/s";
  if (figures.Left) text += kSeparator + FormatDuration(*figures.Left) + " left";
  return text;
}

std::string TJobProgress::Summary(const std::string& pastVerb) const {
  const TFigures figures = Figures();
  const std::string took = " in " + FormatDuration(Elapsed());
  if (searching_) return pastVerb + " " + Plural(figures.Found, "SFV file", "SFV files") + took;
  return pastVerb + " " + std::to_string(figures.Set) + " of " +
         Plural(figures.Sets, "set", "sets") + " (" + FormatBytes(figures.Done) + ")" + took;
}

std::string TJobProgress::Outcome() const {
  if (running_) return {};
  if (outcome_.empty()) return notes_;
  return notes_.empty() ? outcome_ : outcome_ + kSeparator + notes_;
}

namespace {

std::uint64_t RegularFileBytes(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
    return static_cast<std::uint64_t>(info.st_size);
  return 0;
}

// Ends a count inside a long SFV: the run that stopped it waits for it.
struct TCountStopped {};

// SetBytes(fileDetails, false) of the text the SFV would parse to.
std::uint64_t SFVBytes(const std::string& sfvPath, const TExtensionRules& rules,
                       const std::stop_token& stop) {
  std::string text, problem;
  if (!LoadSFVText(sfvPath, text, problem)) return 0;
  std::uint64_t bytes = 0;
  bool mine = false;
  try {
    ReadSFV(text, ExtractFilePath(sfvPath), rules, mine, [&](const TSFVLine& line) {
      if (stop.stop_requested()) throw TCountStopped();
      if (line.Readable && line.ActionText.empty())
        bytes += RegularFileBytes(std::string(line.Name));
    });
  } catch (const TCountStopped&) {
    return 0;
  } catch (const std::exception&) {
    return 0;  // weighs nothing, as a row whose text is no XML; its check says why
  }
  return bytes;
}

}  // namespace

std::uint64_t SetBytes(const std::string& fileDetails, bool withIgnored) {
  std::vector<TSFVEntry> entries;
  try {
    entries = ReadFileDetails(fileDetails);
  } catch (const std::exception&) {
    return 0;  // a row whose details are no XML weighs nothing; its check says why
  }
  std::uint64_t bytes = 0;
  for (const TSFVEntry& entry : entries) {
    if (!entry.Readable || (!withIgnored && entry.Action != TEntryAction::None)) continue;
    bytes += RegularFileBytes(entry.Name);
  }
  return bytes;
}

TRunTotals::TRunTotals(const TSFVList& list, TRunMode mode) : rules_(list.Config()) {
  for (int row = 0; row < list.RowCount(); ++row) {
    if (!IsRowPicked(mode, list, row)) continue;
    TSet set{list.FileDetails(row), {}};
    if (set.FileDetails.empty()) set.SFVPath = list.FullPath(row);
    sets_.push_back(std::move(set));
  }
}

TRunTotals::~TRunTotals() = default;

void TRunTotals::CountBytesInto(TJobProgress& job) {
  counter_ = std::jthread([this, &job](const std::stop_token& stop) {
    // A figure for the display: it never takes a core from the hashing threads.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kCounterNice);
    std::uint64_t bytes = 0;
    for (const TSet& set : sets_) {
      if (stop.stop_requested()) return;
      bytes += set.SFVPath.empty() ? SetBytes(set.FileDetails, false)
                                   : SFVBytes(set.SFVPath, rules_, stop);
    }
    job.SetTotalBytes(bytes);
  });
}

void TRunTotals::Wait() {
  if (counter_.joinable()) counter_.join();
}

namespace {

class TJobFileProgress final : public TFileOperationProgress {
 public:
  TJobFileProgress(TJobProgress* job, const std::function<bool()>& pollStop)
      : job_(job), pollStop_(pollStop) {}
  bool Update(const std::string&, std::uint64_t done, std::uint64_t) override {
    if (job_ != nullptr) job_->SetBytesInSet(done);
    return !(pollStop_ && pollStop_());
  }

 private:
  TJobProgress* job_;
  std::function<bool()> pollStop_;
};

}  // namespace

TJobFileProgressFactory::TJobFileProgressFactory(TJobProgress& job, std::function<bool()> pollStop)
    : job_(job), pollStop_(std::move(pollStop)) {}

std::unique_ptr<TFileOperationProgress> TJobFileProgressFactory::Create(const std::string& title,
                                                                        QObject*) {
  // Only transfers count bytes; a delete in the middle of a set must run to its
  // end, so that no set is left half in the trash: it only lets the window catch up.
  if (title == "Copying files" || title == "Moving files")
    return std::make_unique<TJobFileProgress>(&job_, pollStop_);
  return std::make_unique<TJobFileProgress>(nullptr, [poll = pollStop_] {
    if (poll) poll();
    return false;
  });
}
