/*
 * Exercises the set commands (move, copy, zip, delete, rename, default actions and empty folder
 * removal) against a fake host that keeps the list's rows and selection in plain vectors. Each
 * test builds SFV sets in a temporary tree with the fixture's AddSet, which writes the listed
 * files, the SFV text and the fileDetails XML that the row carries, and selects the new row.
 * Dialog answers are scripted in order before the command runs, either through the fixture's
 * script_ or a local TScriptedInteraction with its scope. The tests then check the files left on
 * disk, the private trash, the texts shown, the row flags and the config attributes the commands
 * write.
 */
#include "manager/setcommands.h"

#include "../fileops/fault_helpers.h"
#include "common/environment.h"
#include "common/scripted_interaction.h"
#include "common/temp_tree.h"
#include "fileops/fileprogress.h"
#include "fileops/ziparchive.h"

#include <gtest/gtest.h>

#include <zip.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace {

// The list as the set commands see it: rows, a selection and a status bar.
class TFakeHost : public TSetCommandHost {
 public:
  // Indexed by row number; the values in selected are indices into this vector.
  std::vector<TSetRow> rows;
  // Row indices in selection order; its size is also ActionRowCount, so every selected row is
  // acted on.
  std::vector<int> selected;
  // Returned by SearchFolders; the constructor puts the tree root here, which bounds how far empty
  // folder removal may climb.
  std::vector<std::string> searchFolders;
  // Every ShowStatusText call is appended, so tests can look at the first text ("Creating ...") or
  // the latest one ("Testing ...").
  std::vector<std::string> statusTexts;
  // One pair per RenameMarkEntry call; the rename test expects one pair only when the name really
  // changed.
  std::vector<std::pair<std::string, std::string>> renamedMarks;
  // The last name passed to ResortAndLocate, left empty if it was never called.
  std::string located;
  // Rows handed to CheckAgain, in call order.
  std::vector<int> checkedAgain;
  // Called on each AbortRequested; when it is unset, no abort is ever reported.
  std::function<bool()> abortWhen;  // the user's Stop
  // Run on each Yield; one test uses it to change a file at a chosen moment and then clears it.
  std::function<void()> onYield;    // what happens while the window waits
  // BeginBusy adds one and EndBusy takes one away, so 0 after a command means the calls were
  // balanced.
  int busy = 0;

  // The rows acted on are exactly the selected ones.
  int ActionRowCount() const override { return static_cast<int>(selected.size()); }
  // Does nothing, so the selection stays exactly as the test built it.
  void EnsureSelection() override {}
  int SelectedCount() const override { return static_cast<int>(selected.size()); }
  // at() throws for an n past the selection, so a command that reads too far fails the test.
  int SelectedRow(int n) const override { return selected.at(static_cast<size_t>(n)); }
  // Returns a copy; a command can change a row only through the setters below.
  TSetRow Row(int row) const override { return rows.at(static_cast<size_t>(row)); }
  void SetMovedOrDeleted(int row) override {
    rows.at(static_cast<size_t>(row)).MovedOrDeleted = true;
  }
  void SetFilename(int row, const std::string& name) override {
    rows.at(static_cast<size_t>(row)).Filename = name;
  }
  void RenameMarkEntry(const std::string& from, const std::string& to) override {
    renamedMarks.emplace_back(from, to);
  }
  void ResortAndLocate(const std::string& filename) override { located = filename; }
  void BeginBusy() override { ++busy; }
  void EndBusy() override { --busy; }
  void ShowStatusText(const std::string& text) override { statusTexts.push_back(text); }
  void UpdateSummary() override {}
  void Repaint() override {}
  void Yield() override {
    if (onYield) onYield();
  }
  // False whenever no abortWhen function is installed.
  bool AbortRequested() const override { return abortWhen && abortWhen(); }
  std::vector<std::string> SearchFolders() const override { return searchFolders; }
  QObject* OperationOwner() const override { return nullptr; }
  void CheckAgain(int row) override { checkedAgain.push_back(row); }
};

// A progress display whose Cancel the user pressed at once.
class TCancellingProgress : public TFileOperationProgressFactory {
  class TDisplay : public TFileOperationProgress {
    // Every update reports false, which the last test expects the command to treat as the user's
    // Cancel.
    bool Update(const std::string&, std::uint64_t, std::uint64_t) override { return false; }
  };

 public:
  // Each call returns a new display, whatever the title and owner.
  std::unique_ptr<TFileOperationProgress> Create(const std::string&, QObject*) override {
    return std::make_unique<TDisplay>();
  }
};

// The sub folder name the command derives: the name less its last extension.
std::string ChangeFileExtForTest(const std::string& name) {
  // "Movie.Part.sfv" gives "Movie.Part", "...sfv" gives "..", "..sfv" gives "." and ".sfv" gives
  // ""; with no dot, rfind yields npos and the whole name is kept.
  return name.substr(0, name.rfind('.'));
}

// One file of a set: its name below the set's folder, an optional action attribute, and whether
// AddSet writes it to disk.
struct TListed {
  // The constructor is implicit from const char*, so a brace list such as {"a.rar"} makes a plain
  // file that is on disk.
  TListed(const char* n, const char* a = "", bool disk = true) : name(n), action(a), onDisk(disk) {}
  std::string name;
  std::string action;  // "", "IRD", "IRL"
  // False means the file is listed in the SFV and the details but never written, as with
  // "gone.rar" and "missing.rar".
  bool onDisk;
};

class SetCommandsTest : public ::testing::Test {
 protected:
  // trash_ is built from home_, which works only because home_ is declared before trash_; members
  // are constructed in declaration order, so swapping them would hand trash_ a home_ that is not
  // yet built.
  SetCommandsTest() : trash_(home_) {
    // Tests read and add attributes on config_.child("config"), so that element must exist before
    // any command runs.
    config_.append_child("config");
    // With the tree root as the search folder, folder removal may climb up to, but not past, the
    // root.
    host_.searchFolders = {tree_.Path()};
  }

  // Writes the SFV and its files below in/ and adds its row.
  int AddSet(const std::string& folder, const std::string& sfv, const std::vector<TListed>& files,
             const std::string& status = "Verified OK") {
    // folder must end in '/', because the returned path is joined directly to each file name
    // below.
    const std::string path = tree_.MakeDir(folder);
    std::string text, details = "<fileDetails>";
    for (const TListed& file : files) {
      // Files with onDisk false are skipped here but still listed in both the SFV text and the
      // details.
      if (file.onDisk) tree_.Write(folder + file.name, "data of " + file.name);
      // Every entry gets the CRC 00000000, in the SFV text and in the details alike.
      text += file.name + " 00000000\n";
      // The details carry absolute names, built from the set's folder.
      details += "<file name=\"" + path + file.name + "\" CRC=\"00000000\"";
      if (!file.action.empty()) details += " action=\"" + file.action + "\"";
      details += "/>";
    }
    // Written after the files, so an SFV that lists itself ends up holding the list text rather
    // than "data of ...".
    tree_.Write(folder + sfv, text);
    // The fields are the folder, the SFV name, the status, the details, "N" and a cleared
    // MovedOrDeleted flag.
    host_.rows.push_back({path, sfv, status, details + "</fileDetails>", "N", false});
    // The new row joins the selection, so commands that act on the selection take every set added
    // so far.
    host_.selected.push_back(static_cast<int>(host_.rows.size()) - 1);
    return static_cast<int>(host_.rows.size()) - 1;
  }

