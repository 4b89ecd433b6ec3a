#include "dataset/ntierdataset.h"
#include "manager/pathsearch.h"
#include "manager/sfvlist.h"
#include "support/exceptions.h"
#include "support/paths.h"

#include "common/temp_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kSFV = "a.rar 01234567\r\n";

struct TSearchFixture {
  TTempTree tree;
  pugi::xml_document config;
  TNTierDataset rows{"ds", nullptr};
  TSFVList list{rows, config};
  TSearchFixture() {
    config.append_child("config");
    list.DefineColumns();
  }
  std::string Folder(const std::string& relative = "") const {
    return IncludeTrailingPathDelimiter(tree.Path() + relative);
  }
  // Searches the folders and returns "path below the tree|status|mark" per row, sorted.
  std::vector<std::string> Search(const std::vector<std::string>& folders,
                                  const std::string& filter = "", bool showHidden = false) {
    TPathSearch search(list, TSearchFilter(filter), showHidden, {});
    for (const std::string& folder : folders) search.SearchFolder(Folder(folder));
    return Rows();
  }
  std::vector<std::string> Rows() const {
    std::vector<std::string> result;
    for (int row = 0; row < list.RowCount(); ++row)
      result.push_back(list.FullPath(row).substr(tree.Path().size()) + "|" + list.Status(row) +
                       "|" + list.Marked(row));
    std::sort(result.begin(), result.end());
    return result;
  }
};

TEST(PathSearch, FilterWordsMustAllOccur) {
  const struct {
    const char* filter;
    const char* name;
    bool matches;
  } cases[] = {
      {"", "anything.sfv", true},
      {" \t", "anything.sfv", true},
      {"cd1 rar", "Movie.CD1.rar.sfv", true},
      {"cd1 rar", "Movie.CD2.sfv", false},
      {"  cd1 \x01", "movie.cd1.sfv", true},
      {"cd1  rar", "Movie.CD1.rar.sfv", false},  // two blanks: an empty word matches nothing
  };
  for (const auto& c : cases)
    EXPECT_EQ(MatchesFilter(c.filter, c.name), c.matches) << c.filter << " / " << c.name;
}

TEST(PathSearch, OnlyTheLastExtensionCounts) {
  for (const char* name : {"a.sfv", "A.Sfv", ".sfv", "x.y.SFV"}) EXPECT_TRUE(IsSFVFileName(name));
  for (const char* name : {"a.sfv.bak", "a.sfvx", "sfv", "a.sf"}) EXPECT_FALSE(IsSFVFileName(name));
}

TEST(PathSearch, ActivePathsComeFromTheFirstPathsElement) {
  pugi::xml_document config;
  config.load_string(R"(<config><paths><path value="/a/" active="Y"/><path value="/b/" active="N"/>
    <path value="/c/" active="y"/><path value="/d/" active="Y"/></paths></config>)");
  EXPECT_TRUE(HasActivePath(config));
  EXPECT_EQ(ActiveConfiguredPaths(config), (std::vector<std::string>{"/a/", "/d/"}));
  config.load_string(R"(<config><paths><path value="/a/" active="N"/></paths></config>)");
  EXPECT_FALSE(HasActivePath(config));
}

TEST(PathSearch, FindsSFVsDepthFirstIncludingHiddenOnesAndListsEachOnce) {
  TSearchFixture f;
  f.tree.Write("a/Movie.SFV", kSFV);
  f.tree.Write("a/notes.txt", "x");
  f.tree.Write("a/b/.hidden.sfv", kSFV);
  f.tree.Write("a/b/c/x.sfv.bak", kSFV);
  // Nested active paths: the inner folder's SFV is found twice and listed once.
  EXPECT_EQ(f.Search({"a", "a/b"}),
            (std::vector<std::string>{"a/Movie.SFV|Waiting|N", "a/b/.hidden.sfv|Waiting|N"}));
  EXPECT_NE(f.list.FileDetails(0).find("a.rar"), std::string::npos);
  // A later search over the same list adds nothing twice.
  EXPECT_EQ(f.Search({"a"}).size(), 2u);
  // Names that differ in letter case only are two SFVs, each with its own mark.
  f.tree.Write("a/movie.sfv", kSFV);
  f.list.AppendMarkEntry(f.list.GetSkipList(), f.Folder() + "a/movie.sfv", "Failed");
  EXPECT_EQ(f.Search({"a"}),
            (std::vector<std::string>{"a/Movie.SFV|Waiting|N", "a/b/.hidden.sfv|Waiting|N",
                                      "a/movie.sfv|Failed|S"}));
}

TEST(PathSearch, MarkedSFVsComeBackWithTheirStoredStatusAndHiddenOnesOnlyWhenShown) {
  TSearchFixture f;
  f.tree.Write("s.sfv", kSFV);
  f.tree.Write("h.sfv", kSFV);
  f.list.AppendMarkEntry(f.list.GetSkipList(), f.Folder() + "S.SFV", "Failed");
  f.list.AppendMarkEntry(f.list.GetHideList(), f.Folder() + "h.sfv", "Verified OK");
  EXPECT_EQ(f.Search({""}), std::vector<std::string>{"s.sfv|Failed|S"});
  f.rows.Clear();
  EXPECT_EQ(f.Search({""}, "", true),
            (std::vector<std::string>{"h.sfv|Verified OK|H", "s.sfv|Failed|S"}));
}

