#pragma once

#include "support/canceltoken.h"

#include <atomic>
#include <thread>

#include <signal.h>

// Turns Ctrl-C (SIGINT) and SIGTERM into a cancel token that the work polls, so
// a run stops cleanly: the SFV in progress ends "Aborted" and the summary is still
// printed. The signals are taken by a thread of this object with sigwait, so no
// handler has to touch shared state. A second signal ends the program at once.
// Create it before any other thread, which then inherit the blocked signals.
class TInterruptWatcher {
 public:
  TInterruptWatcher();
  ~TInterruptWatcher();
  TInterruptWatcher(const TInterruptWatcher&) = delete;
  TInterruptWatcher& operator=(const TInterruptWatcher&) = delete;

  const TCancelToken& Token() const { return token_; }
  bool Interrupted() const { return token_.Cancelled(); }
  // The signal that arrived (0 for none), for the exit status 128 + signal.
  int Signal() const { return signal_.load(); }

 private:
  void Run();

  sigset_t signals_;
  sigset_t previousMask_;
  std::atomic<int> signal_{0};
  TCancelToken token_;
  std::thread thread_;  // last: starts once the rest exists
};
