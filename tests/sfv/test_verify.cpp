/*
 * Tests the verification of SFV checksum lists, from the status texts through whole runs over
 * files in a temporary folder. TRecordingView stands in for a window and keeps each row's fields
 * plus a log of calls. TCountingSource answers lookups from disk through TFileLookup and records
 * each CRC request it is given. The helpers Entry and Details build the fileDetails XML that
 * VerifyFileDetails takes and rewrites, and FileNode and Load read it back. Later tests drive
 * VerifySFV from raw SFV text and exercise TParallelCRCSource directly.
 */
#include "sfv/verify.h"

#include "common/temp_tree.h"
#include "config/udfxml.h"
#include "sfv/crc.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using ::testing::ElementsAre;

namespace {

// Keeps the rows like a window would and logs every call, so tests can check
// the order of updates as well as the final state.
class TRecordingView : public TVerifyView {
 public:
  // One row as the verification left it; size starts at -1, so a row that was never given a size
  // (a missing file) can be told apart from an empty file.
  struct TRow {
    std::string fileName, path;
    TFileStatus status = TFileStatus::None;
    std::int64_t size = -1;
    TDateTime timestamp;
  };

  // Show and attach are logged, so the tests can prove they come first and that attach is skipped
  // for an empty list.
  void ShowView() override { log.push_back("show"); }
  void AttachSFV(const std::string& sfvPath) override { log.push_back("attach " + sfvPath); }
  // Returns the 0-based index of the new row, so the first call gives 0 and the seventh gives 6.
  int AppendRow() override {
    rows.emplace_back();
    return static_cast<int>(rows.size()) - 1;
  }
  // rows.at throws for an index that AppendRow never handed out, so a wrong row index ends the
  // test instead of writing past the vector.
  void SetFilename(int row, const std::string& name) override { rows.at(row).fileName = name; }
  void SetPath(int row, const std::string& folder) override { rows.at(row).path = folder; }
  // The log line is "<fileName>: <status text>", for example "good.bin: OK", so the file name must
  // be set before the status for the line to be found by the tests.
  void SetStatus(int row, TFileStatus status) override {
    rows.at(row).status = status;
    log.push_back(rows.at(row).fileName + ": " + FileStatusText(status));
  }
  void SetSize(int row, std::int64_t size) override { rows.at(row).size = size; }
  void SetTimestamp(int row, TDateTime t) override { rows.at(row).timestamp = t; }
  // Reads back what SetStatus stored, so a verification that asks the view for a row's status sees
  // its own last update.
  TFileStatus GetStatus(int row) const override { return rows.at(row).status; }
  // Stays -1 until the first MakeCurrent.
  void MakeCurrent(int row) override { current = row; }
  void Repaint() override {}
  void ShowSummary() override { log.push_back("summary"); }
  // Keeps the last text handed to the view; it stays empty when the view was never given one,
  // which the abort and no-return tests rely on.
  void SetFileDetailsXML(const std::string& text) override { workingCopy = text; }

  // Statuses in row order, which is the order of the entries.
  std::vector<TFileStatus> Statuses() const {
    std::vector<TFileStatus> out;
    for (const auto& r : rows) out.push_back(r.status);
    return out;
  }

