/*
 * Tests the start-up steps of the manager: reading and removing the launch paths file, refusing a
 * configuration or launch file that is a FIFO or a device, reading the main window bounds, mapping
 * the default load action to a run mode, and writing and reading the column layout. The FIFO and
 * device cases run in death-test children under an alarm, so a read that hangs fails the test
 * rather than stalling it.
 */
#include "manager/columnlayout.h"
#include "manager/managerstartup.h"

#include "config/config.h"
#include "config/udfxml.h"

#include "common/scripted_interaction.h"
#include "common/temp_tree.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(LaunchPaths, ReadOnceInFileOrderKeepingExistingFoldersOnly) {
  TTempTree tree;
  const std::string good = tree.MakeDir("good/");
  const std::string other = tree.MakeDir("other/");
  const std::string file =
      tree.Write("LaunchPaths.txt", other + "\r\n" + tree.Path() + "missing/\n\n" + good + "\n");
  std::vector<std::string> paths = TakeLaunchPaths(file, {});
  // The file is removed once it has been read, which is why the second take at the end returns
  // nothing.
  EXPECT_FALSE(tree.Exists("LaunchPaths.txt"));
  KeepExistingFolders(paths);
  EXPECT_EQ(paths, std::vector<std::string>({other, good}));
  // The header is followed by two CRs, then the paths joined by CRLF: two paths give
  // "header\r\r/other/\r\n/good/".
  EXPECT_EQ(LaunchPathsTip(paths), "Launched with the following paths\r\r" + other + "\r\n" + good);
  EXPECT_TRUE(TakeLaunchPaths(file, {}).empty());
}

TEST(ManagerStart, AConfigurationOrLaunchListThatIsNoFileIsRefusedAtOnce) {
  // A FIFO would block the start until some writer came; a device would feed it
  // for ever. Each read runs in a child that an alarm ends, so a hang fails.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct TCase {
    const char* what;
    std::function<void(const std::string& path)> make;
    const char* said;
  };
  const std::vector<TCase> cases = {
      {"a FIFO", [](const std::string& path) { ::mkfifo(path.c_str(), 0600); }, "is a FIFO"},
      {"a device", [](const std::string& path) { ::symlink("/dev/zero", path.c_str()); },
       "is a device"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TTempTree tree;
    const std::string config = tree.File("checkwell.xml");
    const std::string launch = tree.File("LaunchPaths.txt");
    c.make(config);
    c.make(launch);
    EXPECT_EXIT(
        {
          ::alarm(5);
          pugi::xml_document document;
          try {
            LoadConfig(document, config);
          } catch (const std::exception& error) {
            // Exit code 2 means the load threw with the wrong reason, 1 that it did not throw at
            // all.
            if (std::string(error.what()).find(c.said) == std::string::npos) ::_exit(2);
            ::_exit(0);
          }
          ::_exit(1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
          ::alarm(5);
          std::vector<std::string> told;
          const bool none = TakeLaunchPaths(launch, [&told](const std::string& text) {
                              told.push_back(text);
                            }).empty();
          const bool said = told.size() == 1 &&
                            told[0] == launch + " " + c.said + ", not a file; it was not read.";
          ::_exit(none && said ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    struct stat st {};
    // Unlike a regular launch file, the refused one is not removed.
    EXPECT_EQ(::lstat(launch.c_str(), &st), 0) << "left for the user to look at";
  }
}

TEST(MainFormBounds, EachAbsentAttributeTakesItsDefault) {
  pugi::xml_document config;
  LoadXMLText(config, R"(<config><mainForm width="900" top="oops"/></config>)");
  // Only width is valid here; top cannot be parsed and falls back like the absent attributes, with
  // 800 given to the reader as an argument.
  const TWindowBounds bounds = ReadMainFormBounds(config.document_element().child("mainForm"), 800);
  EXPECT_EQ(bounds, (TWindowBounds{30, 20, 740, 900}));
}

TEST(DefaultLoadRun, OnlySearchOnlyAndSearchAndCheckAllRun) {
  const struct {
    const char* config;
    std::optional<TRunMode> run;
  } cases[] = {
      {"<config/>", std::nullopt},
      {R"(<config defaultLoadAction="0"/>)", TRunMode::SearchOnly},
      {R"(<config defaultLoadAction="1"/>)", TRunMode::SearchAndCheckAll},
      {R"(<config defaultLoadAction="2"/>)", std::nullopt},
      {R"(<config defaultLoadAction="3"/>)", std::nullopt},
      {R"(<config defaultLoadAction="x"/>)", std::nullopt},
  };
  for (const auto& c : cases) {
    pugi::xml_document config;
    LoadXMLText(config, c.config);
    EXPECT_EQ(DefaultLoadRun(config), c.run) << c.config;
  }
}

}  // namespace

// Widths and sort come back as written; what a hand edit spoiled is left out.
TEST(ColumnLayout, KeepsWidthsAndSortAndDropsWhatIsNoWidth) {
  pugi::xml_document config;
  pugi::xml_node form = config.append_child("config").append_child("mainForm");
  WriteColumnLayout(form, {{{"Status", 120}, {"Filename", 300}}, "*Status,Filename"});
  // The second write replaces the first, so Filename and the width 120 are gone.
  WriteColumnLayout(form, {{{"Status", 90}, {"Path", 250}}, "Path"});
  TColumnLayout read = ReadColumnLayout(form);
  ASSERT_EQ(read.Widths.size(), 2u);
  EXPECT_EQ(read.Widths[0].Name, "Status");
  EXPECT_EQ(read.Widths[0].Width, 90);
  EXPECT_EQ(read.Widths[1].Name, "Path");
  EXPECT_EQ(read.Sort, "Path");

  // Zero, negative, suffixed, empty and too large widths are all dropped, as is the column below
  // with no name.
  for (const char* bad : {"0", "-4", "12px", "", "99999"}) {
    pugi::xml_node column = form.append_child("column");
    column.append_attribute("name") = "Key";
    column.append_attribute("width") = bad;
  }
  form.append_child("column").append_attribute("width") = 50;
  EXPECT_EQ(ReadColumnLayout(form).Widths.size(), 2u);

  const std::vector<std::string> columns{"Status", "Filename", "Path"};
  // Blanks around each key are trimmed, unknown keys dropped and the descending star kept; with no
  // known key the result is empty.
  EXPECT_EQ(KnownSortKeys("*Status, Gone ,Filename", columns), "*Status,Filename");
  EXPECT_EQ(KnownSortKeys("Gone", columns), "");
}
