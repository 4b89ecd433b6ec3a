#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <utility>

// Builds the page tables of one mapped range at a time on a thread of its own, so
// that the thread hashing a file's current window does not stop at a page fault
// every few pages of its next one: from the page cache, those faults cost a third
// of the hashing thread's time. From a cold disk the same thread waits for the
// reads instead of the hashing one. The thread starts with the first range and
// lives as long as its owner. For one caller thread.
class TPagePopulator {
 public:
  TPagePopulator() = default;
  ~TPagePopulator();
  TPagePopulator(const TPagePopulator&) = delete;
  TPagePopulator& operator=(const TPagePopulator&) = delete;

  // Starts on [data, data + length), a read-only mapping of a file, once the
  // range given before was stopped. Does nothing where no thread can be started.
  void Populate(const unsigned char* data, std::size_t length);
  // Gives the range up, within a step of a megabyte, and returns once the thread
  // has let go of it: call it before the range is unmapped.
  void Stop();
  // Takes over a mapped range the caller is done with and unmaps it, so that the
  // hashing thread does not wait while its page tables are torn down. False where
  // it cannot (no thread, or two ranges still waiting): the caller unmaps it.
  bool Retire(const unsigned char* data, std::size_t length);

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  const unsigned char* data_ = nullptr;  // the range being populated, while busy_
  std::size_t length_ = 0;
  bool busy_ = false;
  std::array<std::pair<const unsigned char*, std::size_t>, 2> retired_{};
  std::size_t retiredCount_ = 0;
  bool quit_ = false;
  bool failedToStart_ = false;
  std::atomic<bool> stop_{false};
  std::thread thread_;  // last: it uses everything above
};