  std::vector<TRow> rows;
  std::vector<std::string> log;
  std::string workingCopy;
  int current = -1;
};

// Counts what the verification asks of its source, and answers from disk at once.
class TCountingSource : public TCRCSource {
 public:
  // A null or empty list leaves the previous announcement in place; any other list replaces it,
  // keeping the given order.
  void Announce(std::shared_ptr<const TPackedStrings> names) override {
    if (!names || names->Empty()) return;
    announced.clear();
    for (std::size_t i = 0; i < names->Size(); ++i) announced.emplace_back((*names)[i]);
  }
  // Answers at once from the real folder and ignores the stop poll, so it only ever reports Found
  // or NotFound.
  TLookupStatus Find(std::string_view name, TFoundFile& found, const TStopPoll&) override {
    return lookup.Find(std::string(name), found) ? TLookupStatus::Found : TLookupStatus::NotFound;
  }
  // Records each request's path and known size in call order; when fixed is set, that CRC is
  // returned without reading the file.
  TCRCStatus Compute(const TCRCRequest& request, std::uint32_t& crc, const TStopPoll&) override {
    asked.push_back(request.Path);
    knownSizes.push_back(request.KnownSize);
    if (fixed) {
      crc = *fixed;
      return TCRCStatus::OK;
    }
    // Reads the file through GetFileCRC32; a failed read becomes Failed rather than a CRC of
    // whatever bytes were read.
    return GetFileCRC32(request.Path, crc) ? TCRCStatus::OK : TCRCStatus::Failed;
  }
  TFileLookup lookup;
  std::vector<std::string> announced, asked;
  std::vector<std::int64_t> knownSizes;
  // Set by a test to skip reading large files; unset means real CRCs.
  std::optional<std::uint32_t> fixed;
};

// Builds a shared list holding the names in the given order, the form that Announce takes.
std::shared_ptr<const TPackedStrings> Packed(const std::vector<std::string>& names) {
  auto packed = std::make_shared<TPackedStrings>();
  for (const std::string& name : names) packed->Add(name);
  return packed;
}

std::string Entry(const std::string& name, const std::string& crc, const char* action = nullptr) {
  std::string xml = "<file name=\"" + name + "\" CRC=\"" + crc + "\"";
  if (action) xml += std::string(" action=\"") + action + "\"";
  return xml + "/>";
}

// Wraps the entries in one fileDetails root, keeping their order.
std::string Details(const std::vector<std::string>& entries) {
  std::string xml = "<fileDetails>";
  for (const auto& e : entries) xml += e;
  return xml + "</fileDetails>";
}

// Counts only the file children of the root, from 0.
pugi::xml_node FileNode(const pugi::xml_document& doc, int index) {
  auto it = doc.document_element().children("file").begin();
  std::advance(it, index);
  return *it;
}

pugi::xml_document Load(const std::string& xml) {
  pugi::xml_document doc;
  LoadXMLText(doc, xml);
  return doc;
}

// "123456789" has the well-known CRC CBF43926.
constexpr const char* kDigits = "123456789";

}  // namespace

// Each status has exactly one text, and mapping it to text and back returns the same status; None
// pairs with the empty text.
TEST(FileStatus, EveryStatusHasItsExactTextAndBack) {
  const std::pair<TFileStatus, std::string> cases[] = {
      {TFileStatus::Waiting, "Waiting"},
      {TFileStatus::Ignored, "Ignored"},
      {TFileStatus::NotFound, "File not found"},
      {TFileStatus::Running, "Running..."},
      {TFileStatus::NoCRC, "Unable to generate CRC"},
      {TFileStatus::CRCFailed, "CRC Failed"},
      {TFileStatus::OK, "OK"},
      {TFileStatus::BadCRC, "Invalid CRC"},
      {TFileStatus::Unreadable, "Can't parse line"},
      {TFileStatus::None, ""},
  };
  for (const auto& [status, text] : cases) {
    EXPECT_EQ(FileStatusText(status), text);
    EXPECT_EQ(FileStatusFromText(text), status);
  }
  // Texts are exact.
  for (const char* other : {"ok", "Running", "CRC failed", " OK"}) {
    // Matching is exact: another case, a missing ellipsis or a leading blank all map back to None.
    EXPECT_EQ(FileStatusFromText(other), TFileStatus::None) << other;
  }
}

TEST(VerifyResult, Texts) {
  EXPECT_EQ(VerifyResultText(vrVerifiedOK), std::string("Verified OK"));
  EXPECT_EQ(VerifyResultText(vrAborted), std::string("Aborted"));
}

