#include "support/longoperation.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Nested operations are one for the window: it hears of the outermost start and
// end only, a stop asked during one is cleared when the next one starts, and the
// work queued meanwhile runs once, in order, when the window is idle again.
TEST(LongOperation, NestedOperationsAreOneAndQueuedWorkRunsWhenIdle) {
  TOperationGate gate;
  std::string log;
  QObject::connect(&gate, &TOperationGate::RunningChanged,
                   [&](bool running) { log += running ? "[" : "]"; });
  gate.WhenIdle([&] { log += "now;"; });
  {
    const TLongOperation outer(gate);
    gate.Cancel().Cancel();
    {
      const TLongOperation inner(gate);
      EXPECT_TRUE(gate.Cancel().Cancelled());
      gate.WhenIdle([&] { log += "a;"; });
    }
    EXPECT_TRUE(gate.Running());
    gate.WhenIdle([&] {
      log += "b;";
      // Idle now: what this queues runs at once.
      gate.WhenIdle([&] { log += "c;"; });
    });
    EXPECT_EQ(log, "now;[");
  }
  EXPECT_FALSE(gate.Running());
  EXPECT_EQ(log, "now;[]a;b;c;");
  const TLongOperation next(gate);
  EXPECT_FALSE(gate.Cancel().Cancelled());
}

}  // namespace
