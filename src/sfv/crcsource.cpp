#include "sfv/crcsource.h"

#include "support/diskinfo.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <unordered_map>

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

constexpr auto kPollInterval = 10ms;
constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
constexpr std::size_t kJobsPerTake = 4;

void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// How to wait. For a file the caller needs now, a short spin and short naps; for
// work done ahead, naps long enough that the workers build up a lead in the
// meantime, so the caller wakes rarely and never takes a core from them.
struct TWaitStyle {
  int spins;
  std::chrono::microseconds firstNap;
};
constexpr TWaitStyle kWaitForNeeded{256, 20us};
constexpr TWaitStyle kWaitForAhead{0, 200us};

// Waits until ready() says so, at no cost to the thread that makes it true: no
// wake-up call is needed, because the waiter naps in steps growing up to a
// millisecond. With thousands of small files a wake-up per file would cost the
// workers more than the hashing. poll is called at least every kPollInterval;
// returns false when it asked to stop.
template <typename TReady>
bool AwaitReady(const TReady& ready, const TStopPoll& poll, TWaitStyle style) {
  for (int spin = 0; spin < style.spins; ++spin) {
    if (ready()) return true;
    CpuRelax();
  }
  std::chrono::microseconds delay = style.firstNap;
  TClock::time_point lastPoll = TClock::now();
  while (!ready()) {
    std::this_thread::sleep_for(delay);
    delay = std::min<std::chrono::microseconds>(delay * 2, 1ms);
    if (poll && TClock::now() - lastPoll >= kPollInterval) {
      if (poll()) return false;
      lastPoll = TClock::now();
    }
  }
  return true;
}

}  // namespace

class TParallelCRCSource::TImpl {
 public:
  TImpl(int jobs, std::atomic<std::uint64_t>* bytes, std::int64_t hashAheadLimit)
      : hashAheadLimit_(hashAheadLimit) {
    const int count = std::max(jobs, 1);
    workerCount_ = static_cast<std::size_t>(count);
    workers_.reserve(workerCount_);
    for (int i = 0; i < count; ++i) {
      try {
        workers_.emplace_back([this, bytes] { Run(bytes); });
      } catch (const std::system_error&) {
        // No room for another thread: those started do the work.
        if (workers_.empty()) throw std::bad_alloc();
        break;
      }
    }
  }

  ~TImpl() {
    {
      const std::lock_guard lock(mutex_);
      quit_ = true;
      if (announced_) announced_->cancel.Cancel();
      if (urgent_) urgent_->cancel.Cancel();
    }
    wake_.notify_all();
    for (auto& worker : workers_) worker.join();
  }

  void Announce(std::shared_ptr<const TPackedStrings> names) {
    // Lists announced ahead keep their work; one given up on after a stop does not.
    if (!aheadIndex_.empty() && announced_ && !announced_->cancel.Cancelled()) {
      nextFind_ = 0;
      handedOut_.clear();
      return;
    }
    Replace(std::move(names), false);
  }

  void AnnounceAhead(std::shared_ptr<const TPackedStrings> names) {
    Replace(std::move(names), true);
  }

  TLookupStatus Find(std::string_view name, TFoundFile& found, const TStopPoll& poll) {
    std::size_t index = kNone;
    // A batch given up on (after a stop) answers nothing more.
    if (announced_ && !announced_->cancel.Cancelled()) {
      if (!aheadIndex_.empty()) {
        if (const auto ahead = aheadIndex_.find(name); ahead != aheadIndex_.end())
          index = ahead->second;
      } else if (nextFind_ < announced_->jobs.size() && announced_->Name(nextFind_) == name) {
        index = nextFind_++;
      }
    }
    if (index != kNone) {
      TJob& job = announced_->jobs[index];
      if (!AwaitReady([&job] { return job.stage.load(std::memory_order_acquire) >= 1; }, poll,
                      AheadWaitStyle(index))) {
        announced_->cancel.Cancel();
        return TLookupStatus::Aborted;
      }
      ThrowIfOutOfMemory();
      if (job.opened) {
        found.Path.assign(name);
        found.Size = job.knownSize;
        found.ModifiedTime = job.modifiedTime;
        found.Regular = job.regular;
        handedOut_.push_back(index);
        return TLookupStatus::Found;
      }
    }
    // Not opened ahead (missing under that exact name, or not readable): ask the
    // file system the slow way, which also tries other letter cases.
    if (!lookup_.Find(std::string(name), found)) return TLookupStatus::NotFound;
    handedOut_.push_back(kNone);
    return TLookupStatus::Found;
  }