// Seven entries, each chosen for a different outcome: a lowercase CRC that matches, a last byte
// changed, no file, an IS action on a file that does not exist, an empty file whose CRC is 0, a
// folder, and a read-only file that only needs reading.
TEST(VerifyWithView, EveryEntryGetsItsOwnStatus) {
  TTempTree tree;
  tree.Write("good.bin", kDigits);
  tree.Write("bad.bin", "123456780");
  tree.Write("empty.bin", "");
  const std::string readOnly = tree.Write("readonly.bin", kDigits);
  // Mode 0444 leaves the file readable but not writable, so an OK here shows the check only reads.
  ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
  tree.MakeDir("folder.bin");
  const std::string d = tree.Path();
  std::string xml =
      Details({Entry(d + "good.bin", "cbf43926"), Entry(d + "bad.bin", "CBF43926"),
               Entry(d + "missing.bin", "CBF43926"), Entry(d + "notes.nfo", "00000000", "IS"),
               Entry(d + "empty.bin", "0"), Entry(d + "folder.bin", "00000000"),
               Entry(d + "readonly.bin", "CBF43926")});
  TRecordingView view;
  std::vector<int> progress;
  TVerifyOptions options;
  options.View = &view;
  // Progress gives the SFV path, the 1-based entry number and the entry count, 7 here.
  options.OnProgress = [&](const std::string& sfv, int current, int total) {
    EXPECT_EQ(sfv, d + "set.sfv");
    EXPECT_EQ(total, 7);
    progress.push_back(current);
  };
  // One failed entry makes the whole set fail, even though four entries are OK.
  EXPECT_EQ(VerifyFileDetails(xml, d + "set.sfv", options), vrFailed);

  EXPECT_THAT(view.Statuses(), ElementsAre(TFileStatus::OK, TFileStatus::CRCFailed,
                                           TFileStatus::NotFound, TFileStatus::Ignored,
                                           TFileStatus::OK, TFileStatus::NoCRC, TFileStatus::OK));
  // Progress comes once for every entry, the ignored and missing ones included.
  EXPECT_THAT(progress, ElementsAre(1, 2, 3, 4, 5, 6, 7));
  EXPECT_EQ(view.rows[0].fileName, "good.bin");
  EXPECT_EQ(view.rows[0].path, d);
  // 9 is the length of "123456789".
  EXPECT_EQ(view.rows[0].size, 9);
  EXPECT_EQ(view.rows[2].size, -1);
  // The last entry, at index 6, is the current row when the run ends.
  EXPECT_EQ(view.current, 6);
  // Rows appear before any file is looked at; each runs before it settles.
  EXPECT_EQ(view.log.front(), "show");
  EXPECT_EQ(view.log[1], "attach " + d + "set.sfv");
  const auto at = [&](const std::string& name, TFileStatus status) {
    const std::string line = name + ": " + FileStatusText(status);
    return std::find(view.log.begin(), view.log.end(), line) - view.log.begin();
  };
  // Every row is listed as Waiting before any lookup result arrives, and every lookup is settled
  // before the first file is hashed.
  EXPECT_LT(at("readonly.bin", TFileStatus::Waiting), at("missing.bin", TFileStatus::NotFound));
  EXPECT_LT(at("missing.bin", TFileStatus::NotFound), at("good.bin", TFileStatus::Running));
  EXPECT_LT(at("good.bin", TFileStatus::Running), at("good.bin", TFileStatus::OK));
  EXPECT_LT(at("good.bin", TFileStatus::OK), at("bad.bin", TFileStatus::Running));
  // A missing file is never set to Running.
  EXPECT_EQ(at("missing.bin", TFileStatus::Running), static_cast<long>(view.log.size()));
  EXPECT_EQ(view.log.back(), "summary");

  // The text now carries what the search found, and the view keeps it.
  EXPECT_EQ(view.workingCopy, xml);
  // The caller's text was rewritten with what the lookups found: the size and timestamp of found
  // files, and none for the missing or ignored entries.
  const auto doc = Load(xml);
  EXPECT_STREQ(FileNode(doc, 0).attribute("size").value(), "9");
  EXPECT_FALSE(FileNode(doc, 0).attribute("timestamp").empty());
  EXPECT_TRUE(FileNode(doc, 2).attribute("size").empty());
  EXPECT_TRUE(FileNode(doc, 3).attribute("size").empty());
  // The folder was found, so it gets a size even though it gives no CRC.
  EXPECT_FALSE(FileNode(doc, 5).attribute("size").empty());
}

// Every entry is ignored, so none of the paths has to exist and nothing is hashed.
TEST(VerifyWithView, ActionsOnlyAreAcceptedWithoutTouchingFiles) {
  TCountingSource source;
  TRecordingView view;
  int progressCalls = 0;
  TVerifyOptions options;
  options.View = &view;
  options.CRCSource = &source;
  options.OnProgress = [&](const std::string&, int, int) { ++progressCalls; };
  std::string xml =
      Details({Entry("/nowhere/a.nfo", "1", "IS"), Entry("/nowhere/b.txt", "2", "IRD"),
               Entry("/nowhere/c.jpg", "3", "IRL")});
  // All entries ignored gives Accepted, not VerifiedOK.
  EXPECT_EQ(VerifyFileDetails(xml, "/nowhere/x.sfv", options), vrAccepted);
  EXPECT_THAT(view.Statuses(),
              ElementsAre(TFileStatus::Ignored, TFileStatus::Ignored, TFileStatus::Ignored));
  EXPECT_TRUE(source.asked.empty());
  // Ignored entries still report progress.
  EXPECT_EQ(progressCalls, 3);

  // An SFV without entries shows the view but does not attach it.
  TRecordingView empty;
  options.View = &empty;
  std::string none = "<fileDetails/>";
  EXPECT_EQ(VerifyFileDetails(none, "/nowhere/x.sfv", options), vrVerifiedOK);
  // An empty list still shows the view and a summary, with no attach between them.
  EXPECT_THAT(empty.log, ElementsAre("show", "summary"));
}

