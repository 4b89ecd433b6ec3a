/*
 * Tests the configuration layer: typed options and raw attributes on a pugixml document, where the
 * config file lives, and how loading and saving behave. The file cases cover first start, damaged
 * files, a full disk, links, permissions and read-only files. The helpers at the top build a
 * document from literal text, cap the file size to act like a full disk, and read a file's
 * permission bits. File-system tests work inside a TTempTree. TScopedEnvironment changes
 * environment variables for the length of its scope.
 */
#include "config/config.h"
#include "config/options.h"
#include "config/udfxml.h"

#include "common/environment.h"
#include "common/temp_tree.h"

#include <QDir>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace {

// Builds a document from literal XML so each test starts from a known config.
pugi::xml_document Document(const std::string& text) {
  pugi::xml_document document;
  LoadXMLText(document, text);
  return document;
}

// Files may grow to `bytes` only; writing past it fails with EFBIG instead of
// killing the process, like a disk that is full.
class TFileSizeLimit {
 public:
  // SIGXFSZ is ignored first because its default action would end the test process; ignored, the
  // write past the limit fails with EFBIG instead. Only the soft limit changes, while the hard
  // limit is kept from old_.
  explicit TFileSizeLimit(rlim_t bytes) {
    oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  // Puts back the saved limit and then the previous handler, so later tests write without a cap.
  ~TFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit old_{};
  sighandler_t oldHandler_;
};

// Returns the permission bits including setuid, setgid and sticky; a failed stat leaves st zeroed,
// so the result is then 0.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

}  // namespace

TEST(ConfigOptions, AbsentAttributesTakeTheirDefaults) {
  const pugi::xml_document config = Document("<config/>");
  EXPECT_FALSE(ReadOption(config, kRemoveDirsWithoutAsking));
  EXPECT_FALSE(ReadOption(config, kIndicateMine));
  EXPECT_TRUE(ReadOption(config, kMarkGoodAsSkipAuto));
  EXPECT_TRUE(ReadOption(config, kCheckForNewVersion));
  EXPECT_EQ(ReadOption(config, kDefaultMoveAction), 3);
  EXPECT_EQ(ReadOption(config, kDefaultCopyAction), 3);
  EXPECT_EQ(ReadOption(config, kDefaultStartAction), 5);
  EXPECT_EQ(ReadOption(config, kDefaultLoadAction), 2);
  EXPECT_EQ(ReadOption(config, kDefaultMarkSelectedAction), 3);
  EXPECT_EQ(ReadOption(config, kDefaultMarkGoodSFVsAction), 3);
  EXPECT_EQ(ReadText(config.document_element(), kCurrentDirAttribute), "");
}

// Only "Y" counts as true: 'y' reads false, and an empty attribute reads false instead of falling
// back to the default true.
TEST(ConfigOptions, OnlyAnUpperCaseYSetsAFlag) {
  const pugi::xml_document config =
      Document("<config markGoodAsSkipAuto='y' checkForNewVersion='' indicateMine='Y'/>");
  EXPECT_FALSE(ReadOption(config, kMarkGoodAsSkipAuto));
  EXPECT_FALSE(ReadOption(config, kCheckForNewVersion)) << "present but empty is not absent";
  EXPECT_TRUE(ReadOption(config, kIndicateMine));
}

TEST(ConfigOptions, WrittenValuesReadBack) {
  pugi::xml_document config = Document("<config/>");
  WriteOption(config, kMarkGoodAsSkipAuto, false);
  // Writing -1 shows that integer options keep negative values.
  WriteOption(config, kDefaultStartAction, -1);
  EXPECT_FALSE(ReadOption(config, kMarkGoodAsSkipAuto));
  // Flags are stored as "Y" or "N".
  EXPECT_STREQ(config.document_element().attribute("markGoodAsSkipAuto").value(), "N");
  EXPECT_EQ(ReadOption(config, kDefaultStartAction), -1);
  // Writing again replaces the value instead of adding a second attribute.
  WriteOption(config, kDefaultStartAction, 4);
  // The second write to defaultStartAction kept its place after markGoodAsSkipAuto, so attribute
  // order follows the first write.
  EXPECT_EQ(XMLText(config), "<config markGoodAsSkipAuto=\"N\" defaultStartAction=\"4\"/>");
}

TEST(ConfigAttributes, AbsentIsNotEmpty) {
  const pugi::xml_document config = Document("<config filter=''/>");
  const pugi::xml_node root = config.document_element();
  EXPECT_EQ(ReadAttribute(root, "filter"), std::optional<std::string>(""));
  EXPECT_EQ(ReadAttribute(root, "currentDir"), std::nullopt);
  EXPECT_EQ(ReadText(root, "filter", "default"), "");
  EXPECT_EQ(ReadText(root, "currentDir", "default"), "default");
}

