/*
 * Tests the Paths window over a fake owner that holds the config XML and records the Window menu.
 * The window edits the owner's <paths> element. New and Edit ask for a folder through the scripted
 * interaction and refuse one already listed, comparing with letter case. Delete asks first. Each
 * check box writes active Y or N at once. On closing, the window rewrites the element in its list
 * order, which sorts without regard to case (/A/, /b/, /B/, /c/), leaves the menu and deletes
 * itself.
 */
#include "config/widgets/paths.h"

#include "common/scripted_interaction.h"
#include "fake_owner.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QListWidget>
#include <QPointer>

namespace {

// Two paths out of sorted order, /b/ active and /A/ inactive, so a test can see when the window
// rewrites them sorted.
constexpr const char* kTwo =
    R"(<config><paths><path value="/b/" active="Y"/><path value="/A/" active="N"/></paths></config>)";

// Opens the window over owner; the window deletes itself when closed.
TfrmPaths* Open(TFakeOwner& owner) {
  // No delete follows: the window removes itself on close, which the first test checks through a
  // QPointer.
  auto* window = new TfrmPaths(owner);
  window->show();
  return window;
}

// Joins each folder with + for active or - for inactive, so "/A/-/b/+" means /A/ unchecked then
// /b/ checked, in list order.
std::string Listed(const TfrmPaths& window) {
  std::string text;
  for (const TSearchPath& entry : window.Entries())
    text += entry.Folder + (entry.Active ? "+" : "-");
  return text;
}

}  // namespace

TEST(Paths, WithoutPathsAnEmptyElementIsCreatedAndEditDeleteAreOff) {
  TFakeOwner owner(R"(<config><mainForm/></config>)");
  QPointer<TfrmPaths> window = Open(owner);
  EXPECT_EQ(window->windowTitle(), "Paths");
  EXPECT_EQ(window->pos(), QPoint(50, 50));
  // With no <paths> child present, the window adds an empty one on opening.
  EXPECT_EQ(owner.Child("paths"), "<paths/>");
  EXPECT_EQ(window->List().count(), 0);
  EXPECT_FALSE(window->actEdit->isEnabled());
  EXPECT_FALSE(window->actDelete->isEnabled());
  EXPECT_EQ(owner.menu, std::vector<std::string>{"Paths"});
  window->close();
  // close only posts the deletion; delivering the posted DeferredDelete events runs it, so the
  // QPointer can be seen null.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());
  EXPECT_TRUE(owner.menu.empty());
}

TEST(Paths, NewAddsACheckedFolderSortedRefusesATwinAndAcceptsOneThatDiffersInCase) {
  TFakeOwner owner(kTwo);
  TScriptedScope script;
  TfrmPaths* window = Open(owner);
  // Answers for three New runs: /c/ is added, /b/ is a duplicate whose warning takes Answer(0),
  // and /B/ is accepted.
  script->Folder("/c/").Folder("/b/").Answer(0).Folder("/B/");
  window->actNew->trigger();
  // Only one New has run so far, so exactly one folder prompt is recorded.
  ASSERT_EQ(script->Asked().size(), 1u);
  EXPECT_EQ(script->Asked()[0].title, "Path for searching");
  EXPECT_EQ(script->Asked()[0].prompt, "Choose Path [New]");
  EXPECT_EQ(script->Asked()[0].initial, "");
  EXPECT_EQ(Listed(*window), "/A/-/b/+/c/+");
  const std::string written =
      R"(<paths><path value="/A/" active="N"/><path value="/b/" active="Y"/><path value="/c/" active="Y"/></paths>)";
  EXPECT_EQ(owner.Child("paths"), written);

  window->actNew->trigger();
  EXPECT_EQ(script->Texts(), std::vector<std::string>{"Duplicate path."});
  EXPECT_EQ(owner.Child("paths"), written);
  // On Linux /B/ and /b/ are two folders.
  window->actNew->trigger();
  EXPECT_EQ(Listed(*window), "/A/-/b/+/B/+/c/+");
  EXPECT_TRUE(script->AllAnswersUsed());
  window->close();
}

TEST(Paths, EditingAnEntryToItsOwnFolderIsAccepted) {
  TFakeOwner owner(kTwo);
  TScriptedScope script;
  TfrmPaths* window = Open(owner);
  window->List().setCurrentRow(1);  // /A/, unchecked
  // /a/ differs from the entry's own /A/ only in case and is taken; /b/ then matches the other
  // entry.
  script->Folder("/a/").Folder("/b/").Answer(0);
  window->actEditExecute();
  EXPECT_EQ(script->Asked()[0].prompt, "Choose Path [Edit]");
  EXPECT_EQ(script->Asked()[0].initial, "/A/");
  EXPECT_EQ(Listed(*window), "/a/-/b/+");
  // Onto another entry's folder: refused.
  window->List().setCurrentRow(0);
  window->actEditExecute();
  EXPECT_EQ(script->Texts(), std::vector<std::string>{"Duplicate path."});
  EXPECT_EQ(Listed(*window), "/a/-/b/+");
  window->close();
}

TEST(Paths, DeleteAsksAndNoStillRewritesTheListSorted) {
  TFakeOwner owner(kTwo);
  TScriptedScope script;
  TfrmPaths* window = Open(owner);
  window->List().setCurrentRow(0);
  script->Press("No");
  // Row 0 is /b/, since on opening the list keeps the element's order; after No both entries stay,
  // but the element is already rewritten with /A/ first.
  window->actDeleteExecute();
  ASSERT_EQ(script->Asked().size(), 1u);
  const TMessageBoxParams& asked = script->Asked()[0].params;
  // \r separates the lines of the message text.
  EXPECT_EQ(asked.Text, "Deleting the path '/b/'\rContinue?");
  EXPECT_EQ(asked.DefaultButton, qbNo);
  EXPECT_EQ(asked.EscapeResult, qbNo);
  EXPECT_EQ(owner.Child("paths"),
            R"(<paths><path value="/A/" active="N"/><path value="/b/" active="Y"/></paths>)");

  script->Press("Yes");
  window->actDeleteExecute();
  EXPECT_EQ(owner.Child("paths"), R"(<paths><path value="/A/" active="N"/></paths>)");
  script->Press("Yes");
  window->actDeleteExecute();
  EXPECT_EQ(owner.Child("paths"), "<paths/>");
  // With the last entry gone nothing is selected, so Delete is disabled.
  EXPECT_FALSE(window->actDelete->isEnabled());
  window->close();
}

TEST(Paths, ACheckBoxChangeReachesTheDocumentAtOnceAndOnClosing) {
  TFakeOwner owner(kTwo);
  TfrmPaths* window = Open(owner);
  window->List().item(0)->setCheckState(Qt::Unchecked);  // /b/
  // In place: the manager may save before this window closes.
  EXPECT_EQ(owner.Child("paths"),
            R"(<paths><path value="/b/" active="N"/><path value="/A/" active="N"/></paths>)");
  // Item 1 is /A/; closing then writes both entries sorted, /A/ first.
  window->List().item(1)->setCheckState(Qt::Checked);
  window->close();
  EXPECT_EQ(owner.Child("paths"),
            R"(<paths><path value="/A/" active="Y"/><path value="/b/" active="N"/></paths>)");
}