TEST(VerifyWithoutView, StopsAtTheFirstFailure) {
  TTempTree tree;
  tree.Write("a.bin", kDigits);
  tree.Write("b.bin", kDigits);
  const std::string d = tree.Path();
  TCountingSource source;
  TVerifyOptions options;
  options.CRCSource = &source;
  int progressCalls = 0;
  options.OnProgress = [&](const std::string&, int, int) { ++progressCalls; };

  // A missing second entry ends the run before any CRC; the text stays as given.
  const std::string missing = Details(
      {Entry(d + "a.bin", "CBF43926"), Entry(d + "gone.bin", "0"), Entry(d + "b.bin", "0")});
  std::string xml = missing;
  EXPECT_EQ(VerifyFileDetails(xml, d + "x.sfv", options), vrFailed);
  EXPECT_EQ(xml, missing);
  EXPECT_TRUE(source.asked.empty());
  EXPECT_EQ(progressCalls, 0);

  // A mismatch ends it at that entry.
  const std::string mismatch = Details(
      {Entry(d + "a.bin", "CBF43927"), Entry(d + "b.bin", "CBF43926"), Entry(d + "c", "1", "IS")});
  xml = mismatch;
  EXPECT_EQ(VerifyFileDetails(xml, d + "x.sfv", options), vrFailed);
  EXPECT_EQ(xml, mismatch);
  // The text is left as given when the set fails.
  EXPECT_THAT(source.asked, ElementsAre(d + "a.bin"));

  // All good, with an ignored entry: accepted, and the text is completed.
  xml = Details({Entry(d + "a.bin", "CBF43926"), Entry(d + "c", "1", "IS")});
  EXPECT_EQ(VerifyFileDetails(xml, d + "x.sfv", options), vrAccepted);
  // The first child is the a.bin entry, whose size is 9.
  EXPECT_EQ(Load(xml).document_element().first_child().attribute("size").as_int(), 9);
}

TEST(VerifyRun, AbortEndsTheRunAndKeepsTheText) {
  TTempTree tree;
  const std::string d = tree.Path();
  for (const char* name : {"a.bin", "b.bin", "c.bin"}) tree.Write(name, kDigits);
  const std::string original =
      Details({Entry(d + "a.bin", "CBF43926"), Entry(d + "b.bin", "CBF43926"),
               Entry(d + "c.bin", "CBF43926")});
  // One query after the listing, three per entry (before it, when it runs, after it).
  // Abort at each in turn: every stop gives Aborted, no summary and the text as given.
  for (int stopAt = 1; stopAt <= 11; ++stopAt) {
    TCountingSource source;
    TRecordingView view;
    int queries = 0;
    TVerifyOptions options;
    options.View = &view;
    options.CRCSource = &source;
    // Says yes only on the stopAt-th query, counting from 1.
    options.OnQueryAbort = [&] { return ++queries == stopAt; };
    std::string xml = original;
    const TVerifyResult result = VerifyFileDetails(xml, d + "x.sfv", options);
    // Only 10 queries are made (1 + 3 × 3), so the eleventh stop is never reached and the run
    // completes.
    if (stopAt == 11) {
      EXPECT_EQ(queries, 10);
      EXPECT_EQ(result, vrVerifiedOK);
      break;
    }
    EXPECT_EQ(result, vrAborted) << stopAt;
    EXPECT_EQ(xml, original) << stopAt;
    // The view is never handed a text when the run is aborted.
    EXPECT_TRUE(view.workingCopy.empty());
    EXPECT_NE(view.log.back(), "summary");
    // Stopped where it was asked: files after the stop were never hashed.
    EXPECT_EQ(source.asked.size(), static_cast<std::size_t>(stopAt - 1) / 3) << stopAt;
  }
}

TEST(VerifyRun, AbortStopsInsideALargeFileAndYieldsMeanwhile) {
  TTempTree tree;
  const std::string path = tree.Write("huge.bin", "");
  {
    const int fd = ::open(path.c_str(), O_WRONLY);
    // A 64 GiB file of holes takes no disk space but still has 64 GiB to hash, so a run that
    // ignored the stop would take long.
    ASSERT_EQ(::ftruncate(fd, 64LL << 30), 0);
    ::close(fd);
  }
  std::atomic<std::uint64_t> bytes{0};
  // One job, and a counter of bytes hashed that is checked below to stay under the file size.
  TParallelCRCSource source(1, &bytes);
  TRecordingView view;
  int yields = 0;
  TVerifyOptions options;
  options.View = &view;
  options.CRCSource = &source;
  // Counts how often the run hands control back to the caller while it waits.
  options.Yield = [&] { ++yields; };
  // Say yes once the row runs and the window has had a few frames meanwhile: a
  // file of holes hashes so fast that counting its bytes says nothing about that.
  options.OnQueryAbort = [&] {
    // Stops only once the single row is Running and more than five yields have passed, so the stop
    // lands while the file is being hashed.
    return yields > 5 && view.Statuses() == std::vector<TFileStatus>{TFileStatus::Running};
  };
  std::string xml = Details({Entry(path, "0")});
  EXPECT_EQ(VerifyFileDetails(xml, tree.Path() + "x.sfv", options), vrAborted);
  EXPECT_THAT(view.Statuses(), ElementsAre(TFileStatus::Running));
  EXPECT_GT(yields, 3);
  // Fewer bytes than the file holds were hashed, so the stop cut the hash short.
  EXPECT_LT(bytes.load(), 64ULL << 30);
}

