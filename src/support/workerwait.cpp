#include "support/workerwait.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

bool WaitForWorker(const std::function<void()>& work, const TStopPoll& stop, TCancelToken& cancel,
                   std::chrono::milliseconds slice) {
  if (cancel.Cancelled()) return false;
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  std::exception_ptr failure;
  std::thread worker([&] {
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
    const std::lock_guard lock(mutex);
    done = true;
    finished.notify_all();
  });
  try {
    for (bool ended = false; !ended;) {
      {
        std::unique_lock lock(mutex);
        ended = finished.wait_for(lock, slice, [&] { return done; });
      }
      // Asked once more after the work has ended: work quicker than one slice
      // would otherwise never hear a Stop given while it ran.
      if (!cancel.Cancelled() && stop && stop()) cancel.Cancel();
    }
  } catch (...) {
    // A stop that throws ends the wait, but not before the worker.
    cancel.Cancel();
    worker.join();
    throw;
  }
  worker.join();
  if (failure) std::rethrow_exception(failure);
  return !cancel.Cancelled();
}
