/*
 * These tests check how the manager window and the unattended run share one configuration file.
 * TRecords writes a good set and a damaged set, plus a configuration whose only active path is
 * their folder. RunUnattended takes the configuration lock, loads the document, runs and saves it.
 * Open then builds a TMainForm on the same file. Rows flattens the window's list into one string,
 * so a test can compare the whole list at once. The lock taken by a run must be released before
 * Open, because the window is not created while another holder has it.
 */
#include "manager/widgets/mainform.h"

#include "config/config.h"
#include "config/configlock.h"
#include "config/udfxml.h"
#include "manager/sfvlist.h"
#include "manager/unattendedrun.h"
#include "manager/widgets/manageractions.h"
#include "sfv/crc.h"
#include "sfv/crcsourcepool.h"

#include "common/scripted_interaction.h"
#include "common/temp_tree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QToolButton>

#include <sstream>

namespace {

using ::testing::HasSubstr;

// Computes the CRC-32 of the bytes in the text form an SFV line carries, using the usual all-ones
// start value and final inversion around UpdateCRC32. The good set's listed CRC therefore matches
// its file.
std::string CRCOf(const std::string& bytes) {
  return CRCToText(UpdateCRC32(0xFFFFFFFF, bytes.data(), bytes.size()) ^ 0xFFFFFFFF);
}

// Ignores each finished SFV, because the tests read the outcome from the saved configuration
// instead.
class TNoObserver final : public TUnattendedRunObserver {
 public:
  void EndSFV(const std::string&, TVerifyResult) override {}
};

// A configuration searching "sets/", which holds the good set "good" and the
// damaged set "bad".
struct TRecords {
  TTempTree tree;
  TScriptedScope script;
  // Declared after tree, so tree is already constructed when this initializer calls tree.File.
  // Moving it above tree would call File on an unbuilt member.
  std::string config = tree.File("c.xml");
  std::unique_ptr<TMainForm> form;

