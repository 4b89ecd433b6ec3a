#include "support/longoperation.h"

#include "support/pacer.h"

#include <chrono>
#include <thread>

namespace {

// Long enough not to spin a core, short against a frame.
constexpr std::chrono::milliseconds kLookInterval{2};

}  // namespace

void TOperationGate::WhenIdle(std::function<void()> work) {
  if (depth_ == 0) {
    work();
    return;
  }
  idle_.push_back(std::move(work));
}

void TOperationGate::Enter() {
  if (depth_++ > 0) return;
  cancel_.Clear();
  emit RunningChanged(true);
}

void TOperationGate::Leave() {
  if (--depth_ > 0) return;
  emit RunningChanged(false);
  // Work queued by the queued work waits for nothing: the gate is idle now.
  std::vector<std::function<void()>> queued;
  queued.swap(idle_);
  for (const std::function<void()>& work : queued) work();
}

bool WaitYielding(TFramePacer& pacer, const TCancelToken& cancel, const std::function<bool()>& done,
                  const std::function<void()>& tick) {
  while (!done()) {
    if (tick) tick();
    pacer.Yield();
    if (cancel.Cancelled()) return false;
    std::this_thread::sleep_for(kLookInterval);
  }
  return true;
}
