#include "support/longoperation.h"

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