  // Returns every entry name in the archive, or an empty set when zip_open fails; zip_discard
  // closes it without writing.
  std::set<std::string> ZipEntries(const std::string& archive) {
    std::set<std::string> names;
    zip_t* zip = zip_open(archive.c_str(), ZIP_RDONLY, nullptr);
    if (!zip) return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i)
      names.insert(zip_get_name(zip, static_cast<zip_uint64_t>(i), 0));
    zip_discard(zip);
    return names;
  }

  TTempTree tree_;
  TTempTree home_;
  TPrivateTrash trash_;
  pugi::xml_document config_;
  TFakeHost host_;
  // Declared after host_ and config_, so both exist when commands_ is built with references to
  // them.
  TSetCommands commands_{host_, config_};
  TScriptedScope script_;
};

// The "Waiting" set is left without a question, the "Failed" one asks and is skipped on No, and
// only the "Verified OK" set is copied.
TEST_F(SetCommandsTest, RowFiltersAskOnlyForSetsThatAreNotGood) {
  AddSet("in/a/", "a.sfv", {{"a.rar"}}, "Waiting");
  AddSet("in/b/", "b.sfv", {{"b.rar"}}, "Failed");
  AddSet("in/c/", "c.sfv", {{"c.rar"}}, "Verified OK");
  const std::string out = tree_.MakeDir("out/");
  // The folder chooser returns out/, then the single question (about b.sfv) is answered No.
  script_->Folder(out).Press("&No");
  commands_.MoveOrCopy(TSetMode::Copy, TSetForm::Folder);
  EXPECT_EQ(script_->Texts(),
            std::vector<std::string>{"b.sfv is not Verified OK. Continue anyway?"});
  EXPECT_FALSE(tree_.Exists("out/a.sfv"));
  EXPECT_FALSE(tree_.Exists("out/b.sfv"));
  EXPECT_TRUE(tree_.Exists("out/c.rar"));
  // The chosen target folder is remembered in the currentDir attribute.
  EXPECT_EQ(std::string(config_.child("config").attribute("currentDir").value()), out);
  // Shows that BeginBusy and EndBusy calls were balanced.
  EXPECT_EQ(host_.busy, 0);
}

TEST_F(SetCommandsTest, MoveAndCopyCases) {
  struct TCase {
    const char* what;
    TSetMode mode;
    TSetForm form;
    std::string status;
    std::vector<TListed> files;
    // Names expected to exist below out/ afterwards.
    std::vector<std::string> atTarget;  // below out/
    std::vector<std::string> leftInSource;
    // A trailing '/' makes a folder, anything else a file holding "old".
    std::vector<std::string> clashes;  // made at out/ first
    std::vector<std::string> messages;
    // The expected MovedOrDeleted flag of the row afterwards.
    bool moved;
  };
  // Each case works in its own folder cN/.
  const auto in = [&](int n) { return tree_.Path() + "c" + std::to_string(n) + "/in/"; };
  const auto out = [&](int n) { return tree_.Path() + "c" + std::to_string(n) + "/out/"; };
  // The third case expects the message to name only a.rar although b.rar clashes as well, the
  // fourth puts a folder named x.sfv at the target, and the "Accepted" case expects the SFV at the
  // target to drop the IRL and IRD entries.
  const std::vector<TCase> cases = {
      {"sub folder entry",
       TSetMode::Move,
       TSetForm::Folder,
       "Verified OK",
       {{"sub/a.rar"}},
       {"x.sfv", "sub/a.rar"},
       {},
       {},
       {},
       true},
      {"sub folders form",
       TSetMode::Move,
       TSetForm::SubFolders,
       "Verified OK",
       {{"a.rar"}},
       {"Movie.Part/Movie.Part.sfv", "Movie.Part/a.rar"},
       {},
       {},
       {},
       true},
      {"first clash named",
       TSetMode::Move,
       TSetForm::Folder,
       "Verified OK",
       {{"a.rar"}, {"b.rar"}},
       {},
       {"x.sfv", "a.rar", "b.rar"},
       {"a.rar", "b.rar"},
       {"Moving " + in(2) + "x.sfv\r would cause " + out(2) +
        "a.rar and possibly more to be overwritten.\rAction aborted."},
       false},
      {"folder clash",
       TSetMode::Copy,
       TSetForm::Folder,
       "Verified OK",
       {{"a.rar"}},
       {},
       {"x.sfv", "a.rar"},
       {"x.sfv/"},
       {"Can't copy " + in(3) + "x.sfv\r to  " + out(3) +
        " because there is a folder with the same name.\rAction aborted."},
       false},
      {"IRL stays, folder kept",
       TSetMode::Move,
       TSetForm::Folder,
       "Verified OK",
       {{"a.rar"}, {"a.nfo", "IRL"}},
       {"x.sfv", "a.rar"},
       {"a.nfo"},
       {},
       {},
       true},
      {"accepted rewritten first",
       TSetMode::Move,
       TSetForm::Folder,
       "Accepted",
       {{"a.rar"}, {"a.nfo", "IRL"}, {"a.txt", "IRD"}, {"gone.rar", "", false}},
       {"x.sfv", "a.rar"},
       {"a.nfo"},
       {},
       {},
       true},
      {"copy keeps everything",
       TSetMode::Copy,
       TSetForm::Folder,
       "Verified OK",
       {{"a.rar"}},
       {"x.sfv", "a.rar"},
       {"x.sfv", "a.rar"},
       {},
       {},
       false},
  };
  // The index n picks the folder cN/, so the order of the cases matters: the messages above embed
  // in(2), out(2) and out(3).
  for (int n = 0; n < static_cast<int>(cases.size()); ++n) {
    const TCase& c = cases[static_cast<size_t>(n)];
    SCOPED_TRACE(c.what);
    const std::string prefix = "c" + std::to_string(n) + "/";
    // A SubFolders set is named Movie.Part.sfv so that the target sub folder Movie.Part is its
    // name less the extension.
    const std::string file = c.form == TSetForm::SubFolders ? "Movie.Part.sfv" : "x.sfv";
    const int row = AddSet(prefix + "in/", file, c.files, c.status);
    const std::string outFolder = tree_.MakeDir(prefix + "out/");
    for (const std::string& clash : c.clashes) {
      if (clash.back() == '/')
        tree_.MakeDir(prefix + "out/" + clash);
      else
        tree_.Write(prefix + "out/" + clash, "old");
    }
    TScriptedInteraction script;
    // One Answer(0) per expected message dismisses each one.
    for (size_t i = 0; i < c.messages.size(); ++i) script.Answer(0);
    TScopedUserInteraction scope(script);
    // MoveOrCopySet is called directly with the target, so no folder chooser is scripted here.
    const bool ran = c.form == TSetForm::SubFolders
                         ? commands_.MoveOrCopySet(c.mode, row, outFolder + "Movie.Part")
                         : commands_.MoveOrCopySet(c.mode, row, outFolder);
    // In these cases the set runs exactly when no clash was prepared.
    EXPECT_EQ(ran, c.clashes.empty());
    for (const std::string& name : c.atTarget)
      EXPECT_TRUE(tree_.Exists(prefix + "out/" + name)) << name;
    for (const std::string& name : c.leftInSource)
      EXPECT_TRUE(tree_.Exists(prefix + "in/" + name)) << name;
    EXPECT_EQ(script.Texts(), c.messages);
    EXPECT_EQ(host_.rows[static_cast<size_t>(row)].MovedOrDeleted, c.moved);
    // For the "Accepted" case: the rewritten SFV at the target no longer lists a.nfo (IRL) or
    // a.txt (IRD), and the IRD file went to the trash.
    if (c.status == "Accepted") {
      const std::string sfv = tree_.Read(prefix + "out/x.sfv");
      EXPECT_EQ(sfv.find("a.nfo"), std::string::npos);
      EXPECT_EQ(sfv.find("a.txt"), std::string::npos);
      EXPECT_TRUE(trash_.Holds("a.txt"));
    }
  }
}

