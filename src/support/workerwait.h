#pragma once

#include "support/canceltoken.h"

#include <chrono>
#include <functional>

// Runs work on a thread of its own while the calling thread waits for it, asking
// stop every few milliseconds (a window processes its events there, through its
// pacer, so it stays alive), and once more after work has ended, however quick
// it was. Once stop answers true, cancel is set for work to
// read and end early; the wait still lasts until work has returned, so nothing
// work uses goes away under it. A cancel already set starts no work at all.
// An exception of work, or of stop, is thrown here once the thread has ended.
// True when work ran to its end without a stop.
bool WaitForWorker(const std::function<void()>& work, const TStopPoll& stop, TCancelToken& cancel,
                   std::chrono::milliseconds slice = std::chrono::milliseconds(5));