TEST(VerifyRun, TimestampAndSizeOfFoundFiles) {
  TTempTree tree;
  const std::string path = tree.Write("big.bin", "");
  {
    const int fd = ::open(path.c_str(), O_WRONLY);
    // 5 GiB plus 3 bytes is 5368709123, which does not fit in 32 bits.
    ASSERT_EQ(::ftruncate(fd, (5LL << 30) + 3), 0);
    // An odd second: stored rounded down to the even one before it.
    const timespec times[2] = {{1700000001, 0}, {1700000001, 0}};
    ASSERT_EQ(::futimens(fd, times), 0);
    ::close(fd);
  }
  TCountingSource source;
  // A fixed CRC answers without reading 5 GiB; every entry lists 1234 to match it.
  source.fixed = 0x1234;
  TRecordingView view;
  TVerifyOptions options;
  options.View = &view;
  options.CRCSource = &source;
  // Another file two seconds later, then the first again: each keeps its own time.
  const std::string later = tree.Write("later.bin", "");
  const timespec laterTimes[2] = {{1700000003, 0}, {1700000003, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, later.c_str(), laterTimes, 0), 0);
  // The third entry names the first file again through a "./" part, so its timestamp must match
  // the first entry's and not the one from later.bin just before it.
  std::string xml = Details(
      {Entry(path, "1234"), Entry(later, "1234"), Entry(tree.Path() + "./big.bin", "1234")});
  EXPECT_EQ(VerifyFileDetails(xml, tree.Path() + "x.sfv", options), vrVerifiedOK);
  const auto doc = Load(xml);
  const pugi::xml_node file = FileNode(doc, 0);
  // 1700000003 rounds down to 1700000002 under the even-second rule.
  EXPECT_STREQ(FileNode(doc, 1).attribute("timestamp").value(),
               DateTimeToXML(FromUnixTime(1700000002)).c_str());
  EXPECT_STREQ(FileNode(doc, 2).attribute("timestamp").value(),
               file.attribute("timestamp").value());
  // The size is written in full, with no 32-bit truncation.
  EXPECT_STREQ(file.attribute("size").value(), "5368709123");
  EXPECT_EQ(view.rows[0].size, (5LL << 30) + 3);
  const TDateTime expected = FromUnixTime(1700000000);
  EXPECT_EQ(file.attribute("timestamp").value(), DateTimeToXML(expected));
  EXPECT_EQ(view.rows[0].timestamp, expected);
  // Attributes come in the order they were first set; a second run keeps it.
  EXPECT_STREQ(file.first_attribute().next_attribute().next_attribute().name(), "timestamp");
  std::string again = xml;
  // A second run over the completed text updates the attributes in place, giving identical text
  // with no duplicated attributes.
  EXPECT_EQ(VerifyFileDetails(again, tree.Path() + "x.sfv", options), vrVerifiedOK);
  EXPECT_EQ(again, xml);

  // A caller that needs no text back gets the same verdict and keeps its text.
  TRecordingView quiet;
  options.View = &quiet;
  options.ReturnFileDetails = false;
  // 1235 differs from the fixed 1234, so the set fails.
  std::string untouched = Details({Entry(path, "1235")});
  const std::string given = untouched;
  EXPECT_EQ(VerifyFileDetails(untouched, tree.Path() + "x.sfv", options), vrFailed);
  EXPECT_EQ(untouched, given);
  EXPECT_TRUE(quiet.workingCopy.empty());
  // The summary is still shown when no text is returned.
  EXPECT_EQ(quiet.log.back(), "summary");
}