TEST_F(SetCommandsTest, EmptiedFoldersClimbUntilNoAndNeverPastTheSearchFolder) {
  const int row = AddSet("in/deep/set/", "x.sfv", {{"a.rar"}});
  const std::string out = tree_.MakeDir("out/");
  // Asked for set/, then deep/; No keeps deep/ and ends the climb.
  script_->Folder(out).Press("&Yes").Press("&No");
  commands_.MoveOrCopy(TSetMode::Move, TSetForm::Folder);
  EXPECT_TRUE(host_.rows[row].MovedOrDeleted);
  EXPECT_EQ(script_->Texts(),
            (std::vector<std::string>{"The directory " + tree_.Path() + "in/deep/set/ is empty.\r" +
                                          "Would you like to remove it?",
                                      "The directory " + tree_.Path() + "in/deep/ is empty.\r" +
                                          "Would you like to remove it?"}));
  EXPECT_FALSE(tree_.Exists("in/deep/set"));
  EXPECT_TRUE(tree_.Exists("in/deep"));

  // Without asking, the climb stops at the search folder in/, which stays.
  config_.child("config").append_attribute("removeDirsWithoutAsking") = "Y";
  host_.searchFolders = {tree_.Path() + "in/"};
  // The climb removes deep/ and stops below the search folder in/.
  commands_.RemoveEmptyFolder(tree_.Path() + "in/deep/", false);
  EXPECT_FALSE(tree_.Exists("in/deep"));
  EXPECT_TRUE(tree_.Exists("in"));
}

// "Don't ask again" on the first empty folder holds for the rest of the command:
// with Yes it sets the option the Options dialog shows, with No it keeps them all.
TEST_F(SetCommandsTest, DontAskAgainAnswersTheLaterEmptyFolders) {
  struct TCase {
    const char* answer;
    bool removed;
    const char* option;
  };
  for (const TCase& c : {TCase{"&No", false, ""}, TCase{"&Yes", true, "Y"}}) {
    SCOPED_TRACE(c.answer);
    // c.answer + 1 skips the '&', giving the prefix "No/" or "Yes/", so the two cases work in
    // separate folders.
    const std::string prefix = std::string(c.answer + 1) + "/";
    AddSet(prefix + "in/a/", "a.sfv", {{"a.rar"}});
    AddSet(prefix + "in/b/", "b.sfv", {{"b.rar"}});
    // The search folder is the case's prefix, so in/ itself may go once both sets have left it.
    host_.searchFolders = {tree_.Path() + prefix};
    TScriptedScope script;
    // One checked answer to the first question has to serve the second emptied folder too.
    script->Folder(tree_.MakeDir(prefix + "out/")).PressChecked(c.answer);
    commands_.MoveOrCopy(TSetMode::Move, TSetForm::Folder);
    // Asked includes the folder chooser, so a size of 2 means only one folder question was put.
    ASSERT_EQ(script->Asked().size(), 2u);  // the folder chooser and one question
    EXPECT_EQ(script->Asked()[1].params.CheckBox, "Don't ask again");
    EXPECT_EQ(tree_.Exists(prefix + "in/a"), !c.removed);
    EXPECT_EQ(tree_.Exists(prefix + "in/b"), !c.removed);
    // in/ empties only after both sets have moved, and it is removed only in the Yes case.
    EXPECT_EQ(tree_.Exists(prefix + "in"), !c.removed);
    // pugixml returns "" for a missing attribute, so the No case expects no option to have been
    // written.
    EXPECT_STREQ(config_.child("config").attribute("removeDirsWithoutAsking").value(), c.option);
    // Clearing the rows keeps the first case's set out of the second case's selection.
    host_.rows.clear();
    host_.selected.clear();
  }
}

TEST_F(SetCommandsTest, CopyNeverOffersFolderRemoval) {
  AddSet("in/", "x.sfv", {{"a.rar"}});
  script_->Folder(tree_.MakeDir("out/"));
  commands_.MoveOrCopy(TSetMode::Copy, TSetForm::Folder);
  // No texts at all, so there was no question about the source folder.
  EXPECT_TRUE(script_->Texts().empty());
  EXPECT_FALSE(host_.rows[0].MovedOrDeleted);
}