  TCRCStatus Compute(const TCRCRequest& request, std::uint32_t& crc, const TStopPoll& poll) {
    std::size_t index = kNone;
    if (!handedOut_.empty()) {
      index = handedOut_.front();
      handedOut_.pop_front();
    }
    std::shared_ptr<TBatch> batch = announced_;
    TWaitStyle style = AheadWaitStyle(index);
    if (index == kNone || !batch || batch->cancel.Cancelled() ||
        batch->Name(index) != request.Path || !HashedAhead(*batch, batch->jobs[index])) {
      style = kWaitForNeeded;
      auto names = std::make_shared<TPackedStrings>();
      names->Add(request.Path);
      batch = std::make_shared<TBatch>(std::move(names), false);
      batch->jobs[0].knownSize = request.KnownSize;
      urgentWaiting_ = true;
      Publish(urgent_, batch);
      index = 0;
    }
    TJob& job = batch->jobs[index];
    const bool ready =
        AwaitReady([&job] { return job.stage.load(std::memory_order_acquire) >= 2; }, poll, style);
    urgentWaiting_ = false;
    ThrowIfOutOfMemory();
    if (!ready) {
      batch->cancel.Cancel();
      if (announced_) announced_->cancel.Cancel();
      return TCRCStatus::Aborted;
    }
    crc = job.crc;
    return job.status;
  }

 private:
  // Kept small: a batch may hold millions.
  struct TJob {
    std::int64_t knownSize = -1;  // hashes; for probes, the size found
    std::time_t modifiedTime = 0;
    std::uint32_t crc = 0;
    TCRCStatus status = TCRCStatus::Failed;
    bool opened = false;
    bool regular = false;
    std::atomic<std::uint8_t> stage{0};  // 1: examined, 2: hashed; the fields above are final then
  };
  // Workers take jobs by counting `taken` up, without a lock.
  struct TBatch {
    TBatch(std::shared_ptr<const TPackedStrings> fileNames, bool probes)
        : names(std::move(fileNames)), jobs(names->Size()), probe(probes) {}
    bool HasWork() const { return !cancel.Cancelled() && taken < jobs.size(); }
    std::string_view Name(std::size_t index) const { return (*names)[index]; }
    const std::shared_ptr<const TPackedStrings> names;  // as listed (probes) or as found
    std::vector<TJob> jobs;                             // one per name
    const bool probe;  // open and examine each file before hashing it
    std::atomic<std::size_t> taken{0};
    TCancelToken cancel;
  };

  // Known once the job is examined (stage 1): a probe of a larger file leaves the hash
  // to the caller's request.
  bool HashedAhead(const TBatch& batch, const TJob& job) const {
    return !batch.probe || !job.regular || job.knownSize <= hashAheadLimit_;
  }

  // How to wait for an announced job. The first ones of a batch have had no time
  // to get ahead: a short SFV would otherwise nap for each set it checks.
  TWaitStyle AheadWaitStyle(std::size_t index) const {
    return index < workerCount_ ? kWaitForNeeded : kWaitForAhead;
  }

  // A worker that ran out of memory could not answer; the caller hears of it.
  void ThrowIfOutOfMemory() {
    if (outOfMemory_.exchange(false)) throw std::bad_alloc();
  }

  // The announced batch gives way to one of names (none: to no batch), which
  // answers by name when it is announced ahead, else in order.
  void Replace(std::shared_ptr<const TPackedStrings> names, bool ahead) {
    nextFind_ = 0;
    handedOut_.clear();
    aheadIndex_.clear();  // before its batch goes: it points into its names
    std::shared_ptr<TBatch> batch;
    if (names && !names->Empty()) batch = std::make_shared<TBatch>(std::move(names), true);
    if (batch && ahead) {
      aheadIndex_.reserve(batch->jobs.size());
      for (std::size_t i = 0; i < batch->jobs.size(); ++i)
        aheadIndex_.try_emplace(batch->Name(i), i);
    }
    Publish(announced_, std::move(batch));
  }

