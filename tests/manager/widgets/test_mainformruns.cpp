/*
 * These tests drive the manager window's runs on real sets in a temporary tree: search, check,
 * stop, close during a run, and the visual check. TRunFixture writes a configuration with one
 * active and one inactive path and builds the form at once. Set writes SFVs whose CRCs match their
 * files unless one is asked to be damaged. The tests read the results as soon as the triggered
 * action returns. To act in the middle of a run, they install a callback through PumpEveryYield
 * that runs each time the run yields, and stop or close the window from there. Rows flattens the
 * list into name=status:mark text.
 */
#include "manager/widgets/mainform.h"

#include "checkwindow/widgets/checksfvwindow.h"
#include "common/scripted_interaction.h"
#include "common/temp_tree.h"
#include "dataset/ntierdataset.h"
#include "dataset/widgets/ntiergrid.h"
#include "manager/sfvlist.h"
#include "manager/widgets/mainform_helpers.h"
#include "manager/widgets/manageractions.h"
#include "sfv/crc.h"
#include "support/pacer.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QTest>
#include <QToolButton>

#include <cstdlib>

namespace {

// CRC-32 in SFV text form, with the all-ones start value and final inversion, so listed CRCs match
// the written files.
std::string CRCOf(const std::string& bytes) {
  return CRCToText(UpdateCRC32(0xFFFFFFFF, bytes.data(), bytes.size()) ^ 0xFFFFFFFF);
}

struct TRunFixture {
  TTempTree tree;
  TScriptedScope script;
  std::unique_ptr<TMainForm> form;