TEST_F(SetCommandsTest, ZipMoveCopyAndOverwrite) {
  const int row = AddSet(
      "in/", "x.sfv",
      {{"a.rar"}, {"sub/b.rar"}, {"c.nfo", "IRL"}, {"d.txt", "IRD"}, {"missing.rar", "", false}});
  const std::string out = tree_.MakeDir("z/");
  const std::string archive = out + "x.zip";

  // Copy: packed and tested, nothing deleted.
  EXPECT_TRUE(commands_.ZipSet(TSetMode::Copy, row, out));
  // The archive takes the SFV's name with .zip and holds only the plain files, under their
  // relative paths, plus the SFV.
  EXPECT_EQ(ZipEntries(archive), (std::set<std::string>{"a.rar", "sub/b.rar", "x.sfv"}));
  EXPECT_TRUE(TestZipArchive(archive, nullptr).Ok);
  EXPECT_TRUE(tree_.Exists("in/a.rar"));
  EXPECT_TRUE(tree_.Exists("in/d.txt"));
  EXPECT_FALSE(host_.rows[row].MovedOrDeleted);
  // The first status text names the archive being created.
  EXPECT_EQ(host_.statusTexts.front(), "Creating " + archive);

  // Overwrite No: no activity at all.
  script_->Press("&No");
  tree_.Write("in/a.rar", "changed");
  EXPECT_TRUE(commands_.ZipSet(TSetMode::Move, row, out));
  EXPECT_TRUE(tree_.Exists("in/a.rar"));
  EXPECT_FALSE(trash_.Holds("x.zip"));

  // Yes: the old archive goes to the trash, the sources are deleted for good.
  script_->Press("&Yes");
  EXPECT_TRUE(commands_.ZipSet(TSetMode::Move, row, out));
  // Each of the two runs asked the overwrite question once.
  EXPECT_EQ(script_->Texts(), std::vector<std::string>(2, archive + " exists. Overwrite?"));
  EXPECT_TRUE(trash_.Holds("x.zip"));
  EXPECT_TRUE(TestZipArchive(archive, nullptr).Ok);
  // The packed sources and the SFV are gone; the IRD file went to the trash, the packed a.rar did
  // not, and the IRL file stays.
  for (const char* gone : {"in/a.rar", "in/sub/b.rar", "in/x.sfv", "in/d.txt"})
    EXPECT_FALSE(tree_.Exists(gone)) << gone;
  EXPECT_TRUE(trash_.Holds("d.txt"));
  EXPECT_FALSE(trash_.Holds("a.rar"));
  EXPECT_TRUE(tree_.Exists("in/c.nfo"));
  EXPECT_TRUE(host_.rows[row].MovedOrDeleted);
}

TEST_F(SetCommandsTest, ZipThatCannotBeCompletedDeletesNothingAndSaysWhy) {
  struct TCase {
    const char* what;
    std::function<void(const TTempTree&)> spoil;
    std::string listed;
    // The reason expected right after the set's folder in the message.
    std::string why;  // after the set's folder
  };
  const std::vector<TCase> cases = {
      {"a listed link",
       [](const TTempTree& t) { ::symlink("/etc/hostname", t.File("in/l.rar").c_str()); }, "l.rar",
       "l.rar: a link to a file outside the set was refused"},
      {"a name that climbs out", [](const TTempTree& t) { t.Write("secret.txt", "mine"); },
       "../secret.txt", "../secret.txt: outside "},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const int row = AddSet("in/", "x.sfv", {{"a.rar"}});
    c.spoil(tree_);
    // The second details entry is the spoiled one; the SFV text still lists only a.rar.
    host_.rows[static_cast<size_t>(row)].FileDetails =
        "<fileDetails><file name=\"" + tree_.Path() + "in/a.rar\" CRC=\"0\"/><file name=\"" +
        tree_.Path() + "in/" + c.listed + "\" CRC=\"0\"/></fileDetails>";
    const std::string out = tree_.MakeDir("z/");
    TScriptedInteraction script;
    // Dismisses the single failure message.
    script.Answer(0);
    TScopedUserInteraction scope(script);
    commands_.ZipSet(TSetMode::Move, row, out);
    ASSERT_EQ(script.Texts().size(), 1u);
    // rfind(..., 0) == 0 checks only the start, so the message may go on after the reason.
    EXPECT_EQ(script.Texts()[0].rfind(
                  "Failed creating " + out + "x.zip.\r" + tree_.Path() + "in/" + c.why, 0),
              0u)
        << script.Texts()[0];
    EXPECT_FALSE(tree_.Exists("z/x.zip"));
    EXPECT_TRUE(tree_.Exists("in/a.rar"));
    EXPECT_TRUE(tree_.Exists("in/x.sfv"));
    EXPECT_FALSE(host_.rows[static_cast<size_t>(row)].MovedOrDeleted);
  }
  // Neither case touched the file outside the set.
  EXPECT_EQ(tree_.Read("secret.txt"), "mine");
}

TEST_F(SetCommandsTest, NothingOutsideTheSetsFolderIsMovedOrDeleted) {
  tree_.Write("secret.txt", "mine");
  const int row = AddSet("in/", "x.sfv", {{"a.rar"}});
  host_.rows[static_cast<size_t>(row)].FileDetails =
      "<fileDetails><file name=\"" + tree_.Path() + "in/a.rar\" CRC=\"0\"/><file name=\"" +
      tree_.Path() + "in/../secret.txt\" CRC=\"0\"/></fileDetails>";
  // The SFV text also lists ../secret.txt, so delete, which reads this text, meets the entry too.
  tree_.Write("in/x.sfv", "a.rar 00000000\n../secret.txt 00000000\n");
  const std::string out = tree_.MakeDir("out/sub/");
  // The refusal of the move, then the delete question and its refusal.
  script_->Answer(0).Press("&Yes").Answer(0);
  commands_.MoveOrCopySet(TSetMode::Move, row, out);
  EXPECT_TRUE(tree_.Exists("secret.txt"));
  EXPECT_FALSE(tree_.Exists("out/secret.txt"));
  EXPECT_FALSE(host_.rows[static_cast<size_t>(row)].MovedOrDeleted);

  tree_.Write("in/y.sfv", "../secret.txt 00000000\n");
  // A second set whose only SFV entry leaves the set's folder, with empty details.
  host_.rows.push_back({tree_.Path() + "in/", "y.sfv", "Verified OK", "", "N", false});
  // Only the new row is selected, so the first set is not deleted.
  host_.selected = {1};
  commands_.DeleteSets();
  EXPECT_EQ(tree_.Read("secret.txt"), "mine");
  EXPECT_FALSE(host_.rows[1].MovedOrDeleted);
}