  void Publish(std::shared_ptr<TBatch>& slot, std::shared_ptr<TBatch> batch) {
    // Idle workers wait for work only: an announcement's end gives them none, and
    // those still busy see the cancel flag. A batch of one file needs one worker.
    const std::size_t jobs = batch ? batch->jobs.size() : 0;
    {
      const std::lock_guard lock(mutex_);
      if (slot) slot->cancel.Cancel();
      slot = std::move(batch);
    }
    if (jobs == 1) {
      wake_.notify_one();
    } else if (jobs > 1) {
      wake_.notify_all();
    }
  }

  // The jobs one worker has taken from a batch and not done yet.
  class TJobCursor {
   public:
    TJobCursor(TBatch& batch, std::size_t perTake) : batch_(batch), perTake_(perTake) {}

    // The job this worker does next, taking more from the batch when it has none
    // left; false when the batch has none either.
    bool Peek(std::size_t& index) {
      if (next_ == end_) {
        const std::size_t first = batch_.taken.fetch_add(perTake_);
        next_ = std::min(first, batch_.jobs.size());
        end_ = std::min(first + perTake_, batch_.jobs.size());
        if (next_ == end_) return false;
      }
      index = next_;
      return true;
    }
    bool Take(std::size_t& index) {
      if (!Peek(index)) return false;
      ++next_;
      return true;
    }
    // Nothing taken is left undone: the worker may turn to other work.
    bool Done() const { return next_ == end_; }

   private:
    TBatch& batch_;
    const std::size_t perTake_;
    std::size_t next_ = 0;
    std::size_t end_ = 0;
  };

  // A worker's next file, opened while the current one ends so that the disk reads
  // its start meanwhile.
  struct TOpenedAhead {
    std::size_t index = kNone;
    TFileDescriptor file;
  };

  void Run(std::atomic<std::uint64_t>* bytes) {
    // Every descriptor a worker uses is opened and closed by the worker itself.
    // A table of its own spares the threads the lock on a shared one, which
    // thousands of small files a second would otherwise contend for.
    ::unshare(CLONE_FILES);
    TFileCRCReader reader;
    reader.SetBuildPagesAhead(workerCount_ < static_cast<std::size_t>(UsableProcessorCount()));
    TFolderOpener opener;
    std::string path;
    TOpenedAhead openedAhead;
    reader.SetByteCounter(bytes);
    for (;;) {
      std::shared_ptr<TBatch> batch;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] {
          return quit_ || (urgent_ && urgent_->HasWork()) || (announced_ && announced_->HasWork());
        });
        if (quit_) return;
        // A file the caller waits for goes before work done ahead.
        batch = urgent_ && urgent_->HasWork() ? urgent_ : announced_;
      }
      const bool ahead = batch != urgent_;
      TJobCursor cursor(*batch, JobsPerTake(batch->jobs.size()));
      if (batch->probe) {
        reader.SetOnLastWindow([&] { OpenAhead(*batch, cursor, opener, openedAhead); });
      }
      std::size_t index = 0;
      while (!batch->cancel.Cancelled() && cursor.Take(index)) {
        try {
          TFileDescriptor file;
          if (openedAhead.index == index) file = std::move(openedAhead.file);
          openedAhead.index = kNone;
          Work(*batch, index, std::move(file), reader, opener, path, hashAheadLimit_);
        } catch (const std::bad_alloc&) {
          outOfMemory_ = true;
          batch->jobs[index].stage.store(2, std::memory_order_release);
        }
        if (ahead && cursor.Done() && urgentWaiting_.load()) break;
      }
      reader.SetOnLastWindow(nullptr);
      openedAhead = TOpenedAhead();
    }
  }

  // Called while the last window of a file is hashed: the next file this worker
  // hashes is opened now and its start asked of the disk, which would otherwise
  // idle until the hash is done. On files in the page cache this costs nothing, as
  // the file is opened once either way.
  static void OpenAhead(TBatch& batch, TJobCursor& cursor, TFolderOpener& opener,
                        TOpenedAhead& openedAhead) {
    std::size_t index = 0;
    if (batch.cancel.Cancelled() || openedAhead.index != kNone || !cursor.Peek(index)) return;
    openedAhead.index = index;
    openedAhead.file = opener.Open(std::string(batch.Name(index)));
    if (openedAhead.file.Valid()) TFileCRCReader::RequestStart(openedAhead.file.Get());
  }

  // Long batches are taken a few neighbouring jobs at a time: workers writing to
  // jobs that share a cache line slow each other down with every small file. Short
  // batches go one at a time, or a worker left with the last few large files
  // would hash them alone while the others wait.
  std::size_t JobsPerTake(std::size_t batchSize) const {
    return std::clamp<std::size_t>(batchSize / (workerCount_ * 64), 1, kJobsPerTake);
  }

  // file: the job's file when it was opened ahead; path: the worker's buffer for
  // the file's name.
  static void Work(TBatch& batch, std::size_t index, TFileDescriptor file, TFileCRCReader& reader,
                   TFolderOpener& opener, std::string& path, std::int64_t hashAheadLimit) {
    TJob& job = batch.jobs[index];
    const TCancelToken& cancel = batch.cancel;
    path.assign(batch.Name(index));
    std::uint32_t crc = 0;
    if (!batch.probe) {
      job.status = reader.Compute(path, crc, &cancel, job.knownSize);
    } else {
      if (!file.Valid()) file = opener.Open(path);
      // One open serves both passes: what the presence pass reports and what the
      // checksum pass reads are the same file.
      struct stat info {};
      if (file.Valid() && ::fstat(file.Get(), &info) == 0) {
        job.opened = true;
        job.knownSize = static_cast<std::int64_t>(info.st_size);
        job.modifiedTime = info.st_mtim.tv_sec;
        job.regular = S_ISREG(info.st_mode);
      }
      job.stage.store(1, std::memory_order_release);
      if (job.opened && job.regular && job.knownSize <= hashAheadLimit) {
        job.status =
            reader.ComputeOpen(file.Get(), static_cast<std::uint64_t>(job.knownSize), crc, &cancel);
      }
    }
    job.crc = crc;
    job.stage.store(2, std::memory_order_release);
  }

  // The caller's side; only the caller's thread uses these.
  TFileLookup lookup_;
  std::size_t nextFind_ = 0;
  std::deque<std::size_t> handedOut_;  // announced job of each file found, in order
  // The job of each name announced ahead (the first, if listed twice); empty when
  // no lists are.
  std::unordered_map<std::string_view, std::size_t> aheadIndex_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::shared_ptr<TBatch> announced_;  // replaced only by the caller, under the mutex
  std::shared_ptr<TBatch> urgent_;
  std::atomic<bool> urgentWaiting_{false};
  std::atomic<bool> outOfMemory_{false};
  bool quit_ = false;
  std::size_t workerCount_ = 0;  // set before the first thread starts
  const std::int64_t hashAheadLimit_;
  std::vector<std::thread> workers_;  // last: the threads use everything above
};

