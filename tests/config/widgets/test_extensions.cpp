/*
 * Tests the extensions settings window and its edit dialog. TListFixture builds the window over a
 * TFakeOwner and routes each edit dialog through Turns. Turns plays one queued TDialogTurn per
 * opening and records what the dialog showed. QAbstractItemModelTester checks the grid's model
 * throughout. Message boxes are answered by a TScriptedScope, so an unscripted one fails the test.
 * The tests check the listed rows, the stored XML, the save count and which actions are enabled.
 */
#include "config/widgets/configureextensions.h"
#include "config/widgets/extension.h"
#include "config/widgets/radiogroup.h"
#include "dataset/ntierdataset.h"
#include "dataset/widgets/ntiergrid.h"

#include "common/scripted_interaction.h"
#include "fake_owner.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

// The three rules have the known codes N and IRD and the unknown code X; the last value also
// contains an apostrophe.
constexpr const char* kRules =
    R"(<config><extensions><extension value=".nfo" action="N"/><extension value=".jpg" action="IRD"/><extension value="o'k" action="X"/></extensions></config>)";

// What a test does in the edit dialog and what it saw there.
struct TDialogTurn {
  // The default chosen of -1 keeps whatever action the dialog opened with.
  explicit TDialogTurn(std::string typedText, int chosen = -1)
      : typed(std::move(typedText)), action(chosen) {}
  std::string typed;  // typed into the emptied box
  int action;         // chosen; -1 leaves the choice
  QString title, shownText;
  // -2 until the turn is played, apart from the -1 that action uses for leaving the choice.
  int shownAction = -2;
  QString textAfterOK;
};

// Drives the edit dialog like a user: types, chooses, presses OK; a dialog that
// stays open after OK is cancelled.
TDialogRunner Turns(std::vector<TDialogTurn>& turns, size_t& next) {
  // turns and next are captured by reference, so both must outlive the runner; turns.at throws if
  // the window opens more dialogs than were queued.
  return [&turns, &next](QDialog& dialog) {
    auto& edit = dynamic_cast<TdlgExtension&>(dialog);
    TDialogTurn& turn = turns.at(next++);
    edit.show();
    turn.title = edit.windowTitle();
    turn.shownText = edit.edtExtension->text();
    turn.shownAction = edit.rgpAction->ItemIndex();
    // Clearing first makes typed the whole new text instead of an addition to the shown value.
    edit.edtExtension->clear();
    QTest::keyClicks(edit.edtExtension, QString::fromStdString(turn.typed));
    if (turn.action >= 0) edit.rgpAction->SetItemIndex(turn.action);
    QTest::mouseClick(edit.btnOK, Qt::LeftButton);
    // Read after OK because OK may rewrite the box, as "NFO" becomes ".nfo".
    turn.textAfterOK = edit.edtExtension->text();
    // A dialog still open after OK is rejected, so the window sees a cancel instead of the runner
    // waiting.
    if (edit.isVisible()) edit.reject();
    return edit.result();
  };
}

struct TListFixture {
  TFakeOwner owner;
  TScriptedScope script;
  TfrmConfigureExtensions* window;
  std::unique_ptr<QAbstractItemModelTester> tester;
  std::vector<TDialogTurn> turns;
  size_t next = 0;

  // The tester is created after show and in Fatal mode, so any broken model rule ends the test at
  // once.
  explicit TListFixture(const char* config = kRules) : owner(config) {
    window = new TfrmConfigureExtensions(owner);
    window->SetDialogRunner(Turns(turns, next));
    window->show();
    tester = std::make_unique<QAbstractItemModelTester>(
        window->Grid().model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  }
  ~TListFixture() { window->close(); }
  // Each row as value=shown action.
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    // Data rows start at 1 because grid row 0 holds the column captions "Extension" and "Action".
    for (int row = 1; row <= window->Rows().RowCount(); ++row)
      rows.push_back(window->Grid().CellText(0, row) + "=" + window->Grid().CellText(1, row));
    return rows;
  }
};

}  // namespace

