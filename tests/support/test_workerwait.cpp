/*
 * Runs WaitForWorker once for each way a wait can end, listed in TStopAt, plus once with a worker
 * that throws. The worker lambda, the stop poll and the token share the case's stop mode. The poll
 * answers false twice and then stops, throws or keeps waiting. The worker sleeps or spins until
 * the token is set. Each case checks the wait's answer, that the worker had ended when the wait
 * returned, whether the work started, and whether it saw the token.
 */
#include "support/workerwait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Never lets the 20 ms work finish; Before sets the token before the call; During and ByThrowing
// answer the third poll with a stop or an exception; AsItEnds stops at the first poll while the
// work returns at once.
enum class TStopAt { Never, Before, During, ByThrowing, AsItEnds };

struct TWaitCase {
  const char* Name;
  TStopAt Stop;
  bool Completed;  // what the wait answers
  bool Ran;        // the work was started
  bool SawStop;    // the work ended because the token was set
};

class WorkerWait : public testing::TestWithParam<TWaitCase> {};

// Whatever stops the wait, the worker ends before it returns and hears of the stop
// through the token; a stop asked before any work starts none.
TEST_P(WorkerWait, EndsTheWorkerFirstAndReportsTheStop) {
  const TWaitCase& c = GetParam();
  TCancelToken cancel;
  if (c.Stop == TStopAt::Before) cancel.Cancel();
  std::atomic<bool> ran{false};
  std::atomic<bool> running{false};
  bool sawStop = false;
  const auto work = [&] {
    ran = true;
    running = true;
    if (c.Stop == TStopAt::Never) {
      std::this_thread::sleep_for(20ms);
    } else if (c.Stop != TStopAt::AsItEnds) {  // that one ends at once
      // The five-second limit keeps a wait that never sets the token from hanging the test;
      // sawStop then stays false and the case fails.
      const auto limit = std::chrono::steady_clock::now() + 5s;
      while (!cancel.Cancelled() && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(1ms);
      sawStop = cancel.Cancelled();
    }
    running = false;
  };
  int polls = 0;
  const TStopPoll stop = [&] {
    if (c.Stop == TStopAt::AsItEnds) return true;
    // The first two polls answer false, so a stop or a throw comes on the third poll at the
    // earliest.
    if (++polls < 3) return false;
    if (c.Stop == TStopAt::ByThrowing) throw std::runtime_error("closing");
    return c.Stop == TStopAt::During;
  };
  bool completed = false;
  bool threw = false;
  try {
    completed = WaitForWorker(work, stop, cancel, 1ms);
  } catch (const std::runtime_error&) {
    threw = true;
  }
  EXPECT_EQ(threw, c.Stop == TStopAt::ByThrowing);
  // Checked in every case, including ByThrowing, so an exception from the poll must not leave the
  // worker running.
  EXPECT_FALSE(running);
  EXPECT_EQ(completed, c.Completed);
  EXPECT_EQ(ran, c.Ran);
  EXPECT_EQ(sawStop, c.SawStop);
}

// Only Never completes; Before starts no work; AsItEnds starts work that returns before it looks
// at the token, so it never sees the stop.
INSTANTIATE_TEST_SUITE_P(
    Cases, WorkerWait,
    testing::Values(TWaitCase{"Never", TStopAt::Never, true, true, false},
                    TWaitCase{"Before", TStopAt::Before, false, false, false},
                    TWaitCase{"During", TStopAt::During, false, true, true},
                    TWaitCase{"ByThrowing", TStopAt::ByThrowing, false, true, true},
                    TWaitCase{"AsItEnds", TStopAt::AsItEnds, false, true, false}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(WorkerWaitFailure, AnExceptionOfTheWorkReachesTheCaller) {
  TCancelToken cancel;
  // The empty braces pass a default-constructed TStopPoll, and the poll interval is left at its
  // default.
  EXPECT_THROW(WaitForWorker([] { throw std::runtime_error("disk full"); }, {}, cancel),
               std::runtime_error);
}

}  // namespace