  // Active configured paths "sets/" and "more/" (inactive), plus what `attributes` adds.
  explicit TRunFixture(const std::string& attributes = "") {
    tree.MakeDir("sets/");
    tree.MakeDir("more/");
    // The start-up version check stays off: the test's events must not reach for the site.
    const std::string check = attributes.find("checkForNewVersion") == std::string::npos
                                  ? "checkForNewVersion=\"N\" "
                                  : "";
    // The fixture's own checkForNewVersion="N" is added only when the caller's attributes don't
    // name it. The same attribute twice on one element would not be well-formed XML.
    tree.Write("c.xml", "<config " + check + attributes + "><paths><path value=\"" + tree.Path() +
                            "sets/\" active=\"Y\"/><path value=\"" + tree.Path() +
                            "more/\" active=\"N\"/></paths></config>");
    // The form is built before any Set call, so the sets a test writes afterwards are found only
    // by the searches it triggers.
    form = std::make_unique<TMainForm>(tree.File("c.xml"));
    form->resize(900, 400);
  }
  // A set in folder with `files` listed files; bad damages the last listed CRC.
  void Set(const std::string& folder, const std::string& name, int files = 2, bool bad = false) {
    // For example, Set("sets/", "x", 2, true) writes x0.rar and x1.rar, and x.sfv listing x0.rar
    // with its real CRC and x1.rar with 00000000.
    std::string sfv;
    for (int i = 0; i < files; ++i) {
      const std::string file = name + std::to_string(i) + ".rar";
      const std::string bytes = "bytes of " + file;
      tree.Write(folder + file, bytes);
      sfv += file + " " + (bad && i == files - 1 ? "00000000" : CRCOf(bytes)) + "\r\n";
    }
    tree.Write(folder + name + ".sfv", sfv);
  }
  std::string Rows() const { return RowsText(*form); }
  // The global qualifier reaches the free helper of the same name; without it the call would
  // recurse into this member.
  void PumpEveryYield(std::function<void()> during) { ::PumpEveryYield(*form, std::move(during)); }
  QList<TfrmCheckSFV*> CheckWindows() const {
    // Counts only check windows whose direct parent is the form.
    return form->findChildren<TfrmCheckSFV*>(Qt::FindDirectChildrenOnly);
  }
};

// The run on load is a run like one from "Start": good sets marked Skip, and the
// commands that act on rows usable afterwards.
TEST(MainFormRuns, TheRunOnLoadEndsLikeAnyRun) {
  // The caller names checkForNewVersion itself, so the constructor adds no second copy.
  TRunFixture f(R"(checkForNewVersion="N" defaultLoadAction="1")");
  f.Set("sets/", "good");
  f.form->show();
  // The run on load starts only once the window is shown and the event loop turns. The test
  // therefore polls for up to about two seconds (200 × 10 ms) for Complete, then lets remaining
  // events settle before asserting.
  for (int i = 0; i < 200 && f.form->RunStateText() != "Complete"; ++i) QTest::qWait(10);
  QTest::qWait(50);
  EXPECT_EQ(f.Rows(), "good.sfv=Verified OK:S;");
  EXPECT_TRUE(f.form->Actions().actVisualCheckSFV->isEnabled());
  EXPECT_TRUE(f.form->Actions().actStart->isEnabled());
  EXPECT_FALSE(f.form->Actions().actStop->isEnabled());
}

TEST(MainFormRuns, SearchAndCheckAllVerifiesTheActiveFoldersAndMarksGoodSetsSkip) {
  TRunFixture f;
  f.Set("sets/", "good");
  // The damaged set sits in a subfolder of the active path and is still found. more/ is inactive,
  // so "elsewhere" never appears, and the summary counts 2 files.
  f.Set("sets/sub/", "bad", 2, true);
  f.Set("more/", "elsewhere");
  f.form->show();
  f.form->Actions().actStartSearchAndCheck->trigger();
  EXPECT_EQ(f.Rows(), "bad.sfv=Failed:N;good.sfv=Verified OK:S;");
  EXPECT_EQ(f.form->RunStateText(), "Complete");
  EXPECT_EQ(f.form->SummaryText(), "2 files, 0 Waiting, 1 Verified OK, 0 Accepted, 1 Failed");
  EXPECT_TRUE(f.form->Actions().actStart->isEnabled());
  EXPECT_FALSE(f.form->Actions().actStop->isEnabled());
  // Screenshot mode only: adds more sets and a malformed SFV, drops good.sfv from the skip list,
  // runs again and widens the columns. Path becomes 470 wide, and every column except Glyph
  // becomes 150.
  if (const char* shot = std::getenv("CHECKWELL_SCREENSHOT")) {
    for (const char* name : {"movie.cd1", "movie.cd2", "album"}) f.Set("sets/", name, 3);
    f.Set("sets/x/", "damaged", 4, true);
    f.tree.Write("sets/y/notes.sfv", "broken.rar 1234\r\n");
    f.form->List().RemoveMarkEntries(f.form->List().GetSkipList(), f.tree.Path() + "sets/good.sfv");
    f.form->Actions().actStartSearchAndCheck->trigger();
    TNTierGrid& grid = f.form->Grid();
    for (int column = 0; column < grid.ColCount(); ++column) {
      const std::string name = grid.Columns(column).Name;
      if (name != "Glyph") grid.SetColumnWidth(column, name == "Path" ? 470 : 150);
    }
    QApplication::processEvents();
    f.form->grab().save(QString::fromLocal8Bit(shot));
  }
}

TEST(MainFormRuns, SearchOnlyNeverMarksAndLaunchedPathsWinOverConfiguredOnes) {
  TRunFixture f;
  f.Set("sets/", "configured");
  f.Set("launched/", "launched");
  f.form->show();
  // While launched paths are set, the search lists only those folders and ignores the configured
  // ones.
  f.form->SetLaunchedPaths({f.tree.Path() + "launched"});
  f.form->Actions().actStartSearchOnly->trigger();
  EXPECT_EQ(f.Rows(), "launched.sfv=Waiting:N;");
  f.form->LaunchedPathsToggle().click();  // up: the configured paths again
  f.form->Actions().actStartSearchOnly->trigger();
  EXPECT_EQ(f.Rows(), "configured.sfv=Waiting:N;");
  // A row set to Verified OK by hand, followed by another search-only pass, must leave the skip
  // list empty.
  f.form->List().SetStatus(0, "Verified OK");
  f.form->Actions().actStartSearchOnly->trigger();
  EXPECT_EQ(f.form->Config().document_element().child("skip").first_child(), pugi::xml_node());
}

TEST(MainFormRuns, WithoutActivePathsOrADefaultStartTheWindowOnlyAsks) {
  TRunFixture f;
  // Turns off the only active path in memory. The two scripted "&No" presses answer the question
  // about paths, and the question about the missing default Start action, because the fixture sets
  // none.
  f.form->Config().document_element().child("paths").first_child().attribute("active") = "N";
  f.script->Press("&No").Press("&No");
  f.form->Actions().actStartSearchAndCheck->trigger();
  EXPECT_EQ(f.form->List().RowCount(), 0);
  EXPECT_EQ(f.form->RunStateText(), "Complete");
  f.form->Actions().actStart->trigger();
  EXPECT_EQ(f.script->Texts(),
            (std::vector<std::string>{
                "There are no active paths. Would you like to set up paths now?",
                "There is no default \"Start\" action. Would you like to choose one now?"}));
}

TEST(MainFormRuns, StopDuringTheSearchKeepsTheRowsFoundAndChecksNone) {
  TRunFixture f;
  for (const char* folder : {"sets/a/", "sets/b/", "sets/c/", "sets/d/"}) f.Set(folder, "x");
  bool lockedMeanwhile = false;
  // Rows appear while the search runs. At the first yield with at least one row, this records
  // whether the row commands and the hidden-rows checkbox are disabled, then stops the run.
  f.PumpEveryYield([&] {
    if (f.form->List().RowCount() == 0) return;
    lockedMeanwhile = !f.form->Actions().actRemoveDone->isEnabled() &&
                      !f.form->Actions().actStartCheckAll->isEnabled() &&
                      !f.form->findChild<QCheckBox*>("chkShowHidden")->isEnabled();
    f.form->Actions().actStop->trigger();
  });
  f.form->Actions().actStartSearchAndCheck->trigger();
  EXPECT_TRUE(lockedMeanwhile);
  EXPECT_GE(f.form->List().RowCount(), 1);
  // Four sets exist, so fewer than four rows shows the stop cut the search short. All found rows
  // remain Waiting.
  EXPECT_LT(f.form->List().RowCount(), 4);
  for (int row = 0; row < f.form->List().RowCount(); ++row)
    EXPECT_EQ(f.form->List().Status(row), "Waiting");
  EXPECT_EQ(f.form->RunStateText(), "Complete");
  EXPECT_TRUE(f.form->findChild<QCheckBox*>("chkShowHidden")->isEnabled());
}

// The search leaves the SFVs of the rows the check verifies to the check; a stop
// at any point still leaves every listed row with the entries of its SFV.
TEST(MainFormRuns, EveryRowHasItsEntriesHoweverSearchAndCheckAllEnds) {
  enum class TStop { Never, InTheSearch, InTheCheck };
  for (const TStop stop : {TStop::Never, TStop::InTheSearch, TStop::InTheCheck}) {
    // Labels any failure with the stop mode as 0, 1 or 2.
    SCOPED_TRACE(static_cast<int>(stop));
    TRunFixture f("markGoodAsSkipAuto=\"N\"");
    for (const char* folder : {"sets/a/", "sets/b/", "sets/c/"}) f.Set(folder, "x");
    bool stopped = false;
    f.PumpEveryYield([&] {
      const TSFVList& list = f.form->List();
      // InTheCheck waits until all three sets are listed and the second row is running, so the
      // stop lands inside the check and not the search.
      const bool due = (stop == TStop::InTheSearch && list.RowCount() >= 1) ||
                       (stop == TStop::InTheCheck && list.RowCount() == 3 &&
                        list.Status(1).starts_with("Running"));
      // The flag makes sure the stop is triggered only once, however many more yields follow.
      if (!stopped && due) {
        stopped = true;
        f.form->Actions().actStop->trigger();
      }
    });
    f.form->Actions().actStartSearchAndCheck->trigger();
    EXPECT_EQ(stopped, stop != TStop::Never);
    ASSERT_GE(f.form->List().RowCount(), 1);
    for (int row = 0; row < f.form->List().RowCount(); ++row) {
      // Whichever way the run ended, each row's details must still name both files of its SFV.
      const std::string details = f.form->List().FileDetails(row);
      EXPECT_NE(details.find("x0.rar"), std::string::npos) << row << ": " << details;
      EXPECT_NE(details.find("x1.rar"), std::string::npos) << row << ": " << details;
    }
  }
}

TEST(MainFormRuns, CheckWaitingOnlyAfterAStoppedRunPicksUpTheAbortedAndWaitingRows) {
  TRunFixture f("markGoodAsSkipAuto=\"N\" defaultStartAction=\"2\"");
  for (const char* name : {"a", "b", "c"}) f.Set("sets/", name, 3);
  f.form->Actions().actStartSearchOnly->trigger();
  // Row 2 is marked Failed by hand before the check, to show that a failed row is kept.
  f.form->List().SetStatus(2, "Failed");
  bool stopped = false;
  f.PumpEveryYield([&] {
    // Stops while row 1 is running, so row 0 is verified, row 1 becomes Aborted, and row 2 is
    // never reached.
    if (!stopped && f.form->List().Status(1).starts_with("Running")) {
      stopped = true;
      f.form->Actions().actStop->trigger();
    }
  });
  f.form->Actions().actStartCheckAll->trigger();
  EXPECT_EQ(f.Rows(), "a.sfv=Verified OK:N;b.sfv=Aborted:N;c.sfv=Failed:N;");
  // Row 0 is set back to Waiting, so the next run rechecks it along with the Aborted row. Row 2
  // keeps its Failed status.
  f.form->List().SetStatus(0, "Waiting");
  f.form->Actions().actStart->trigger();  // the default: Check Waiting Only
  EXPECT_EQ(f.Rows(), "a.sfv=Verified OK:N;b.sfv=Verified OK:N;c.sfv=Failed:N;");
}

// Closing the window during a run saves the configuration, and the good sets'
// automatic Skip, made when the run has ended below the close, is saved too.
TEST(MainFormRuns, ClosingDuringARunSavesTheMarksTheRunEndsWith) {
  TRunFixture f;
  for (const char* name : {"a", "b", "c"}) f.Set("sets/", name, 3);
  f.form->Actions().actStartSearchOnly->trigger();
  f.form->show();
  bool closed = false;
  f.PumpEveryYield([&] {
    // Closes the window while row 1 is running. The check stops there, so b and c stay Waiting.
    if (!closed && f.form->List().Status(1).starts_with("Running")) {
      closed = true;
      f.form->close();
    }
  });
  f.form->Actions().actStartCheckAll->trigger();
  EXPECT_EQ(f.Rows(), "a.sfv=Verified OK:S;b.sfv=Waiting:N;c.sfv=Waiting:N;");
  const std::string saved = f.tree.Read("c.xml");
  // The default fixture leaves automatic Skip on, so the saved file must hold a's verified entry
  // and nothing about b.
  EXPECT_NE(saved.find("a.sfv\" status=\"Verified OK\""), std::string::npos) << saved;
  EXPECT_EQ(saved.find("b.sfv"), std::string::npos) << saved;
}

TEST(MainFormRuns, VisualCheckOpensOneWindowPerSFVAndTheHandBackChecksTheRowAgain) {
  TRunFixture f("markGoodAsSkipAuto=\"N\"");
  f.Set("sets/", "set", 3);
  f.form->show();
  f.form->Actions().actStartSearchOnly->trigger();
  f.form->Actions().actVisualCheckSFV->trigger();
  ASSERT_EQ(f.CheckWindows().size(), 1);
  TfrmCheckSFV* window = f.CheckWindows()[0];
  EXPECT_EQ(window->SFVPath(), f.tree.Path() + "sets/set.sfv");
  // Opening the visual check also verifies the row.
  EXPECT_EQ(f.Rows(), "set.sfv=Verified OK:N;");
  // Again: the open window comes forward, nothing is verified.
  f.form->List().SetStatus(0, "Waiting");
  f.form->Actions().actVisualCheckSFV->trigger();
  EXPECT_EQ(f.CheckWindows().size(), 1);
  EXPECT_EQ(f.Rows(), "set.sfv=Waiting:N;");

  // The window rewrote the SFV (one entry less) and hands it back.
  f.tree.Write("sets/set.sfv", "set0.rar " + CRCOf("bytes of set0.rar") + "\r\n");
  window->close();
  // Delivers pending deferred deletions, so the closed window is gone before the hand-back. The
  // one window counted afterwards is the one showing the rewritten SFV.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The recheck path has to be set before the posted WM_RECHECKSFV event is handled, because the
  // event carries no path itself.
  f.form->SetRecheckPath(f.tree.Path() + "sets/set.sfv");
  QCoreApplication::postEvent(f.form.get(), new QEvent(WM_RECHECKSFV));
  QCoreApplication::processEvents();
  ASSERT_EQ(f.CheckWindows().size(), 1);
  EXPECT_EQ(f.CheckWindows()[0]->Rows().RowCount(), 1);
  EXPECT_EQ(f.Rows(), "set.sfv=Verified OK:N;");
  // After the recheck, the row's details drop set1.rar, which the rewritten SFV no longer lists,
  // and the summary counts one file.
  EXPECT_EQ(f.form->List().FileDetails(0).find("set1.rar"), std::string::npos);
  EXPECT_EQ(f.form->SummaryText(), "1 file, 0 Waiting, 1 Verified OK, 0 Accepted, 0 Failed");
}

}  // namespace
