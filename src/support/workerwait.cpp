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
    for (;;) {
      {
        std::unique_lock lock(mutex);
        if (finished.wait_for(lock, slice, [&] { return done; })) break;
      }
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