TEST_F(SetCommandsTest, FullDiskLeavesEverySourceInPlace) {
  const std::string small = tree_.MakeDir("small/");
  // A 64k tmpfs mounted at small/; MOUNT_OR_SKIP skips the test when it cannot be mounted.
  TPrivateTmpfs fs(small, "64k");
  MOUNT_OR_SKIP(fs);
  // 256 KiB, so b.dat alone is larger than the whole target file system.
  const std::string big(256 * 1024, 'x');
  for (const TSetForm form : {TSetForm::Zips, TSetForm::Folder}) {
    host_.rows.clear();
    host_.selected.clear();
    const int row = AddSet(form == TSetForm::Zips ? "z/" : "m/", "x.sfv", {{"a.rar"}, {"b.dat"}});
    const std::string folder = host_.rows[static_cast<size_t>(row)].Path;
    // folder is absolute; cutting off the tree root gives the relative name that Write takes.
    tree_.Write(folder.substr(tree_.Path().size()) + "b.dat", big + std::string(1, 'y'));
    // random-looking, so it is stored and cannot shrink below the limit
    std::string noise(200 * 1024, '\0');
    unsigned state = 1;
    // A linear congruential step fills the buffer with the same non-repeating bytes on every run,
    // so 200 KiB cannot be packed below 64k.
    for (char& ch : noise) ch = static_cast<char>((state = state * 1103515245u + 12345u) >> 16);
    tree_.Write(folder.substr(tree_.Path().size()) + "a.rar", noise);
    TScriptedInteraction script;
    script.Answer(0);
    TScopedUserInteraction scope(script);
    if (form == TSetForm::Zips)
      commands_.ZipSet(TSetMode::Move, row, small);
    else
      commands_.MoveOrCopySet(TSetMode::Move, row, small);
    EXPECT_TRUE(std::filesystem::exists(folder + "a.rar"));
    EXPECT_EQ(tree_.Read(folder.substr(tree_.Path().size()) + "b.dat").size(), big.size() + 1);
    EXPECT_TRUE(std::filesystem::exists(folder + "x.sfv"));
    EXPECT_FALSE(host_.rows[static_cast<size_t>(row)].MovedOrDeleted);
    EXPECT_FALSE(script.Texts().empty());
    // The target is left empty for both forms.
    EXPECT_TRUE(std::filesystem::is_empty(small));  // no half archive, no temporary copy
  }
}

TEST_F(SetCommandsTest, DeleteQuestionsUnderscoresCommentsAndSubFolders) {
  // Three sets: the question counts them.
  for (const char* name : {"a", "b", "c"})
    AddSet(std::string("three/") + name + "/", std::string(name) + ".sfv", {{"f.rar"}});
  script_->Press("&No");
  commands_.DeleteSets();
  // With several sets selected, the question counts them.
  EXPECT_EQ(script_->Texts().back(), "Delete the 3 selected sfv's and all of their related files?");

  host_.rows.clear();
  host_.selected.clear();
  // An empty file list; the SFV is written by hand below.
  const int row = AddSet("one/", "x.sfv", {});
  tree_.Write("one/my_file.rar", "1");
  tree_.Write("one/sub/b.rar", "2");
  // A file whose name matches the text of the indented comment line; it must survive.
  tree_.Write("one/; not me.rar", "3");
  // A comment, an indented comment, a blank line, "my file.rar" (with a space, while the file on
  // disk is my_file.rar) and an entry in sub/.
  tree_.Write("one/x.sfv",
              "; a comment\n  ; not me.rar 00000000\n\nmy file.rar 00000001\nsub/b.rar 00000002\n");
  // "N" means every empty folder is asked about.
  config_.child("config").append_attribute("removeDirsWithoutAsking") = "N";
  // one/ is not empty when it comes first; sub/ is; the climb stops at one/, which
  // still holds the file named on the comment line.
  script_->Press("&Yes").Press("&Yes");
  commands_.DeleteSets();
  const std::vector<std::string> all = script_->Texts();
  // Only the last two texts; the earlier ones belong to the three-set question above.
  const std::vector<std::string> texts(all.end() - 2, all.end());
  EXPECT_EQ(texts,
            (std::vector<std::string>{"Delete x.sfv and all of it's related files?",
                                      "The directory " + tree_.Path() +
                                          "one/sub/ is empty.\rWould you like to remove it?"}));
  EXPECT_FALSE(tree_.Exists("one/my_file.rar"));
  // The file listed as "my file.rar" went to the trash.
  EXPECT_TRUE(trash_.Holds("my_file.rar"));
  EXPECT_TRUE(tree_.Exists("one/; not me.rar"));
  EXPECT_FALSE(tree_.Exists("one/sub"));
  EXPECT_TRUE(host_.rows[static_cast<size_t>(row)].MovedOrDeleted);
}

TEST_F(SetCommandsTest, DeleteStopsAtALineItCannotReadAndSaysWhere) {
  AddSet("a/", "a.sfv", {{"f.rar"}});
  AddSet("b/", "b.sfv", {{"g.rar"}});
  AddSet("c/", "c.sfv", {{"h.rar"}});
  // The second line has no blank between name and CRC.
  tree_.Write("b/b.sfv", "g.rar 00000000\nnoblank\n");
  config_.child("config").append_attribute("removeDirsWithoutAsking") = "Y";
  // One Yes covers the question for all three sets; Answer(0) dismisses the error.
  script_->Press("&Yes").Answer(0);
  commands_.DeleteSets();
  EXPECT_EQ(script_->Texts().back(),
            tree_.Path() + "b/b.sfv line 2 is no entry: noblank\rNothing more is deleted.");
  // a/ was deleted before b/ was read; c/ was never begun.
  EXPECT_FALSE(tree_.Exists("a/f.rar"));
  EXPECT_TRUE(tree_.Exists("b/g.rar"));
  EXPECT_TRUE(tree_.Exists("c/h.rar"));
  // a/ emptied and was removed without asking because the option is "Y".
  EXPECT_TRUE(tree_.Exists("a") == false);
  EXPECT_FALSE(host_.rows[1].MovedOrDeleted);
}

// Delete reads the list as every other command does: a backslash separates folders
// (or is part of a name when no such folder exists), and a tab may part name and CRC.
TEST_F(SetCommandsTest, DeleteTakesEveryFileOfABackslashOrTabSeparatedList) {
  const struct {
    const char* what;
    std::string sfv;
  } cases[] = {
      {"backslashes", "sub\\b.rar 00000000\r\nsub\\lit\\c.rar 00000000\r\na.rar 00000000\r\n"},
      {"tabs", "sub/b.rar\t00000000\r\nsub\\lit\\c.rar\t00000000\r\na.rar\t00000000\r\n"},
  };
  config_.child("config").append_attribute("removeDirsWithoutAsking") = "Y";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host_.rows.clear();
    host_.selected.clear();
    const int row = AddSet("set/", "x.sfv", {{"a.rar"}});
    tree_.Write("set/sub/b.rar", "b");
    // One file in set/ whose name itself holds the backslashes; no folder sub/lit exists.
    tree_.Write("set/sub\\lit\\c.rar", "c");
    tree_.Write("set/x.sfv", c.sfv);
    script_->Press("&Yes");
    commands_.DeleteSets();
    EXPECT_TRUE(host_.rows[static_cast<size_t>(row)].MovedOrDeleted);
    // The set's folder disappears only if every listed file went.
    EXPECT_FALSE(tree_.Exists("set")) << "every file went, and with them the folders";
  }
}

