#include "manager/widgets/manageractions.h"

#include <gtest/gtest.h>

#include <QAction>

#include <set>
#include <string>

namespace {

using TNames = std::set<std::string>;

// Starts nothing in the window: on whatever runs.
const TNames kHarmless = {"actExit",    "actHelp",   "actHomepage", "actDownload",
                          "actHistory", "actDonate", "actFeedback"};

TNames With(TNames names, const TNames& more) {
  names.insert(more.begin(), more.end());
  return names;
}

struct TEnablingCase {
  const char* Name;
  TActionState State;
  // Null: every action but "Stop".
  const TNames* Enabled;
};

const TNames kWithoutRows =
    With(kHarmless, {"actStart", "actStartSearchOnly", "actStartSearchAndCheck", "actPaths",
                     "actConfigureExtensions", "actOptions", "actCheckForNewVersion", "actAbout"});
const TNames kDuringRun = With(kHarmless, {"actStop"});

class ManagerActionsEnabling : public testing::TestWithParam<TEnablingCase> {};

TEST_P(ManagerActionsEnabling, OnlyTheActionsTheStateAllowsAreOn) {
  TManagerActions actions;
  actions.UpdateEnabled(GetParam().State);
  TNames enabled, expected;
  for (const QAction* action : actions.findChildren<QAction*>()) {
    const std::string name = action->objectName().toStdString();
    if (action->isEnabled()) enabled.insert(name);
    if (GetParam().Enabled == nullptr ? name != "actStop" : GetParam().Enabled->contains(name))
      expected.insert(name);
  }
  EXPECT_EQ(enabled, expected);
}

// A marking or a Visual Check cannot be stopped; a run and a set command can.
// "Check for New Version" waits in a frame of its own, so it is off while
// another operation runs.
INSTANTIATE_TEST_SUITE_P(
    States, ManagerActionsEnabling,
    testing::Values(TEnablingCase{"IdleWithRows", {false, false, true}, nullptr},
                    TEnablingCase{"IdleWithoutRows", {false, false, false}, &kWithoutRows},
                    TEnablingCase{"Marking", {true, false, true}, &kHarmless},
                    TEnablingCase{"Run", {true, true, true}, &kDuringRun},
                    TEnablingCase{"SearchOfAnEmptyList", {true, true, false}, &kDuringRun}),
    [](const testing::TestParamInfo<TEnablingCase>& info) { return info.param.Name; });

}  // namespace