TEST(PathSearch, LinksAreFollowedButNoFolderIsEnteredTwice) {
  TSearchFixture f;
  f.tree.Write("tree/sub/x.sfv", kSFV);
  f.tree.Write("other/y.sfv", kSFV);
  namespace fs = std::filesystem;
  fs::create_directory_symlink(f.Folder("tree"), f.Folder("tree/sub") + "back");
  fs::create_directory_symlink(f.Folder("other"), f.Folder("tree") + "other");
  fs::create_symlink(f.Folder() + "nowhere", f.Folder("tree") + "dangling.sfv");
  EXPECT_EQ(f.Search({"tree"}),
            (std::vector<std::string>{"tree/other/y.sfv|Waiting|N", "tree/sub/x.sfv|Waiting|N"}));
}

// Only a search folder itself is reported: an unreadable folder below it is part
// of what the user keeps there.
TEST(PathSearch, SearchFoldersThatCannotBeListedAreNamed) {
  TSearchFixture f;
  f.tree.Write("here/x.sfv", kSFV);
  f.tree.Write("here/locked/y.sfv", kSFV);
  f.tree.Write("file", "x");
  ASSERT_EQ(::chmod(f.Folder("here/locked").c_str(), 0), 0);
  TPathSearch search(f.list, TSearchFilter(""), false, {});
  for (const char* folder : {"unplugged", "here", "file"}) search.SearchFolder(f.Folder(folder));
  ::chmod(f.Folder("here/locked").c_str(), 0700);
  EXPECT_EQ(search.UnreachableFolders(),
            (std::vector<std::string>{f.Folder("unplugged"), f.Folder("file")}));
  EXPECT_EQ(search.AddedRows(), ::geteuid() == 0 ? 2 : 1);
}

TEST(PathSearch, AnSFVThatCannotBeReadIsAddedWithoutDetails) {
  TSearchFixture f;
  const std::string big = f.tree.Write("big.sfv", "");
  ASSERT_EQ(::truncate(big.c_str(), 300ll << 20), 0);  // beyond what an SFV list may be
  f.tree.Write("binary.sfv", std::string("\x01\x02\0\x03", 4));
  f.tree.Write("good.sfv", kSFV);
  EXPECT_EQ(f.Search({""}).size(), 3u);
  for (int row = 0; row < f.list.RowCount(); ++row)
    EXPECT_EQ(f.list.FileDetails(row).empty(), f.list.Filename(row) != "good.sfv");
}

// A search that a check of every Normal row follows leaves those rows' SFVs to
// the check; whatever the check did not reach is read at the end of the run, and a
// row that has its text is not read again.
TEST(PathSearch, RowsLeftToTheCheckGetTheirDetailsAtTheEnd) {
  using TRead = TPathSearch::TReadDetails;
  const struct {
    TRead read;
    const char* readWhileSearching;  // per row n.sfv, s.sfv: read (1) or not (0)
  } cases[] = {{TRead::All, "11"}, {TRead::None, "00"}, {TRead::MarkedRowsOnly, "01"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.read));
    TSearchFixture f;
    f.tree.Write("n.sfv", kSFV);
    f.tree.Write("s.sfv", kSFV);
    f.list.AppendMarkEntry(f.list.GetSkipList(), f.Folder() + "s.sfv", "Verified OK");
    TPathSearch search(f.list, TSearchFilter(""), false, {});
    search.SetReadDetails(c.read);
    search.SearchFolder(f.Folder());
    f.list.Resort();
    ASSERT_EQ(f.Rows(), (std::vector<std::string>{"n.sfv|Waiting|N", "s.sfv|Verified OK|S"}));
    std::string read;
    for (int row = 0; row < 2; ++row) read += f.list.FileDetails(row).empty() ? '0' : '1';
    EXPECT_EQ(read, c.readWhileSearching);

    f.tree.Write("n.sfv", "b.rar 89ABCDEF\r\n");
    f.tree.Write("s.sfv", "b.rar 89ABCDEF\r\n");
    f.list.ReadMissingDetails();
    // Rows read while searching keep that text; the others read the SFV as it is now.
    for (int row = 0; row < 2; ++row)
      EXPECT_EQ(f.list.FileDetails(row).find("b.rar") != std::string::npos,
                c.readWhileSearching[row] == '0')
          << f.list.FileDetails(row);
  }
}

TEST(PathSearch, AStopAfterAnEntryKeepsTheRowsFoundSoFar) {
  TSearchFixture f;
  for (const char* name : {"1/a.sfv", "2/b.sfv", "3/c.sfv", "4/d.sfv"}) f.tree.Write(name, kSFV);
  TPathSearch search(f.list, TSearchFilter(""), false, [&] { return f.list.RowCount() >= 2; });
  EXPECT_THROW(search.SearchFolder(f.Folder()), EAbort);
  EXPECT_EQ(f.list.RowCount(), 2);
}

}  // namespace