TEST_F(SetCommandsTest, RenameCases) {
  struct TCase {
    const char* what;
    std::vector<std::string> inputs;  // "" cancels the box, "!" confirms a warning
    std::vector<std::string> warnings;
    std::string filename;  // the row's name afterwards
  };
  // "y.part2" shows that the last extension is replaced by .sfv, and " " shows that a blank name
  // is kept as given.
  const std::vector<TCase> cases = {
      {"unchanged", {"x"}, {}, "x.sfv"},
      {"new name", {"y"}, {}, "y.sfv"},
      {"extension replaced", {"y.part2"}, {}, "y.sfv"},
      {"invalid, then cancel", {"a?b", "!", ""}, {"Invalid Filename a?b."}, "x.sfv"},
      {"clash, then another", {"taken", "!", "z"}, {"File taken already exists."}, "z.sfv"},
      {"empty entry", {" "}, {}, " .sfv"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    host_.rows.clear();
    host_.selected.clear();
    host_.renamedMarks.clear();
    const std::string folder = std::string("r/") + c.what + "/";
    const int row = AddSet(folder, "x.sfv", {});
    // Every case's folder has a taken.sfv, so the input "taken" clashes.
    tree_.Write(folder + "taken.sfv", "");
    TScriptedInteraction script;
    // Each input becomes one scripted step, in order.
    for (const std::string& input : c.inputs) {
      if (input.empty())
        script.CancelInput();
      else if (input == "!")
        script.Answer(0);
      else
        script.Input(input);
    }
    TScopedUserInteraction scope(script);
    commands_.RenameSets();
    std::vector<std::string> warnings;
    // Only messages count as warnings; input boxes are left out.
    for (const auto& asked : script.Asked())
      if (asked.kind == TScriptedInteraction::TAsked::Message)
        warnings.push_back(asked.params.Text);
    EXPECT_EQ(warnings, c.warnings);
    EXPECT_EQ(host_.rows[static_cast<size_t>(row)].Filename, c.filename);
    EXPECT_TRUE(tree_.Exists(folder + c.filename));
    // ResortAndLocate gets the final name even when it did not change.
    EXPECT_EQ(host_.located, c.filename);
    // A mark is renamed only when the file name changed.
    EXPECT_EQ(host_.renamedMarks.size(), c.filename == "x.sfv" ? 0u : 1u);
  }
  // An empty name still yields just the extension.
  EXPECT_EQ(TSetCommands::RenamedSFVName(""), ".sfv");
}

TEST_F(SetCommandsTest, TwoEntriesThatReachOneTargetRefuseTheSet) {
  struct TCase {
    const char* what;
    bool fat;                         // the destination ignores letter case
    std::vector<std::string> listed;  // below in/, the first two meet
    std::function<void()> prepare;
  };
  const std::vector<TCase> cases = {
      {"a link and .. inside the set",
       false,
       {"a.rar", "x/../a.rar"},
       [&] {
         // Hard-coded to c0/, so this case must stay first.
         tree_.Write("c0/in/sub/a.rar", "another a");
         tree_.MakeDir("c0/in/sub/deeper/");
         ::symlink("sub/deeper", tree_.File("c0/in/x").c_str());
       }},
      {"letter case on FAT", true, {"README.txt", "Readme.txt"}, [] {}},
  };
  // Holds why the FAT case could not mount, so the test can be skipped after the other cases ran.
  std::string skipped;
  for (int n = 0; n < static_cast<int>(cases.size()); ++n) {
    const TCase& c = cases[static_cast<size_t>(n)];
    SCOPED_TRACE(c.what);
    const std::string prefix = "c" + std::to_string(n) + "/";
    std::string out = tree_.MakeDir(prefix + "out/");
    std::unique_ptr<TPrivateVfat> fat;
    if (c.fat) {
      // A FAT image mounted on out/, whose names ignore letter case.
      fat = std::make_unique<TPrivateVfat>(tree_.File(prefix + "fat.img"), out);
      if (!fat->Mounted()) {
        skipped = std::string(c.what) + ": " + fat->Error();
        continue;
      }
    }
    c.prepare();
    const int row = AddSet(prefix + "in/", "x.sfv", {});
    std::string details = "<fileDetails>";
    for (const std::string& name : c.listed) {
      // Names containing ".." are not written; they reach files that exist already.
      if (name.find("..") == std::string::npos) tree_.Write(prefix + "in/" + name, name);
      details += "<file name=\"" + tree_.Path() + prefix + "in/" + name + "\" CRC=\"00000000\"/>";
    }
    host_.rows[static_cast<size_t>(row)].FileDetails = details + "</fileDetails>";
    TScriptedInteraction script;
    script.Answer(0);
    TScopedUserInteraction scope(script);
    EXPECT_FALSE(commands_.MoveOrCopySet(TSetMode::Move, row, out));
    const std::string in = tree_.Path() + prefix + "in/";
    EXPECT_EQ(script.Texts(),
              std::vector<std::string>{"Moving " + in + "x.sfv\r would put " + in + c.listed[0] +
                                       " and " + in + c.listed[1] + " both at " + out +
                                       c.listed[1] + ".\rAction aborted."});
    for (const std::string& name : c.listed) {
      if (name.find("..") == std::string::npos) {
        EXPECT_TRUE(tree_.Exists(prefix + "in/" + name));
      }
    }
    // Nothing of either entry reached the target.
    EXPECT_TRUE(std::filesystem::is_empty(out));
    EXPECT_FALSE(host_.rows[static_cast<size_t>(row)].MovedOrDeleted);
  }
  // The other cases have run; only the one that needs FAT could not.
  if (!skipped.empty()) GTEST_SKIP() << skipped;
}

TEST_F(SetCommandsTest, ZipMoveKeepsAFileThatChangedAfterItWasPacked) {
  const int row = AddSet("in/", "x.sfv", {{"a.rar"}, {"b.rar"}});
  const std::string out = tree_.MakeDir("z/");
  // Waits until the latest status text begins "Testing ", then appends to a.rar once and clears
  // itself.
  host_.onYield = [&] {
    // Another program appends while the archive is tested.
    if (host_.statusTexts.empty() || host_.statusTexts.back().rfind("Testing ", 0) != 0) return;
    std::ofstream(tree_.File("in/a.rar"), std::ios::app) << " and more";
    host_.onYield = nullptr;
  };
  TScriptedInteraction script;
  script.Answer(0);
  TScopedUserInteraction scope(script);
  commands_.ZipSet(TSetMode::Move, row, out);
  // The changed file is kept with its new content, while the unchanged b.rar is deleted.
  EXPECT_EQ(tree_.Read("in/a.rar"), "data of a.rar and more");
  EXPECT_FALSE(tree_.Exists("in/b.rar"));
  EXPECT_TRUE(tree_.Exists("in/x.sfv")) << "the list stays with the file it lists";
  EXPECT_EQ(script.Texts(), std::vector<std::string>{
                                "These files of set x.sfv changed after they were packed into " +
                                out + "x.zip and were kept:\r" + tree_.Path() + "in/a.rar"});
  EXPECT_FALSE(host_.rows[static_cast<size_t>(row)].MovedOrDeleted);
}

TEST_F(SetCommandsTest, AnSFVChangedSinceTheCheckIsNotRewrittenButCheckedAgain) {
  for (const TSetForm form : {TSetForm::Folder, TSetForm::Zips}) {
    SCOPED_TRACE(form == TSetForm::Zips ? "zip" : "folder");
    host_.rows.clear();
    host_.selected.clear();
    host_.checkedAgain.clear();
    const int row = AddSet("in/", "x.sfv", {{"a.rar"}}, "Failed");
    tree_.Write("in/new.rar", "new");
    const std::string listed = "a.rar 00000000\nnew.rar 00000000\n";
    // The SFV is rewritten after the row was made, so it no longer matches what the row was read
    // from.
    tree_.Write("in/x.sfv", listed);
    const std::string out = tree_.MakeDir("out/");
    TScriptedInteraction script;
    script.Answer(0);
    TScopedUserInteraction scope(script);
    if (form == TSetForm::Zips)
      commands_.ZipSet(TSetMode::Move, row, out);
    else
      EXPECT_FALSE(commands_.MoveOrCopySet(TSetMode::Move, row, out));
    EXPECT_EQ(script.Texts(), std::vector<std::string>{
                                  "The SFV file " + tree_.Path() +
                                  "in/x.sfv was changed by another program after it was "
                                  "read.\rNothing was written or moved; it is checked again."});
    // The SFV text is untouched, no source moved, nothing reached out/, and the row was handed to
    // CheckAgain once.
    EXPECT_EQ(tree_.Read("in/x.sfv"), listed);
    EXPECT_TRUE(tree_.Exists("in/a.rar"));
    EXPECT_TRUE(std::filesystem::is_empty(out));
    EXPECT_EQ(host_.checkedAgain, std::vector<int>{row});
  }
}

TEST_F(SetCommandsTest, FolderEntriesAreLeftAndNoFolderIsOfferedForReplacement) {
  const int row = AddSet("in/", "x.sfv", {{"a.rar"}});
  // in/other/ is a folder holding another set; it is listed below as an entry of x.sfv.
  tree_.Write("in/other/y.sfv", "another set");
  host_.rows[static_cast<size_t>(row)].FileDetails =
      "<fileDetails><file name=\"" + tree_.Path() + "in/a.rar\" CRC=\"0\"/><file name=\"" +
      tree_.Path() + "in/other\" CRC=\"0\"/></fileDetails>";
  const std::string out = tree_.MakeDir("out/");
  // Dismisses the message about entries that are no files.
  script_->Answer(0);
  EXPECT_TRUE(commands_.MoveOrCopySet(TSetMode::Move, row, out));
  EXPECT_TRUE(tree_.Exists("out/a.rar"));
  EXPECT_TRUE(tree_.Exists("in/other/y.sfv"));
  EXPECT_FALSE(tree_.Exists("out/other"));

  // A folder where the archive would go: told, never offered to be replaced.
  const int zipped = AddSet("in2/", "x.sfv", {{"a.rar"}});
  // A folder stands where the archive would be written.
  tree_.MakeDir("z/x.zip/");
  script_->Answer(0);
  commands_.ZipSet(TSetMode::Move, zipped, tree_.Path() + "z/");
  // script_ keeps both runs' texts: first the move's notice, then the zip refusal.
  EXPECT_EQ(script_->Texts(),
            (std::vector<std::string>{
                "These entries of " + tree_.Path() +
                    "in/x.sfv are no files and were left where "
                    "they are:\r" +
                    tree_.Path() + "in/other",
                "Can't create " + tree_.Path() +
                    "z/x.zip because there is a folder with the same name.\rAction aborted."}));
  EXPECT_TRUE(tree_.Exists("in2/a.rar"));
}

TEST_F(SetCommandsTest, SubFolderNamesThatNameNoFolderOfTheirOwnRefuseTheSet) {
  for (const char* name : {"...sfv", "..sfv", ".sfv"}) {
    SCOPED_TRACE(name);
    host_.rows.clear();
    host_.selected.clear();
    AddSet("in/", name, {{"a.rar"}});
    const std::string out = tree_.MakeDir("pick/out/");
    TScriptedInteraction script;
    script.Folder(out).Answer(0);
    TScopedUserInteraction scope(script);
    commands_.MoveOrCopy(TSetMode::Move, TSetForm::SubFolders);
    // The expected folder names are "..", "." and "".
    const std::string base = ChangeFileExtForTest(name);
    EXPECT_EQ(script.Texts(), std::vector<std::string>{"Can't move " + tree_.Path() + "in/" + name +
                                                       "\r to a sub folder named \"" + base +
                                                       "\".\rAction aborted."});
    EXPECT_TRUE(tree_.Exists("in/a.rar"));
    // Nothing was created in the target.
    EXPECT_TRUE(std::filesystem::is_empty(tree_.Path() + "pick/out"));
    EXPECT_FALSE(tree_.Exists("pick/a.rar"));
  }
}

TEST_F(SetCommandsTest, AnSFVThatListsItselfIsMovedOnceAndWithoutAComplaint) {
  for (const TSetForm form : {TSetForm::Folder, TSetForm::Zips}) {
    SCOPED_TRACE(form == TSetForm::Zips ? "zip" : "folder");
    const std::string folder = form == TSetForm::Zips ? "z/" : "f/";
    // x.sfv lists itself; AddSet writes it as a file first, then overwrites it with the list text.
    const int row = AddSet(folder + "in/", "x.sfv", {{"a.rar"}, {"x.sfv"}});
    const std::string out = tree_.MakeDir(folder + "out/");
    // No answers are scripted; the texts are then expected to stay empty.
    TScriptedInteraction script;
    TScopedUserInteraction scope(script);
    if (form == TSetForm::Zips) {
      commands_.ZipSet(TSetMode::Move, row, out);
      // The SFV is packed once.
      EXPECT_EQ(ZipEntries(out + "x.zip"), (std::set<std::string>{"a.rar", "x.sfv"}));
    } else {
      commands_.MoveOrCopySet(TSetMode::Move, row, out);
      EXPECT_TRUE(tree_.Exists(folder + "out/x.sfv"));
      EXPECT_TRUE(tree_.Exists(folder + "out/a.rar"));
    }
    EXPECT_TRUE(script.Texts().empty());
    EXPECT_FALSE(tree_.Exists(folder + "in/x.sfv"));
    EXPECT_TRUE(host_.rows[static_cast<size_t>(row)].MovedOrDeleted);
  }
}

TEST_F(SetCommandsTest, RemoveDirsWithoutAskingIsOnOnlyForUpperCaseY) {
  const std::vector<std::pair<const char*, bool>> values = {
      {"Y", false}, {"y", true}, {"N", true}, {"yes", true}, {nullptr, true}};
  for (const auto& [value, asks] : values) {
    SCOPED_TRACE(value ? value : "absent");
    config_.child("config").remove_attribute("removeDirsWithoutAsking");
    if (value) config_.child("config").append_attribute("removeDirsWithoutAsking") = value;
    host_.rows.clear();
    host_.selected.clear();
    // in/empty/ holds only x.sfv, so moving the set empties the folder.
    AddSet("in/empty/", "x.sfv", {});
    ::unlink(tree_.File("out/x.sfv").c_str());
    TScriptedInteraction script;
    script.Folder(tree_.MakeDir("out/"));
    if (asks) script.Press("&No");
    TScopedUserInteraction scope(script);
    commands_.MoveOrCopy(TSetMode::Move, TSetForm::Folder);
    EXPECT_EQ(script.Texts().size(), asks ? 1u : 0u);
    // The folder stays exactly when a question was asked and answered No.
    EXPECT_EQ(tree_.Exists("in/empty"), asks);
  }
}

TEST_F(SetCommandsTest, AStoppedSetSaysWhatMovedAndARunAgainFinishesIt) {
  for (const TSetMode mode : {TSetMode::Move, TSetMode::Copy}) {
    const bool move = mode == TSetMode::Move;
    SCOPED_TRACE(move ? "move" : "copy");
    const std::string folder = move ? "m/" : "c/";
    host_.rows.clear();
    host_.selected.clear();
    const int row = AddSet(folder + "in/", "x.sfv", {{"a.rar"}, {"b.rar"}, {"c.rar"}});
    AddSet(folder + "in2/", "y.sfv", {{"d.rar"}});
    const std::string out = tree_.MakeDir(folder + "out/");
    config_.child("config").remove_attribute("removeDirsWithoutAsking");
    config_.child("config").append_attribute("removeDirsWithoutAsking") = "Y";
    // The abort is reported once a.rar has reached out/, so one of three files moves.
    host_.abortWhen = [&] { return tree_.Exists(folder + "out/a.rar"); };
    {
      TScriptedInteraction script;
      // The folder chooser, then dismissal of the stop message.
      script.Folder(out).Answer(0);
      TScopedUserInteraction scope(script);
      commands_.MoveOrCopy(mode, TSetForm::Folder);
      EXPECT_EQ(script.Texts(),
                std::vector<std::string>{std::string("1 of 3 files of set x.sfv were ") +
                                         (move ? "moved; its list stayed with the rest."
                                               : "copied; its list was not copied.") +
                                         "\rStopped by the user."});
    }
    EXPECT_TRUE(tree_.Exists(folder + "in/x.sfv"));
    EXPECT_TRUE(tree_.Exists(folder + "in/b.rar"));
    // The second set y.sfv is not begun.
    EXPECT_FALSE(tree_.Exists(folder + "out/d.rar")) << "no further set is begun";
    EXPECT_FALSE(host_.rows[static_cast<size_t>(row)].MovedOrDeleted);

    host_.abortWhen = nullptr;
    TScriptedInteraction again;
    again.Folder(out);
    TScopedUserInteraction scope(again);
    // Run again without a stop, the command finishes both sets with no message.
    commands_.MoveOrCopy(mode, TSetForm::Folder);
    EXPECT_TRUE(again.Texts().empty()) << again.Texts().front();
    for (const char* name : {"x.sfv", "a.rar", "b.rar", "c.rar", "d.rar"})
      EXPECT_TRUE(tree_.Exists(folder + "out/" + name)) << name;
    EXPECT_EQ(tree_.Exists(folder + "in/a.rar"), !move);
    EXPECT_EQ(host_.rows[static_cast<size_t>(row)].MovedOrDeleted, move);
  }

  // A stopped archive leaves everything in place and says so, stopped by the
  // window's Stop or by the Cancel of its progress display.
  TCancellingProgress cancelling;
  for (const bool byCancel : {false, true}) {
    SCOPED_TRACE(byCancel ? "Cancel" : "Stop");
    host_.rows.clear();
    host_.selected.clear();
    const std::string folder = byCancel ? "zc/" : "zs/";
    const int row = AddSet(folder + "in/", "x.sfv", {{"a.rar"}});
    // The Stop case always reports an abort; the Cancel case never does and relies on the
    // cancelling display.
    host_.abortWhen = [byCancel] { return !byCancel; };
    // The factory is installed only in the Cancel case and uninstalled when the optional goes out
    // of scope at the end of the iteration.
    std::optional<TScopedFileOperationProgressFactory> installed;
    if (byCancel) {
      installed.emplace(cancelling);
      commands_.SetProgressDelay(std::chrono::milliseconds(0));
    }
    TScriptedInteraction stopped;
    stopped.Answer(0);
    TScopedUserInteraction scope(stopped);
    commands_.ZipSet(TSetMode::Move, row, tree_.MakeDir(folder + "out/"));
    EXPECT_EQ(stopped.Texts(), std::vector<std::string>{"Stopped; " + tree_.Path() + folder +
                                                        "out/x.zip was not made and set x.sfv "
                                                        "stayed where it is."});
    EXPECT_TRUE(tree_.Exists(folder + "in/a.rar"));
    EXPECT_FALSE(tree_.Exists(folder + "out/x.zip"));
  }
}

TEST_F(SetCommandsTest, DefaultActionsAndTheirQuestion) {
  // "0", "1" and "2" map to the three forms; any other value gives no default.
  const std::vector<std::pair<const char*, std::optional<TSetForm>>> values = {
      {"0", TSetForm::Folder},
      {"1", TSetForm::Zips},
      {"2", TSetForm::SubFolders},
      {"3", std::nullopt},
      {"x", std::nullopt}};
  // With no attribute set for Move, there is no default.
  EXPECT_EQ(TSetCommands::DefaultForm(config_, TSetMode::Move), std::nullopt);
  for (const auto& [value, form] : values) {
    config_.child("config").remove_attribute("defaultCopyAction");
    config_.child("config").append_attribute("defaultCopyAction") = value;
    EXPECT_EQ(TSetCommands::DefaultForm(config_, TSetMode::Copy), form) << value;
  }
  // Yes for the Move question, then No for the Copy question; AskForDefault returns the answer.
  script_->Press("&Yes").Press("&No");
  EXPECT_TRUE(TSetCommands::AskForDefault(TSetMode::Move));
  EXPECT_FALSE(TSetCommands::AskForDefault(TSetMode::Copy));
  EXPECT_EQ(script_->Texts(),
            (std::vector<std::string>{
                "There is no default \"Move\" action. Would you like to choose one now?",
                "There is no default \"Copy\" action. Would you like to choose one now?"}));
}

}  // namespace