TEST(ConfigureExtensions, ListsTheRulesWithTheirDescriptions) {
  TListFixture f;
  EXPECT_EQ(f.window->windowTitle(), "Configure Extensions");
  EXPECT_EQ(f.window->pos(), QPoint(70, 70));
  EXPECT_EQ(f.owner.menu, std::vector<std::string>{"Configure Extensions"});
  EXPECT_EQ(f.window->Grid().CellText(0, 0), "Extension");
  EXPECT_EQ(f.window->Grid().CellText(1, 0), "Action");
  EXPECT_EQ(f.Rows(), (std::vector<std::string>{
                          ".nfo=Treat as normal",
                          ".jpg=Ignore when checking, remove from SFV and delete file when moving",
                          "o'k=Unknown action.... will treat as normal"}));
  EXPECT_TRUE(f.window->actEdit->isEnabled());
}

TEST(ConfigureExtensions, AnEmptyListCreatesTheElementAndLeavesEditAndDeleteOff) {
  TListFixture f("<config/>");
  // Opening with no list adds an empty <extensions/> to the document.
  EXPECT_EQ(f.owner.Child("extensions"), "<extensions/>");
  EXPECT_FALSE(f.window->actEdit->isEnabled());
  EXPECT_FALSE(f.window->actDelete->isEnabled());
}

TEST(ConfigureExtensions, ARuleWithAnUnknownAttributeFailsTheLoad) {
  TFakeOwner owner(R"(<config><extensions><extension value=".a" kind="b"/></extensions></config>)");
  // The constructor throws, and the empty menu shows that no window entry is added when the load
  // fails.
  EXPECT_ANY_THROW(TfrmConfigureExtensions window(owner));
  EXPECT_TRUE(owner.menu.empty());
}

TEST(ConfigureExtensions, NewStoresTypedCapitalsInLowerCaseWithADotAndSaves) {
  TListFixture f("<config/>");
  // "NFO" with action index 2 is expected to be stored as value ".nfo" with action "IS".
  f.turns.emplace_back("NFO", 2);
  f.window->actNew->trigger();
  EXPECT_EQ(f.turns[0].title, "Extension [New]");
  EXPECT_EQ(f.turns[0].shownText, "");
  EXPECT_EQ(f.turns[0].shownAction, 0);
  EXPECT_EQ(f.turns[0].textAfterOK, ".nfo");
  EXPECT_EQ(f.owner.Child("extensions"),
            R"(<extensions><extension value=".nfo" action="IS"/></extensions>)");
  EXPECT_EQ(f.owner.saves, 1);
  EXPECT_NE(f.owner.Saved().find(R"(value=".nfo")"), std::string::npos);
  EXPECT_TRUE(f.window->actDelete->isEnabled());
}

// The document keeps a change whose save failed, and the list shows it.
TEST(ConfigureExtensions, AFailedSaveStillListsWhatTheDocumentHolds) {
  TListFixture f("<config/>");
  f.owner.failSaves = true;
  // Button 0 dismisses the error report that the failing save raises.
  f.script->Answer(0);  // the error report
  f.turns.emplace_back("nfo");
  f.window->actNew->trigger();
  ASSERT_EQ(f.script->Asked().size(), 1u);
  EXPECT_EQ(f.script->Asked()[0].params.Caption, "Error");
  EXPECT_EQ(f.Rows(), std::vector<std::string>{".nfo=Treat as normal"});
  EXPECT_TRUE(f.window->actDelete->isEnabled());
}

