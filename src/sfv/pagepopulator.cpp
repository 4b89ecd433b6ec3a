#include "sfv/pagepopulator.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include <sys/mman.h>

namespace {

// Small steps, so that a stop (an abort, a failed hash) waits for one at most.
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

void TPagePopulator::Populate(const unsigned char* data, std::size_t length) {
  if (failedToStart_) return;
  if (!thread_.joinable()) {
    try {
      thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
      failedToStart_ = true;  // the hashing thread faults the pages in itself
      return;
    }
  }
  {
    const std::lock_guard lock(mutex_);
    data_ = data;
    length_ = length;
    busy_ = true;
  }
  wake_.notify_one();
}

void TPagePopulator::Stop() {
  if (!thread_.joinable()) return;
  stop_ = true;
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this] { return !busy_; });
  stop_ = false;
}

bool TPagePopulator::Retire(const unsigned char* data, std::size_t length) {
  if (!thread_.joinable()) return false;
  {
    const std::lock_guard lock(mutex_);
    if (retiredCount_ == retired_.size()) return false;
    retired_[retiredCount_++] = {data, length};
  }
  wake_.notify_one();
  return true;
}

void TPagePopulator::Run() {
  for (;;) {
    decltype(retired_) retired{};
    std::size_t retiredCount = 0;
    const unsigned char* data = nullptr;
    std::size_t length = 0;
    bool quit = false;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return quit_ || busy_ || retiredCount_ > 0; });
      retired = retired_;
      retiredCount = std::exchange(retiredCount_, 0);
      quit = quit_;
      if (busy_) {
        data = data_;
        length = length_;
      }
    }
    for (std::size_t i = 0; i < retiredCount; ++i) {
      ::munmap(const_cast<unsigned char*>(retired[i].first), retired[i].second);
    }
    if (quit) return;
    if (data == nullptr) continue;
#ifdef MADV_POPULATE_READ
    // A page that the file lost meanwhile ends this with an error, not a signal:
    // only the hashing thread meets the fault, where it is guarded.
    for (std::size_t done = 0; done < length && !stop_.load(std::memory_order_relaxed);) {
      const std::size_t part = std::min(kStep, length - done);
      if (::madvise(const_cast<unsigned char*>(data) + done, part, MADV_POPULATE_READ) != 0) break;
      done += part;
    }
#else
    (void)length;
#endif
    {
      const std::lock_guard lock(mutex_);
      busy_ = false;
    }
    done_.notify_one();
  }
}
