/*
 * Tests File > Create SFV... on TMainForm. Each test writes a temporary tree and opens the form
 * with a config that turns off the version check. It replaces the options dialog with a runner
 * that sets its controls and accepts, and answers the folder chooser through TScriptedScope. The
 * cases cover the lists and rows made for the each-folder and single-list choices, an existing
 * list that is kept and reported, Stop or close aborting with no list left, and the command being
 * refused while another operation runs.
 */
#include "manager/widgets/mainform.h"

#include "common/scripted_interaction.h"
#include "common/temp_tree.h"
#include "dataset/ntierdataset.h"
#include "manager/sfvlist.h"
#include "manager/widgets/manageractions.h"
#include "manager/widgets/runcontroller.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QRadioButton>
#include <QTimer>

#include <cstdlib>
#include <string>
#include <vector>

using ::testing::HasSubstr;
using ::testing::UnorderedElementsAreArray;

namespace {

// A configuration whose manager does not reach for the product site at start.
std::string QuietConfig(const TTempTree& tree) {
  // Write's result is what TMainForm gets as its config file.
  return tree.Write("checkwell.xml", R"(<config checkForNewVersion="N"/>)");
}

struct TCase {
  const char* name;
  bool eachFolder;
  bool subFolders;
  std::vector<std::string> lists;  // relative to the chosen folder
  const char* screenshot;          // CHECKWELL_SCREENSHOT names the file when this is set
};

class CreateSFVCommand : public ::testing::TestWithParam<TCase> {};

// A tree of three folders: File > Create SFV... makes its lists, and each one is a
// row that needs no second check.
TEST_P(CreateSFVCommand, EachNewListIsARowVerifiedOK) {
  TTempTree tree;
  tree.Write("tree/Alpha/a.bin", std::string(70000, 'a'));
  tree.Write("tree/Beta/b.bin", "b");
  tree.Write("tree/Gamma/c1.bin", "c1");
  tree.Write("tree/Gamma/c2.bin", "c2");
  TMainForm form(QuietConfig(tree));
  form.resize(900, 360);
  form.show();
  const TCase choice = GetParam();
  // Finds the dialog's controls by object name, applies the case's choices and accepts it in place
  // of a real dialog.
  form.SetDialogRunner([choice](QDialog& dialog) {
    dialog.findChild<QRadioButton*>("rbEachFolder")->setChecked(choice.eachFolder);
    dialog.findChild<QCheckBox*>("chkSubFolders")->setChecked(choice.subFolders);
    return static_cast<int>(QDialog::Accepted);
  });

  TScriptedScope script;
  // Answers the folder chooser with tree/; AllAnswersUsed then shows the chooser was in fact
  // asked.
  script->Folder(tree.File("tree/"));
  form.findChild<QAction*>("actCreateSFV")->trigger();
  EXPECT_TRUE(script->AllAnswersUsed());

  std::vector<std::string> rows, expected;
  // Every new row is already verified and carries file details with a size, and is flagged as made
  // here.
  for (int row = 0; row < form.List().RowCount(); ++row) {
    rows.push_back(form.List().FullPath(row));
    EXPECT_EQ(form.List().Status(row), "Verified OK");
    EXPECT_THAT(form.List().FileDetails(row), HasSubstr("size="));
    EXPECT_TRUE(form.List().Mine(row));
  }
  for (const std::string& list : GetParam().lists) {
    expected.push_back(tree.File("tree/" + list));
    EXPECT_TRUE(tree.Exists("tree/" + list)) << list;
  }
  // Row order is not part of the contract, only which lists became rows.
  EXPECT_THAT(rows, UnorderedElementsAreArray(expected));
  EXPECT_EQ(form.RunStateText().toStdString(), "Complete");
  EXPECT_TRUE(form.findChild<QAction*>("actCreateSFV")->isEnabled());
  EXPECT_FALSE(form.Actions().actStop->isEnabled());

  const char* shot = std::getenv("CHECKWELL_SCREENSHOT");
  // Saves a screenshot only when the variable is set and the case asks for one.
  if (shot && GetParam().screenshot) {
    QApplication::processEvents();
    form.grab().save(QString::fromLocal8Bit(shot));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Choices, CreateSFVCommand,
    ::testing::Values(TCase{"each_folder",
                            true,
                            false,
                            {"Alpha/Alpha.sfv", "Beta/Beta.sfv", "Gamma/Gamma.sfv"},
                            "yes"},
                      TCase{"one_list_with_sub_folders", false, true, {"tree.sfv"}, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CreateSFVCommandExisting, AListAlreadyThereStaysAndIsNamed) {
  TTempTree tree;
  tree.Write("set/a.bin", "a");
  tree.Write("set/set.sfv", "old\r\n");
  TMainForm form(QuietConfig(tree));
  form.SetDialogRunner([](QDialog&) { return static_cast<int>(QDialog::Accepted); });
  TScriptedScope script;
  // "OK" answers the message that reports the existing list.
  script->Folder(tree.File("set/")).Press("OK");
  form.findChild<QAction*>("actCreateSFV")->trigger();
  // The old list is neither overwritten nor added as a row, and the message names it.
  EXPECT_EQ(tree.Read("set/set.sfv"), "old\r\n");
  EXPECT_EQ(form.List().RowCount(), 0);
  ASSERT_FALSE(script->Asked().empty());
  EXPECT_THAT(script->Asked().back().params.MoreText, HasSubstr("set.sfv: exists"));
}

// Stop, or closing the window, in the first frame of the work.
class CreateSFVCommandStop : public ::testing::TestWithParam<const char*> {};

TEST_P(CreateSFVCommandStop, LeavesNoListAndNoRow) {
  TTempTree tree;
  tree.Write("tree/Alpha/a.bin", "a");
  tree.Write("tree/Beta/b.bin", "b");
  TMainForm form(QuietConfig(tree));
  const std::string how = GetParam();
  form.SetDialogRunner([&form, how](QDialog& dialog) {
    dialog.findChild<QRadioButton*>("rbEachFolder")->setChecked(true);
    // A zero-delay timer fires at the first event pump inside the work: Stop goes through actStop,
    // close through a QCloseEvent sent straight to the form.
    QTimer::singleShot(0, &form, [&form, how] {
      if (how == "stop") {
        form.Actions().actStop->trigger();
      } else {
        QCloseEvent close;
        QCoreApplication::sendEvent(&form, &close);
      }
    });
    return static_cast<int>(QDialog::Accepted);
  });
  TScriptedScope script;
  script->Folder(tree.File("tree/"));
  form.findChild<QAction*>("actCreateSFV")->trigger();
  EXPECT_FALSE(tree.Exists("tree/Alpha/Alpha.sfv"));
  EXPECT_FALSE(tree.Exists("tree/Beta/Beta.sfv"));
  EXPECT_EQ(form.List().RowCount(), 0);
  EXPECT_EQ(form.RunStateText().toStdString(), "Aborted");
}

INSTANTIATE_TEST_SUITE_P(Ways, CreateSFVCommandStop, ::testing::Values("stop", "close"));

TEST(CreateSFVCommandBusy, IsRefusedWhileAnotherOperationHoldsTheRows) {
  TTempTree tree;
  TMainForm form(QuietConfig(tree));
  TScriptedScope script;  // no folder chooser is expected
  // The trigger happens while RunStoppable holds the rows, so the command must not open the folder
  // chooser.
  form.Runs().RunStoppable([&] { form.findChild<QAction*>("actCreateSFV")->trigger(); });
  EXPECT_TRUE(script->Asked().empty());
}

}  // namespace
