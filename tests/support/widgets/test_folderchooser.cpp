#include "support/widgets/dialoginteraction.h"
#include "support/widgets/folderchooser.h"

#include "common/temp_tree.h"
#include "dialog_driver.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

struct TPresetCase {
  const char* Preset;
  const char* Expected;  // relative to the start folder
};

class FolderChooserPreset : public ::testing::TestWithParam<TPresetCase> {};

// The name box keeps the preset, the confirm button is usable with it, and
// confirming gives the folder shown; a preset naming a folder still means it.
TEST_P(FolderChooserPreset, ConfirmTakesTheFolderShown) {
  TDialogInteraction dialogs;
  TScopedUserInteraction scope(dialogs);
  TTempTree t;
  t.MakeDir("target");
  QString nameBox;
  bool confirmUsable = false;
  TDialogDriver<TFolderChooserDialog> driver([&](TFolderChooserDialog& dialog) {
    nameBox = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
    QPushButton* confirm = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))
                               ->button(QDialogButtonBox::Open);
    QTest::qWait(50);  // the dialog's own updates of its button have run
    confirmUsable = confirm->isEnabled();
    confirm->click();
  });
  std::string folder;
  ASSERT_TRUE(ChooseFolder("Path for searching", t.Path(), GetParam().Preset, folder));
  EXPECT_EQ(nameBox.toStdString(), GetParam().Preset);
  EXPECT_TRUE(confirmUsable);
  EXPECT_EQ(folder, t.Path() + GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Presets, FolderChooserPreset,
                         ::testing::Values(TPresetCase{"Choose Path [New]", ""},
                                           TPresetCase{"Choose Folder", ""},
                                           TPresetCase{"target", "target/"}));

}  // namespace
