/*
 * Drives the manager's main form against a temporary config file. The fixture writes an empty
 * config, opens the form on it, and can close and reopen the form on the same file. Dialog runners
 * act for the user in the Options dialog. The tests check three things: OK in Options writes the
 * default Start action to the file and bolds the matching action, while Cancel leaves the file
 * byte for byte. Each settings window is created once and listed in the Window menu until it
 * closes. A path added with its check box cleared outlives a restart of the manager.
 */
#include "config/widgets/configureextensions.h"
#include "config/widgets/options.h"
#include "config/widgets/paths.h"
#include "config/widgets/radiogroup.h"
#include "manager/widgets/mainform.h"

#include "common/scripted_interaction.h"
#include "common/temp_tree.h"
#include "manager/widgets/manageractions.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

// Members are destroyed in reverse order, so the form goes before the scripted scope and the
// temporary tree that holds its file.
struct TManagerFixture {
  TTempTree tree;
  TScriptedScope script;
  std::unique_ptr<TMainForm> form;

  TManagerFixture() {
    tree.Write("c.xml", "<config/>");
    Open();
  }
  void Open() {
    form = std::make_unique<TMainForm>(tree.File("c.xml"));
    form->show();
  }
  // Closes the manager as the user does, then starts it again on the same file.
  void Reopen() {
    form->close();
    // reset destroys the old form before Open builds a new one, so two forms never stand on the
    // same file at once.
    form.reset();
    Open();
  }
  QStringList WindowMenu() const {
    QStringList captions;
    for (const QAction* item : form->WindowMenu().actions()) captions << item->text();
    return captions;
  }
};

// Chooses "Search Only" as the default Start action and leaves with button.
TDialogRunner ChooseSearchOnly(bool ok) {
  return [ok](QDialog& dialog) {
    auto& options = dynamic_cast<TdlgOptions&>(dialog);
    options.show();
    // Index 0 is the Search Only item, which the first test expects to find in the file as
    // defaultStartAction="0".
    options.rgpStart->SetItemIndex(0);
    QTest::mouseClick(ok ? options.btnOK : options.btnCancel, Qt::LeftButton);
    return options.result();
  };
}

}  // namespace

TEST(ManagerSettings, OptionsOKSavesAndMarksTheDefaultsWhileCancelLeavesTheFile) {
  TManagerFixture f;
  const std::string before = f.tree.Read("c.xml");
  f.form->SetDialogRunner(ChooseSearchOnly(false));
  f.form->Actions().actOptions->trigger();
  EXPECT_EQ(f.tree.Read("c.xml"), before);
  EXPECT_FALSE(f.form->Actions().actStartSearchOnly->font().bold());

  f.form->SetDialogRunner(ChooseSearchOnly(true));
  f.form->Actions().actOptions->trigger();
  EXPECT_NE(f.tree.Read("c.xml").find(R"(defaultStartAction="0")"), std::string::npos);
  EXPECT_TRUE(f.form->Actions().actStartSearchOnly->font().bold());
}

TEST(ManagerSettings, EachWindowOpensOnceAndListsItselfInTheWindowMenu) {
  TManagerFixture f;
  f.form->Actions().actPaths->trigger();
  TfrmPaths* paths = f.form->PathsWindow();
  ASSERT_NE(paths, nullptr);
  f.form->Actions().actPaths->trigger();
  f.form->Actions().actConfigureExtensions->trigger();
  f.form->Actions().actConfigureExtensions->trigger();
  EXPECT_EQ(f.form->PathsWindow(), paths);
  // Each action was triggered twice, yet the menu holds exactly two captions, in the order the
  // windows were first opened.
  EXPECT_EQ(f.WindowMenu(), QStringList({"Paths", "Configure Extensions"}));
  EXPECT_TRUE(f.form->ExtensionsWindow()->isVisible());

  paths->close();
  f.form->ExtensionsWindow()->close();
  EXPECT_TRUE(f.WindowMenu().isEmpty());
}

TEST(ManagerSettings, APathAndItsCheckBoxSurviveClosingTheManagerWithTheWindowOpen) {
  TManagerFixture f;
  const std::string folder = f.tree.MakeDir("music");
  f.form->Actions().actPaths->trigger();
  f.script->Folder(folder);
  f.form->PathsWindow()->actNew->trigger();
  // Item 0 is the only entry, the folder just added; unchecking it must come back as Active false
  // after the reopen.
  f.form->PathsWindow()->List().item(0)->setCheckState(Qt::Unchecked);
  f.Reopen();
  f.form->Actions().actPaths->trigger();
  ASSERT_EQ(f.form->PathsWindow()->Entries(), (std::vector<TSearchPath>{{folder, false}}));
}