// Two files differ only in case: exact.bin holds the digits and EXACT.BIN holds "other" (5 bytes).
TEST(VerifyRun, NamesDifferingInCaseAreFound) {
  TTempTree tree;
  tree.Write("Sub Folder/Data.BIN", kDigits);
  tree.Write("exact.bin", kDigits);
  tree.Write("EXACT.BIN", "other");
  const std::string d = tree.Path();
  TCountingSource source;
  TRecordingView view;
  TVerifyOptions options;
  options.View = &view;
  options.CRCSource = &source;
  std::string xml =
      Details({Entry(d + "sub folder/data.bin", "CBF43926"), Entry(d + "exact.bin", "CBF43926"),
               Entry(d + "Exact.bin", "0"), Entry(d + "sub folder/other.bin", "0")});
  // Exact.bin matches both files without regard to case; "EXACT.BIN" sorts first byte-wise because
  // uppercase letters have lower codes, so its "other" content fails the CRC.
  EXPECT_EQ(VerifyFileDetails(xml, d + "x.sfv", options), vrFailed);
  EXPECT_THAT(view.Statuses(), ElementsAre(TFileStatus::OK, TFileStatus::OK, TFileStatus::CRCFailed,
                                           TFileStatus::NotFound));
  // The exact name wins; a caseless match picks the byte-wise first spelling.
  EXPECT_THAT(source.asked,
              ElementsAre(d + "Sub Folder/Data.BIN", d + "exact.bin", d + "EXACT.BIN"));
  // Announced names are the entries as listed, not the spellings found on disk.
  EXPECT_THAT(source.announced, ElementsAre(d + "sub folder/data.bin", d + "exact.bin",
                                            d + "Exact.bin", d + "sub folder/other.bin"));
  // Known sizes come from the lookup: 9, 9, and 5 for "other".
  EXPECT_THAT(source.knownSizes, ElementsAre(9, 9, 5));
}

// Each case gives a listed name and the file it should resolve to.
TEST(FileLookup, TrailingBlanksAndDotsOfTheLastPartAreDroppedWhenNothingElseMatches) {
  TTempTree tree;
  tree.Write("a.bin", "a");
  tree.Write("x.bin", "x");
  tree.Write("x.bin.", "x.");
  tree.Write("sub/c.bin", "c");
  const std::string d = tree.Path();
  const struct {
    std::string listed;
    std::string found;  // empty: not found
  } cases[] = {
      {"a.bin. .", "a.bin"}, {"A.BIN ", "a.bin"},         {"x.bin.", "x.bin."},
      {"sub./c.bin", ""},    {"sub/c.bin.", "sub/c.bin"}, {"...", ""},
  };
  // A fresh lookup per case, so no case is answered from an earlier one.
  for (const auto& c : cases) {
    TFileLookup lookup;
    TFoundFile found;
    EXPECT_EQ(lookup.Find(d + c.listed, found), !c.found.empty()) << c.listed;
    // The found path stays empty when nothing matches.
    EXPECT_EQ(found.Path, c.found.empty() ? "" : d + c.found) << c.listed;
  }
}

// The extension rule gives .nfo entries the IS action, so info.nfo is ignored even though it does
// not exist.
TEST(VerifySFVText, ParsesWithTheExtensionRulesAndVerifies) {
  TTempTree tree;
  tree.Write("file one.bin", kDigits);
  tree.Write("tiny.bin", "");
  pugi::xml_document config;
  LoadXMLText(
      config,
      "<config><extensions><extension value=\".nfo\" action=\"IS\"/></extensions></config>");
  // CRLF and LF line ends are mixed, a comment line starts with ";", and a name holds a blank.
  const std::string text =
      "; made by Checkwell\r\nfile one.bin cbf43926\r\ninfo.nfo 00000000\r\ntiny.bin 0\n";
  std::string xml;
  bool mine = false;
  EXPECT_EQ(VerifySFV(text, tree.Path(), "set.sfv", config, xml, mine), vrAccepted);
  EXPECT_TRUE(mine);
  const auto doc = Load(xml);
  // The name is joined to the folder, and the blank inside it is kept.
  EXPECT_STREQ(FileNode(doc, 0).attribute("name").value(), (tree.Path() + "file one.bin").c_str());
  EXPECT_STREQ(FileNode(doc, 1).attribute("action").value(), "IS");
  // The empty file gets size 0 and matches CRC 0.
  EXPECT_STREQ(FileNode(doc, 2).attribute("size").value(), "0");

  // Without a view a failing run hands back the text as parsed.
  EXPECT_EQ(VerifySFV("gone.bin 00000000\r\n", tree.Path(), "set.sfv", config, xml, mine),
            vrFailed);
  EXPECT_FALSE(mine);
  EXPECT_TRUE(FileNode(Load(xml), 0).attribute("timestamp").empty());

  // A caller that takes no text back still sees every size and time on its view.
  TRecordingView view;
  TVerifyOptions options;
  options.View = &view;
  options.ReturnFileDetails = false;
  // Whatever was in the caller's string is cleared when no text is returned.
  xml = "left over";
  EXPECT_EQ(VerifySFV(text, tree.Path(), "set.sfv", config, xml, mine, options), vrAccepted);
  EXPECT_TRUE(xml.empty());
  ASSERT_EQ(view.rows.size(), 3u);
  EXPECT_EQ(view.rows[0].size, 9);
  EXPECT_EQ(view.rows[2].size, 0);
  // The empty file still gets a real timestamp on the view.
  EXPECT_NE(view.rows[2].timestamp.Value, 0.0);
  EXPECT_EQ(view.Statuses(),
            (std::vector<TFileStatus>{TFileStatus::OK, TFileStatus::Ignored, TFileStatus::OK}));
}

