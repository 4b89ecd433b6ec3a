#pragma once

#include <atomic>
#include <functional>

// Long work asks "stop?" in one of two ways, and true means stop in both:
// - TStopPoll where the asking also lets the window breathe: the window thread
//   calls it every few milliseconds while it waits or between steps; the caller
//   processes its pending events there and answers whether to stop.
// - const TCancelToken* where a worker thread only reads a flag that the window
//   thread (or a signal watcher) sets.
// Each layer turns a stop into the outcome it reports (an aborted status, a
// cancelled outcome, an exception); none invents a flag of its own.
using TStopPoll = std::function<bool()>;

// "Stop" for long work. A worker thread may read it; only its owner sets or
// clears it.
class TCancelToken {
 public:
  void Cancel() noexcept { cancelled_.store(true, std::memory_order_relaxed); }
  void Clear() noexcept { cancelled_.store(false, std::memory_order_relaxed); }
  bool Cancelled() const noexcept { return cancelled_.load(std::memory_order_relaxed); }

 private:
  std::atomic<bool> cancelled_{false};
};

// True when a token is given and set.
inline bool StopRequested(const TCancelToken* token) noexcept {
  return token != nullptr && token->Cancelled();
}