TEST(ConfigureExtensions, EditingAnUnknownCodeShowsNormalAndStoresN) {
  TListFixture f;
  // Data rows are counted from 0 here, so 2 selects o'k.
  f.window->Grid().SetCurrentDataRow(2);  // o'k: the apostrophe needs no quoting
  f.turns.emplace_back("ok'");
  f.window->actEdit->trigger();
  EXPECT_EQ(f.turns[0].title, "Extension [Edit]");
  EXPECT_EQ(f.turns[0].shownText, "o'k");
  EXPECT_EQ(f.turns[0].shownAction, 0);
  // The edited rule is listed last, and the unknown code X was shown as action 0.
  EXPECT_EQ(f.Rows().back(), ".ok'=Treat as normal");
  EXPECT_EQ(f.owner.saves, 1);

  // A rule gone from the document since the rows were loaded.
  f.owner.Config().select_node("//extension[@value='.jpg']").node().attribute("value") = ".png";
  f.window->Grid().SetCurrentDataRow(1);
  f.script->Answer(0);
  f.window->actEdit->trigger();
  EXPECT_EQ(f.script->Texts(), std::vector<std::string>{"Extension .jpg was not found."});
  EXPECT_EQ(f.owner.saves, 1);
}

TEST(ConfigureExtensions, DeleteTakesTheCurrentRowOrEverySelectedRow) {
  TListFixture f(
      R"(<config><extensions><extension value=".a" action="N"/><extension value=".b" action="N"/>
      <extension value=".c" action="N"/><extension value=".d" action="N"/></extensions></config>)");
  // Row 1 is .b; once it is deleted, .c moves into row 1.
  f.window->Grid().SetCurrentDataRow(1);
  f.script->Press("Yes");
  f.window->actDelete->trigger();
  EXPECT_EQ(f.script->Texts().back(), "Delete the selected extension?");
  EXPECT_EQ(f.Rows().size(), 3u);
  EXPECT_EQ(f.Rows()[1], ".c=Treat as normal");

  // Answering No keeps the three rows and the single save.
  f.script->Press("No");
  f.window->actDelete->trigger();
  EXPECT_EQ(f.Rows().size(), 3u);
  EXPECT_EQ(f.owner.saves, 1);

  // Selecting all three remaining rows gives the plural prompt and removes them with one save.
  for (int row = 0; row < 3; ++row) f.window->Rows().SetSelected(row, true);
  f.script->Press("Yes");
  f.window->actDelete->trigger();
  EXPECT_EQ(f.script->Texts().back(), "Delete the selected extensions?");
  EXPECT_EQ(f.owner.Child("extensions"), "<extensions/>");
  EXPECT_EQ(f.owner.saves, 2);
  EXPECT_FALSE(f.window->actDelete->isEnabled());
}

// Every case shares the owner's kRules document, so .nfo already exists for the duplicate check.
TEST(EditExtension, ChecksTheTextInOrder) {
  TFakeOwner owner(kRules);
  struct TCase {
    const char* typed;
    const char* oldValue;
    const char* warning;  // "" when accepted
    const char* shown;    // the box after OK
  } cases[] = {
      {"   ", "", "Extension must have a value.", "   "},
      {"tar.gz", "", "Invalid Extension.", "tar.gz"},
      {"a:b", "", "Invalid Extension.", "a:b"},
      {"NFO", "", "Extension .nfo has already been used.", ".nfo"},
      {".nfo", ".NFO", "", ".nfo"},
      {".", "", "", "."},
  };
  // Traced: "   " is empty once trimmed; "tar.gz" and "a:b" are invalid; "NFO" becomes ".nfo"
  // before it is found used; ".nfo" is accepted against the old value ".NFO"; "." is accepted.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.typed);
    TScriptedScope script;
    // Each rejected case raises one warning, answered with button 0.
    if (*c.warning != '\0') script->Answer(0);
    TdlgExtension dialog(owner.Config(), "t");
    dialog.SetOldValue(c.oldValue);
    dialog.show();
    QTest::keyClicks(dialog.edtExtension, QString::fromLatin1(c.typed));
    QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
    EXPECT_EQ(dialog.edtExtension->text().toStdString(), c.shown);
    if (*c.warning != '\0') {
      EXPECT_EQ(script->Texts(), std::vector<std::string>{c.warning});
      EXPECT_TRUE(dialog.isVisible());
      // After a warning the whole text is selected, ready to be typed over.
      EXPECT_EQ(dialog.edtExtension->selectedText(), dialog.edtExtension->text());
    } else {
      EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
  }
}