// Both entry points are run with the same view setting.
TEST(VerifySFVText, AViewThatTakesTheTextLeavesTheCallersAsBefore) {
  TTempTree tree;
  tree.Write("a.bin", kDigits);
  pugi::xml_document config;
  config.append_child("config");
  const std::string parsed = Details({Entry(tree.Path() + "a.bin", "CBF43926")});
  for (const bool fromSFV : {true, false}) {
    SCOPED_TRACE(fromSFV ? "VerifySFV" : "VerifyFileDetails");
    TRecordingView view;
    TVerifyOptions options;
    options.View = &view;
    // The completed text goes to the view, and the caller's string keeps the parsed form.
    options.ViewTakesFileDetails = true;
    std::string xml = parsed;
    bool mine = false;
    EXPECT_EQ(
        fromSFV ? VerifySFV("a.bin CBF43926\r\n", tree.Path(), "x.sfv", config, xml, mine, options)
                : VerifyFileDetails(xml, tree.Path() + "x.sfv", options),
        vrVerifiedOK);
    EXPECT_EQ(xml, parsed);
    // Only the view's copy gains the size.
    EXPECT_STREQ(FileNode(Load(view.workingCopy), 0).attribute("size").value(), "9");
  }
}

TEST(ParallelCRCSource, AnswersInOrderWhateverTheThreadCount) {
  TTempTree tree;
  std::vector<std::string> names;
  std::vector<std::uint32_t> expected;
  // Forty files of i × 777 bytes of one repeated letter; the expected value is the standard
  // CRC-32, with an all-ones start and a final inversion.
  for (int i = 0; i < 40; ++i) {
    const std::string content(static_cast<std::size_t>(i) * 777, static_cast<char>('a' + i % 26));
    names.push_back(tree.Write("f" + std::to_string(i), content));
    expected.push_back(UpdateCRC32(0xFFFFFFFFu, content.data(), content.size()) ^ 0xFFFFFFFFu);
  }
  tree.Write("Upper.BIN", kDigits);
  const std::string folder = tree.MakeDir("folder");
  // Three names are put in at index 5: a missing file, a caseless spelling of Upper.BIN, and a
  // folder; the 0 values at those places are never compared.
  names.insert(names.begin() + 5, {tree.File("missing"), tree.File("upper.bin"), folder});
  expected.insert(expected.begin() + 5, {0, 0xCBF43926u, 0});

  // The same answers are required for 1, 2 and 4 jobs.
  for (int jobs : {1, 2, 4}) {
    TParallelCRCSource source(jobs);
    source.Announce(Packed(names));
    std::vector<TCRCRequest> found;
    for (const std::string& name : names) {
      TFoundFile file;
      const TLookupStatus status = source.Find(name, file, {});
      if (name == tree.File("missing")) {
        EXPECT_EQ(status, TLookupStatus::NotFound);
        continue;
      }
      ASSERT_EQ(status, TLookupStatus::Found) << name;
      // A non-regular file (the folder) is asked with known size -1.
      found.push_back({file.Path, file.Regular ? file.Size : -1});
    }
    // The caseless match is hashed under its real name; the folder gives no CRC.
    EXPECT_EQ(found[5].Path, tree.File("Upper.BIN"));
    EXPECT_EQ(found[6].KnownSize, -1);
    // e indexes expected and skips 5, the missing name, which has no entry in found; for example,
    // i = 5 gives e = 6, the digits file with CBF43926.
    for (std::size_t i = 0, e = 0; i < found.size(); ++i, ++e) {
      if (e == 5) ++e;  // the missing one
      std::uint32_t crc = 0;
      const TCRCStatus status = source.Compute(found[i], crc, {});
      if (found[i].Path == folder) {
        EXPECT_EQ(status, TCRCStatus::Failed);
        continue;
      }
      ASSERT_EQ(status, TCRCStatus::OK) << found[i].Path;
      EXPECT_EQ(crc, expected[e]) << jobs << " " << found[i].Path;
    }
    // Asked for something not announced: still answered.
    std::uint32_t crc = 0;
    // The same file is asked again after the announced list was used up, this time with no known
    // size.
    ASSERT_EQ(source.Compute({names[3], -1}, crc, {}), TCRCStatus::OK);
    EXPECT_EQ(crc, expected[3]);
    // A new announcement after one used only in part.
    source.Announce(Packed(names));
    TFoundFile file;
    ASSERT_EQ(source.Find(names[0], file, {}), TLookupStatus::Found);
    source.Announce(Packed({names[9]}));
    ASSERT_EQ(source.Find(names[9], file, {}), TLookupStatus::Found);
    ASSERT_EQ(source.Compute({file.Path, file.Size}, crc, {}), TCRCStatus::OK);
    EXPECT_EQ(crc, expected[9]);
  }
}

