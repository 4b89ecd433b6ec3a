/*
 * Runs the window's Create SFV from Files command with a dialog runner in place of the real
 * dialog. The runner sees three files, unticks the second and types a name. The scripted
 * interaction picks the folder and presses OK on the closing message. The test then reads the
 * written list and checks that a.bin and c.bin are listed, b.bin is not, and the last message
 * counts two files.
 */
#include "checkwindow/widgets/createfromfiles.h"

#include "checkwindow/widgets/checksfvwindow.h"
#include "common/scripted_interaction.h"
#include "common/temp_tree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QListWidget>

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// File > "Create SFV from Files...": the files left unticked stay out of the list,
// and the name typed is the list's.
TEST(CreateFromFiles, ListsTheChosenFilesUnderTheTypedName) {
  TTempTree tree;
  tree.Write("set/a.bin", "a");
  tree.Write("set/b.bin", "b");
  tree.Write("set/c.bin", "c");
  TfrmCheckSFV window;
  auto* command = window.findChild<TCreateFromFilesCommand*>();
  ASSERT_NE(command, nullptr);
  // The runner gets the built dialog before it is shown. Returning Accepted lets the command go on
  // as if the user had pressed OK.
  command->SetDialogRunner([](QDialog& dialog) {
    auto* files = dialog.findChild<QListWidget*>("lstFiles");
    EXPECT_EQ(files->count(), 3);
    files->item(1)->setCheckState(Qt::Unchecked);
    dialog.findChild<QLineEdit*>("edtName")->setText(QStringLiteral("chosen"));
    return static_cast<int>(QDialog::Accepted);
  });
  TScriptedScope script;
  script->Folder(tree.File("set/")).Press("OK");
  window.findChild<QAction*>("actCreateSFVFromFiles")->trigger();
  ASSERT_TRUE(tree.Exists("set/chosen.sfv"));
  const std::string text = tree.Read("set/chosen.sfv");
  // The CRLF before a.bin means the entry is not the list's first line and that lines end in CRLF.
  EXPECT_THAT(text, HasSubstr("\r\na.bin E8B7BE43"));
  EXPECT_THAT(text, Not(HasSubstr("b.bin ")));
  EXPECT_THAT(text, HasSubstr("\r\nc.bin "));
  EXPECT_THAT(script->Texts().back(), HasSubstr("listing 2 files"));
}

}  // namespace