TParallelCRCSource::TParallelCRCSource(int jobs, std::atomic<std::uint64_t>* bytes,
                                       std::int64_t hashAheadLimit)
    : impl_(std::make_unique<TImpl>(jobs, bytes, hashAheadLimit)) {}

TParallelCRCSource::~TParallelCRCSource() = default;

void TParallelCRCSource::Announce(std::shared_ptr<const TPackedStrings> names) {
  impl_->Announce(std::move(names));
}

void TParallelCRCSource::AnnounceAhead(std::shared_ptr<const TPackedStrings> names) {
  impl_->AnnounceAhead(std::move(names));
}

TLookupStatus TParallelCRCSource::Find(std::string_view name, TFoundFile& found,
                                       const TStopPoll& poll) {
  return impl_->Find(name, found, poll);
}

TCRCStatus TParallelCRCSource::Compute(const TCRCRequest& request, std::uint32_t& crc,
                                       const TStopPoll& poll) {
  return impl_->Compute(request, crc, poll);
}

class TBackgroundCRCSource::TImpl {
 public:
  TFileLookup lookup;
  std::unique_ptr<TParallelCRCSource> worker;  // started by the first hash
};

TBackgroundCRCSource::TBackgroundCRCSource() : impl_(std::make_unique<TImpl>()) {}

TBackgroundCRCSource::~TBackgroundCRCSource() = default;

TLookupStatus TBackgroundCRCSource::Find(std::string_view name, TFoundFile& found,
                                         const TStopPoll&) {
  return impl_->lookup.Find(std::string(name), found) ? TLookupStatus::Found
                                                      : TLookupStatus::NotFound;
}

TCRCStatus TBackgroundCRCSource::Compute(const TCRCRequest& request, std::uint32_t& crc,
                                         const TStopPoll& poll) {
  if (!impl_->worker) impl_->worker = std::make_unique<TParallelCRCSource>(1);
  // Nothing announced: the worker hashes only the file asked for.
  return impl_->worker->Compute(request, crc, poll);
}
