#pragma once

#include "fileops/fileprogress.h"
#include "manager/runmode.h"
#include "sfv/extensionrules.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class TSFVList;

// Sizes as a person reads them: "512 bytes", "1.5 KB", "20.3 MB", "6.02 GB" (1024
// based, three significant digits from KB up).
std::string FormatBytes(std::uint64_t bytes);
// "0:07", "12:34", "1:02:03".
std::string FormatDuration(std::chrono::seconds duration);

// The figures of one long job of the manager (a run, a search, a move, copy or
// zip of sets): bytes done of the total, the set being worked on of how many,
// the speed and the time left; and, once it ended, what it did. The job writes
// them on the window thread; a worker thread may add bytes read through
// BytesRead(). The window reads them at each frame.
class TJobProgress {
 public:
  using TClock = std::chrono::steady_clock;
  using TNow = std::function<TClock::time_point()>;

  struct TFigures {
    std::uint64_t Done = 0;
    std::uint64_t Total = 0;
    int Set = 0;   // 1-based; 0 before the first
    int Sets = 0;  // 0 for a search
    int Found = 0;
    double BytesPerSecond = 0;  // 0 until a second has passed with bytes done
    std::optional<std::chrono::seconds> Left;
  };

  // now: what tells the time (tests step it by hand).
  explicit TJobProgress(TNow now = TClock::now);

  // A job over sets begins: verb names it ("Checking", "Moving", ...). Without a
  // byte total the bar shows no end until SetTotalBytes.
  void Start(std::string verb, int sets, std::optional<std::uint64_t> totalBytes);
  // A search begins: it counts SFV files found, not bytes.
  void StartSearch();
  void SetFound(int found) { found_ = found; }
  // Set number (1-based) begins; its bytes count from what is done now.
  void BeginSet(int number);
  // Bytes done within the current set, or the counter a worker adds to.
  void SetBytesInSet(std::uint64_t bytes);
  std::atomic<std::uint64_t>& BytesRead() { return read_; }
  // The byte total, once counted; a worker thread may give it.
  void SetTotalBytes(std::uint64_t bytes) { total_.store(bytes, std::memory_order_relaxed); }
  // A line of its own that the outcome carries (folders that could not be searched).
  void AddNote(const std::string& note);
  // The job ended; outcome says what it did ("Copied 3 sets to /x/").
  void Finish(const std::string& outcome);

  bool Running() const { return running_; }
  bool Searching() const { return running_ && searching_; }
  TFigures Figures() const;
  // "2.10 GB of 6.02 GB · set 3 of 18 · 85.2 MB/s · 0:45 left", or for a search
  // "Searching: 120 SFV files found".
  std::string Text() const;
  // "Checked 3 of 18 sets (2.10 GB) in 0:45", or for a search "Found 120 SFV
  // files in 0:02", from the figures so far.
  std::string Summary(const std::string& pastVerb) const;
  // What the job did, with its notes; empty until it finished.
  std::string Outcome() const;
  // Time since the start.
  std::chrono::seconds Elapsed() const;

 private:
  TNow now_;
  TClock::time_point start_{};
  std::string verb_;
  bool running_ = false;
  bool searching_ = false;
  int sets_ = 0;
  int set_ = 0;
  int found_ = 0;
  static constexpr std::uint64_t kTotalUnknown = ~std::uint64_t{0};
  std::atomic<std::uint64_t> total_{0};
  std::uint64_t setBase_ = 0;
  std::uint64_t inSet_ = 0;
  std::atomic<std::uint64_t> read_{0};
  std::string outcome_;
  std::string notes_;
};

// The bytes of the files a set's fileDetails text lists that are on disk; those
// with an extension action only when withIgnored (a check leaves them alone).
std::uint64_t SetBytes(const std::string& fileDetails, bool withIgnored);

// What a run of that mode will verify: the picked rows, counted at once, and
// their bytes, counted on a thread of its own. A stat of every listed file before
// the first set would hold a run over thousands of small sets up for longer than
// verifying the first hundreds of them takes. Destroying the count stops it.
class TRunTotals {
 public:
  TRunTotals(const TSFVList& list, TRunMode mode);
  ~TRunTotals();
  TRunTotals(const TRunTotals&) = delete;
  TRunTotals& operator=(const TRunTotals&) = delete;

  int Sets() const { return static_cast<int>(sets_.size()); }
  // Counts the bytes of the picked sets into job (started with Sets() sets); the
  // job gets its total when the count is done.
  void CountBytesInto(TJobProgress& job);
  // Waits for the count.
  void Wait();

 private:
  // A picked row as the count needs it, copied: the rows change while it runs.
  struct TSet {
    std::string FileDetails;
    std::string SFVPath;  // read when the row holds no fileDetails text yet
  };
  std::vector<TSet> sets_;
  TExtensionRules rules_;
  std::jthread counter_;
};

// Routes the progress of the copies and moves of a set command into the job:
// their bytes count in the current set, and a stop asked for ends the transfer.
// Other operations (deletes, renames) count items and are not shown.
class TJobFileProgressFactory final : public TFileOperationProgressFactory {
 public:
  // pollStop lets the window catch up (its pacer) and says whether a stop was asked.
  TJobFileProgressFactory(TJobProgress& job, std::function<bool()> pollStop);
  std::unique_ptr<TFileOperationProgress> Create(const std::string& title, QObject* owner) override;

 private:
  TJobProgress& job_;
  std::function<bool()> pollStop_;
};