// Traced: '-12' parses as -12; 'abc' and '' fall back; ' 700 ' is accepted despite its spaces;
// 99999999999 is beyond int range and falls back to 1.
TEST(ConfigAttributes, NumbersThatAreNoNumbersReadAsTheDefault) {
  const pugi::xml_document config = Document(
      "<config><mainForm top='-12' left='abc' height='' width=' 700 ' x='99999999999'/></config>");
  const pugi::xml_node form = config.document_element().child("mainForm");
  EXPECT_EQ(ReadInt(form, "top", 30), -12);
  EXPECT_EQ(ReadInt(form, "left", 20), 20);
  EXPECT_EQ(ReadInt(form, "height", 500), 500);
  EXPECT_EQ(ReadInt(form, "width", 690), 700);
  EXPECT_EQ(ReadInt(form, "x", 1), 1);
  EXPECT_EQ(ReadInt(form, "missing", 7), 7);
}

TEST(ConfigDocument, ChildrenAreFoundOrAppendedOnce) {
  pugi::xml_document config = Document("<settings><hide/></settings>");
  const pugi::xml_node hide = FindOrCreateChild(config, "hide");
  // FindOrCreateChild works under whatever root was loaded, here <settings> rather than <config>.
  EXPECT_EQ(hide, config.document_element().first_child()) << "a loaded root keeps its name";
  const pugi::xml_node skip = FindOrCreateChild(config, "skip");
  EXPECT_EQ(FindOrCreateChild(config, "skip"), skip);
  EXPECT_EQ(XMLText(config), "<settings><hide/><skip/></settings>");

  pugi::xml_document empty;
  // A document with no root element makes ConfigRoot throw.
  EXPECT_THROW(ConfigRoot(empty), std::runtime_error);
}

TEST(ConfigLocation, BesideTheProgramWhenItsFolderIsWritable) {
  const TTempTree tree;
  const std::string program = tree.Write("bin/checkwell", "");
  EXPECT_EQ(ConfigFilePath(program), tree.File("bin/checkwell.xml"));
  EXPECT_EQ(LaunchPathsFilePath(program), tree.File("bin/LaunchPaths.txt"));
}

TEST(ConfigLocation, InTheUserConfigFolderWhenTheProgramFolderIsNotWritable) {
  // Root may write anywhere, so a folder that does not exist stands in for one
  // that may not be written.
  const TTempTree tree;
  // The program's folder does not exist, so the config cannot go beside it.
  const std::string program = tree.File("missing/checkwell");
  {
    const TScopedEnvironment xdg("XDG_CONFIG_HOME", tree.File("xdg"));
    EXPECT_EQ(ConfigFilePath(program), tree.File("xdg/checkwell/checkwell.xml"));
    EXPECT_EQ(LaunchPathsFilePath(program), tree.File("xdg/checkwell/LaunchPaths.txt"));
  }
  // nullopt unsets XDG_CONFIG_HOME, so the path falls back to HOME/.config.
  const TScopedEnvironment xdg("XDG_CONFIG_HOME", std::nullopt);
  const TScopedEnvironment home("HOME", tree.File("home"));
  EXPECT_EQ(ConfigFilePath(program), tree.File("home/.config/checkwell/checkwell.xml"));
}

TEST(ConfigFile, FirstStartGivesAnEmptyConfigAndSavingCreatesTheFolder) {
  const TTempTree tree;
  const std::string path = tree.File("xdg/checkwell/checkwell.xml");
  pugi::xml_document config;
  LoadConfig(config, path);
  EXPECT_EQ(XMLText(config), "<config/>");
  EXPECT_FALSE(tree.Exists("xdg/checkwell/checkwell.xml")) << "a load never writes";

  WriteText(FindOrCreateChild(config, "mainForm"), "width", "690");
  // The value holds a byte above 0x7F and the control byte 0x01, and the saved file must still
  // load back to the same document text.
  WriteText(config.document_element(), "currentDir",
            "/m\xe9"
            "dia/\x01x/");
  SaveConfig(config, path);

  pugi::xml_document again;
  LoadConfig(again, path);
  EXPECT_EQ(XMLText(again), XMLText(config));
}

