#include "sfv/pagepopulator.h"

#include <algorithm>
#include <system_error>

#include <sys/mman.h>

namespace {

// Small steps, so that a range given up is let go of within one.
constexpr std::size_t kStep = 1024 * 1024;

}  // namespace

TPagePopulator::~TPagePopulator() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard lock(mutex_);
    quit_ = true;
  }
  stop_ = true;
  wake_.notify_one();
  thread_.join();
}

bool TPagePopulator::Start() {
  if (thread_.joinable()) return true;
  if (failedToStart_) return false;
  try {
    thread_ = std::thread([this] { Run(); });
    return true;
  } catch (const std::system_error&) {
    failedToStart_ = true;  // the hashing thread faults the pages in itself
    return false;
  }
}

void TPagePopulator::Populate(const unsigned char* data, std::size_t length) {
  if (!Start()) return;
  {
    const std::lock_guard lock(mutex_);
    asked_ = {data, length};
    stop_ = true;  // the range before, if the thread is still at it
  }
  wake_.notify_one();
}

bool TPagePopulator::Retire(const unsigned char* data, std::size_t length) {
  if (!thread_.joinable()) return false;
  std::unique_lock lock(mutex_);
  if (asked_.data == data) asked_ = {};
  if (retiredCount_ < retired_.size()) {
    retired_[retiredCount_++] = {data, length};
    lock.unlock();
    wake_.notify_one();
    return true;
  }
  if (populating_.data == data) {
    stop_ = true;
    idle_.wait(lock, [this, data] { return populating_.data != data; });
  }
  return false;
}

void TPagePopulator::Run() {
  for (;;) {
    decltype(retired_) retired{};
    std::size_t retiredCount = 0;
    TRange range;
    {
      std::unique_lock lock(mutex_);
      populating_ = {};
      idle_.notify_all();
      wake_.wait(lock, [this] { return quit_ || asked_.data || retiredCount_ > 0; });
      if (quit_) {
        // Nothing is populated any more, but everything given is unmapped.
        for (std::size_t i = 0; i < retiredCount_; ++i) {
          ::munmap(const_cast<unsigned char*>(retired_[i].data), retired_[i].length);
        }
        return;
      }
      retired = retired_;
      retiredCount = std::exchange(retiredCount_, 0);
      range = std::exchange(asked_, {});
      stop_ = false;
      populating_ = range;
    }
    // A range is retired only once the hash is done with it, and unmapped here,
    // after the population that might be touching it: never under it.
    for (std::size_t i = 0; i < retiredCount; ++i) {
      ::munmap(const_cast<unsigned char*>(retired[i].data), retired[i].length);
    }
#ifdef MADV_POPULATE_READ
    // A page that the file lost meanwhile ends this with an error, not a signal:
    // only the hashing thread meets the fault, where it is guarded.
    for (std::size_t done = 0; done < range.length && !stop_.load(std::memory_order_relaxed);) {
      const std::size_t part = std::min(kStep, range.length - done);
      if (::madvise(const_cast<unsigned char*>(range.data) + done, part, MADV_POPULATE_READ) != 0) {
        break;
      }
      done += part;
    }
#else
    (void)range;
#endif
  }
}
