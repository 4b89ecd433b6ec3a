#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <utility>

// Builds the page tables of a mapped range on a thread of its own, so that the
// thread hashing a file's current window does not stop at a page fault every few
// pages of its next one (from the page cache, those faults cost a third of the
// hashing thread's time), and unmaps the ranges the hash is done with, so that it
// does not wait while their page tables are torn down either. From a cold disk
// this thread waits for the reads instead of the hashing one. The hashing thread
// never waits for this one: on a busy machine, every wait for another thread to
// be scheduled costs milliseconds. The thread starts with the first range and
// lives as long as its owner. For one caller thread.
class TPagePopulator {
 public:
  TPagePopulator() = default;
  ~TPagePopulator();  // unmaps what it was given
  TPagePopulator(const TPagePopulator&) = delete;
  TPagePopulator& operator=(const TPagePopulator&) = delete;

  // Builds the pages of [data, data + length), a read-only mapping of a file,
  // giving up the range asked for before. Does nothing where no thread runs.
  void Populate(const unsigned char* data, std::size_t length);
  // Takes over a mapped range and unmaps it after any work on it. False when one
  // range already waits for that (this thread gets no processor time; with two
  // workers on a busy machine, a second one per worker took the peak resident
  // size from under 50 MiB to over 70): the caller then unmaps the range itself,
  // which this thread has let go of by then.
  bool Retire(const unsigned char* data, std::size_t length);

 private:
  struct TRange {
    const unsigned char* data = nullptr;
    std::size_t length = 0;
  };

  bool Start();
  void Run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  TRange asked_;       // the range to populate next, if data is set
  TRange populating_;  // what the thread works on
  std::array<TRange, 1> retired_{};
  std::size_t retiredCount_ = 0;
  bool quit_ = false;
  bool failedToStart_ = false;
  std::atomic<bool> stop_{false};  // give up the range being populated
  std::thread thread_;             // last: it uses everything above
};