// A damaged list never passes: its damaged lines are failed rows, the good entries
// are still checked with a view, and without one nothing is looked up at all.
TEST(VerifySFVText, DamagedLinesFailTheSetAndShowAsRows) {
  // A backslash is an ordinary name character here, so "sub\lit.bin" is one file in the top
  // folder.
  TTempTree tree;
  tree.Write("a.bin", kDigits);
  tree.Write("empty.bin", "");
  tree.Write("sub\\lit.bin", kDigits);
  const std::string d = tree.Path();
  pugi::xml_document config;
  config.append_child("config");
  const std::string text =
      "a.bin CBF43926\r\nempty.bin \r\n;fine\r\nsome/example/pathb0c3bbc7\r\n"
      "a.bin CBF439261\r\nsub\\lit.bin CBF43926\r\n";
  TRecordingView view;
  TCountingSource source;
  TVerifyOptions options;
  options.View = &view;
  options.CRCSource = &source;
  std::string xml;
  bool mine = false;
  EXPECT_EQ(VerifySFV(text, d, "x.sfv", config, xml, mine, options), vrFailed);
  // The comment line makes no row, so there are five rows for six lines.
  EXPECT_THAT(view.Statuses(),
              ElementsAre(TFileStatus::OK, TFileStatus::BadCRC, TFileStatus::Unreadable,
                          TFileStatus::BadCRC, TFileStatus::OK));
  // An unreadable line's row is named by its line number in the text, comment lines counted,
  // followed by the line itself.
  EXPECT_EQ(view.rows[2].fileName, "Line 4: some/example/pathb0c3bbc7");
  EXPECT_EQ(view.rows[2].path, d);
  // Damaged lines are never hashed; only the two good entries are.
  EXPECT_EQ(source.asked, (std::vector<std::string>{d + "a.bin", d + "sub\\lit.bin"}));

  TCountingSource alone;
  // The options are reset so that there is no view, only the counting source.
  options = {};
  options.CRCSource = &alone;
  // No separator, nine digits, a non-hex letter, and no CRC at all: each fails the set.
  for (const char* damaged :
       {"some/example/pathb0c3bbc7", "a.bin DDEAA1071", "a.bin b0c3bbcz", "empty.bin "}) {
    EXPECT_EQ(VerifySFV("a.bin CBF43926\r\n" + std::string(damaged), d, "x.sfv", config, xml, mine,
                        options),
              vrFailed)
        << damaged;
  }
  // Without a view, a damaged line ends the run before any lookup, so even the good a.bin is never
  // hashed.
  EXPECT_TRUE(alone.asked.empty());
  // A single "0" digit is a valid CRC, and a last line with no line end is still read.
  EXPECT_EQ(VerifySFV("empty.bin 0", d, "x.sfv", config, xml, mine, options), vrVerifiedOK);
}

TEST(VerifySFVText, AnEntryThatCannotBeHashedFailsTheSet) {
  struct TCase {
    const char* name;
    // Creates x.bin in the tree as something that cannot be hashed.
    void (*make)(const TTempTree& tree);
  };
  const TCase cases[] = {
      {"a folder", [](const TTempTree& tree) { tree.MakeDir("x.bin"); }},
      {"a dangling link",
       [](const TTempTree& tree) {
         // The link points to a file that does not exist.
         ASSERT_EQ(::symlink("gone.bin", tree.File("x.bin").c_str()), 0);
       }},
  };
  pugi::xml_document config;
  config.append_child("config");
  for (const TCase& c : cases) {
    // Each case fails both with and without a view.
    for (const bool withView : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (withView ? ", with a view" : ", without a view"));
      TTempTree tree;
      tree.Write("a.bin", kDigits);
      c.make(tree);
      TRecordingView view;
      TVerifyOptions options;
      if (withView) options.View = &view;
      std::string details;
      bool mine = false;
      // CRC 0, the value of no bytes at all: an entry read as empty would match it.
      EXPECT_EQ(VerifySFV("a.bin CBF43926\r\nx.bin 00000000\r\n", tree.Path(), "x.sfv", config,
                          details, mine, options),
                vrFailed);
    }
  }
}