  TRecords() {
    // Each name gets a .rar holding "bytes of <name>" and an SFV listing it. The bad set lists
    // 00000000 instead of the real CRC, so only good can verify.
    for (const std::string name : {"good", "bad"}) {
      const std::string bytes = "bytes of " + name;
      tree.Write("sets/" + name + ".rar", bytes);
      tree.Write("sets/" + name + ".sfv",
                 name + ".rar " + (name == "bad" ? "00000000" : CRCOf(bytes)) + "\r\n");
    }
    tree.Write("c.xml",
               "<config defaultLoadAction=\"2\" checkForNewVersion=\"N\"><paths><path "
               "value=\"" +
                   tree.Path() + "sets/\" active=\"Y\"/></paths></config>");
  }
  // What checkwell-verify --manager does with the configuration.
  void RunUnattended(const TUnattendedRunOptions& options = {}) const {
    // The lock is held from before LoadConfig until after SaveConfig, so no window can open and
    // write the file in between. A null lock means someone else holds it, and the assertion ends
    // the helper.
    const std::unique_ptr<TConfigLock> lock = TConfigLock::Acquire(config);
    ASSERT_NE(nullptr, lock);
    pugi::xml_document document;
    LoadConfig(document, config);
    TNoObserver observer;
    TCRCSourcePool sources(1);
    TUnattendedRun(document, options).Run(observer, sources);
    SaveConfig(document, config);
  }
  void Open() {
    form = std::make_unique<TMainForm>(config);
    form->resize(800, 400);
  }
  // Each row becomes filename=status:mark followed by a semicolon, for example "good.sfv=Verified
  // OK:S;".
  std::string Rows() const {
    std::string text;
    for (int row = 0; row < form->List().RowCount(); ++row)
      text += form->List().Filename(row) + "=" + form->List().Status(row) + ":" +
              form->List().Marked(row) + ";";
    return text;
  }
};

TEST(MainFormRecords, TheManagerShowsWhatAnUnattendedRunRecorded) {
  TRecords r;
  // The run must finish and drop its lock before Open, or the form would refuse to be created.
  r.RunUnattended();
  r.Open();
  ASSERT_TRUE(r.form->Created());
  r.form->Actions().actStartSearchOnly->trigger();
  // Only good comes back with the status and S mark the run recorded. Bad, which the run left
  // unmarked, is listed as Waiting with mark N.
  EXPECT_EQ(r.Rows(), "bad.sfv=Waiting:N;good.sfv=Verified OK:S;");
}

TEST(MainFormRecords, TheConfigurationHasOneWriterInEitherOrder) {
  TRecords r;
  {
    // A run holds it: the manager does not open, and says why.
    const std::unique_ptr<TConfigLock> run = TConfigLock::Acquire(r.config);
    // Answer(0) replies to the one message the refused window shows, and Texts then holds exactly
    // that message.
    r.script->Answer(0);
    r.Open();
    EXPECT_FALSE(r.form->Created());
    ASSERT_EQ(1u, r.script->Texts().size());
    EXPECT_THAT(r.script->Texts()[0], HasSubstr("An unattended check"));
    // The uncreated form is discarded before the lock leaves scope, so the next Open builds a
    // fresh window.
    r.form.reset();
  }
  // The manager holds it for its life: a run gets nothing until it has closed.
  r.Open();
  ASSERT_TRUE(r.form->Created());
  EXPECT_EQ(nullptr, TConfigLock::Acquire(r.config));
  // Closed, it has made its last save, and a run may go ahead.
  r.form->close();
  // The temporary lock returned here is released at the end of the statement.
  EXPECT_NE(nullptr, TConfigLock::Acquire(r.config));
}

TEST(MainFormRecords, RecheckCatchesASkippedSetThatRottedAndExportListsIt) {
  TRecords r;
  r.RunUnattended();
  // Verified good long ago, and damaged since.
  {
    pugi::xml_document document;
    LoadConfig(document, r.config);
    // Gives every skip entry a fixed, long-past last-verified time, so the age prompt answered
    // below with 365 selects it.
    for (pugi::xml_node entry : document.document_element().child("skip").children())
      SetAttribute(entry, kLastVerifiedAttribute, "2024-01-01T00:00:00");
    SaveConfig(document, r.config);
  }
  // Changes good.rar after the run verified it, so its listed CRC no longer matches.
  r.tree.Write("sets/good.rar", "bytes of good, rotted");
  r.Open();
  ASSERT_TRUE(r.form->Created());
  r.form->show();
  r.form->Actions().actStartSearchOnly->trigger();
  // Start's drop-down offers it after the five modes.
  QMenu* start = nullptr;
  // Finds the tool button whose default action is actStart and takes its drop-down menu.
  for (QToolButton* button : r.form->findChildren<QToolButton*>())
    if (button->defaultAction() == r.form->Actions().actStart) start = button->menu();
  ASSERT_NE(nullptr, start);
  ASSERT_EQ(6, start->actions().size());
  EXPECT_EQ(r.form->Actions().actRecheckVerifiedBefore, start->actions()[5]);
  r.script->Input("365");
  r.form->Actions().actRecheckVerifiedBefore->trigger();
  EXPECT_EQ(r.Rows(), "bad.sfv=Failed:N;good.sfv=Failed:S;");

  const std::string exported = r.tree.File("list.json");
  r.script->Input(exported);
  r.form->Actions().actExportList->trigger();
  // The export is read as one JSON object per line. Record 2 must be the file record for good.rar
  // with its listed CRC, and record 3 must report Failed.
  std::istringstream lines(r.tree.Read("list.json"));
  std::vector<QJsonObject> records;
  for (std::string line; std::getline(lines, line);)
    records.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(line)).object());
  ASSERT_EQ(4u, records.size());
  EXPECT_EQ("file", records[2]["record"].toString());
  EXPECT_EQ(QString::fromStdString(r.tree.File("sets/good.rar")), records[2]["file"].toString());
  EXPECT_EQ(QString::fromStdString(CRCOf("bytes of good")), records[2]["listedCRC"].toString());
  EXPECT_EQ("Failed", records[3]["result"].toString());
  // Confirms that both scripted inputs, the age and the export path, were consumed.
  EXPECT_TRUE(r.script->AllAnswersUsed());
}

}  // namespace
