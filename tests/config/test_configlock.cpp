#include "config/configlock.h"

#include "common/temp_tree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

// flock conflicts between open file descriptions, so two holders in one process
// stand for the manager and an unattended run.
TEST(ConfigLock, OneHolderAtATimeInEitherOrder) {
  TTempTree tree;
  const std::string config = tree.File("checkwell.xml");
  for (int order = 0; order < 2; ++order) {
    SCOPED_TRACE(order);
    std::unique_ptr<TConfigLock> first = TConfigLock::Acquire(config);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(nullptr, TConfigLock::Acquire(config));
    EXPECT_EQ(nullptr, TConfigLock::Acquire(config, 100ms));
    first.reset();
    EXPECT_NE(nullptr, TConfigLock::Acquire(config));
  }
  // Another configuration is another lock.
  const std::unique_ptr<TConfigLock> held = TConfigLock::Acquire(config);
  EXPECT_NE(nullptr, TConfigLock::Acquire(tree.File("other.xml")));
}

TEST(ConfigLock, AWaiterGetsTheLockOnceItsHolderLetsGo) {
  TTempTree tree;
  const std::string config = tree.File("sub/checkwell.xml");
  std::unique_ptr<TConfigLock> holder = TConfigLock::Acquire(config);
  ASSERT_NE(nullptr, holder);
  std::thread release([&holder] {
    std::this_thread::sleep_for(150ms);
    holder.reset();
  });
  const std::unique_ptr<TConfigLock> waiter = TConfigLock::Acquire(config, 5s);
  release.join();
  EXPECT_NE(nullptr, waiter);
}

}  // namespace