TEST(ConfigFile, DamagedFileFailsToLoadAndStaysAsItWas) {
  const TTempTree tree;
  const std::string damaged = "<config>\n  <paths>\n    <path value='/a/' act";
  const std::string path = tree.Write("checkwell.xml", damaged);
  pugi::xml_document config;
  try {
    LoadConfig(config, path);
    FAIL() << "a truncated file must not load";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()).substr(0, 8), "Line 3\r\n");
  }
  // A failed load leaves the file byte for byte as it was.
  EXPECT_EQ(tree.Read("checkwell.xml"), damaged);
}

TEST(ConfigFile, SaveKeepsTheOldFilesPermissions) {
  const TTempTree tree;
  const std::string path = tree.Write("checkwell.xml", "<config/>");
  ::chmod(path.c_str(), 0640);
  pugi::xml_document config = Document("<config indicateMine='Y'/>");
  SaveConfig(config, path);
  EXPECT_EQ(ModeOf(path), 0640u);
  EXPECT_NE(tree.Read("checkwell.xml").find("indicateMine=\"Y\""), std::string::npos);
}

TEST(ConfigFile, FailedSaveLeavesTheOldFileIntact) {
  const TTempTree tree;
  const std::string old = "<config indicateMine='N'/>";
  const std::string path = tree.Write("checkwell.xml", old);
  pugi::xml_document config = Document("<config/>");
  // Two hundred paths make the document far larger than the 512-byte cap below.
  for (int i = 0; i < 200; ++i) {
    WriteText(FindOrCreateChild(config, "paths").append_child("path"), "value",
              "/a/long/enough/folder/name/" + std::to_string(i) + "/");
  }
  {
    // The cap lasts only until the closing brace, so the checks after it read the file freely.
    const TFileSizeLimit fullDisk(512);
    EXPECT_THROW(SaveConfig(config, path), std::runtime_error);
  }
  EXPECT_EQ(tree.Read("checkwell.xml"), old);
  // Hidden is included so that a leftover dot-file would also be counted; only checkwell.xml may
  // remain.
  EXPECT_EQ(QDir(QString::fromStdString(tree.Path())).entryList(QDir::Files | QDir::Hidden).size(),
            1)
      << "no temporary file is left behind";

  // A folder that is really a file cannot be written into at all.
  tree.Write("plain", "x");
  try {
    // The parent "plain" is a regular file, and the error text must name it.
    SaveConfig(config, tree.File("plain/checkwell.xml"));
    FAIL() << "saving below a file must fail";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("plain"), std::string::npos) << error.what();
  }
}

TEST(ConfigFile, SaveThroughALinkInItsFolderKeepsTheLinkAndUpdatesItsTarget) {
  const TTempTree tree;
  tree.Write("conf/real.xml", "<config/>");
  const std::string path = tree.File("conf/checkwell.xml");
  // The link's target is relative and resolves inside conf/.
  ASSERT_EQ(::symlink("real.xml", path.c_str()), 0);
  SaveConfig(Document("<config indicateMine='Y'/>"), path);
  struct stat st {};
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  // The link stays a link, and the new content lands in real.xml.
  EXPECT_NE(tree.Read("conf/real.xml").find("indicateMine=\"Y\""), std::string::npos);
}

TEST(ConfigFile, AFileMarkedReadOnlyIsNotReplaced) {
  const TTempTree tree;
  const std::string path = tree.Write("checkwell.xml", "<config/>");
  ::chmod(path.c_str(), 0444);  // binds root too
  try {
    SaveConfig(Document("<config indicateMine='Y'/>"), path);
    FAIL() << "a read-only file must stay";
  } catch (const std::runtime_error& error) {
    // The error text carries the full path of the refused file.
    EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
  }
  EXPECT_EQ(tree.Read("checkwell.xml"), "<config/>");
  // The mode is unchanged, so a save never loosens 0444.
  EXPECT_EQ(ModeOf(path), 0444u);
}

TEST(ConfigFile, AWritableFileInAFolderThatIsNotIsWrittenInPlace) {
  // The test is skipped for root, because a 0555 folder cannot stop root from creating files in
  // it.
  if (::geteuid() == 0) GTEST_SKIP() << "root may write into any folder";
  const TTempTree tree;
  const std::string path = tree.Write("locked/checkwell.xml", "<config/>");
  // With the folder at 0555 no new file can be created beside the config, so the save has to write
  // into the existing file.
  ASSERT_EQ(::chmod(tree.File("locked").c_str(), 0555), 0);
  SaveConfig(Document("<config indicateMine='Y'/>"), path);
  ::chmod(tree.File("locked").c_str(), 0755);
  // The folder was given back 0755 just before, so TTempTree can clean it up.
  EXPECT_NE(tree.Read("locked/checkwell.xml").find("indicateMine=\"Y\""), std::string::npos);
}
