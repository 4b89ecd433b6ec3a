#include "manager/jobprogress.h"

#include "dataset/ntierdataset.h"
#include "manager/sfvlist.h"

#include "common/temp_tree.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

TEST(JobProgress, SizesAndTimesReadAsAPersonReadsThem) {
  const std::pair<std::uint64_t, const char*> sizes[] = {
      {0, "0 bytes"},           {1, "1 byte"},
      {1023, "1023 bytes"},     {1024, "1.00 KB"},
      {1536000, "1.46 MB"},     {6ull << 30, "6.00 GB"},
      {999ull << 20, "999 MB"}, {1000ull << 20, "0.98 GB"}};
  for (const auto& [bytes, text] : sizes) EXPECT_EQ(FormatBytes(bytes), text) << bytes;
  const std::pair<long long, const char*> times[] = {
      {0, "0:00"}, {7, "0:07"}, {754, "12:34"}, {3723, "1:02:03"}, {-5, "0:00"}};
  for (const auto& [seconds, text] : times)
    EXPECT_EQ(FormatDuration(std::chrono::seconds(seconds)), text) << seconds;
}

// A scripted run over three sets of 1 MiB each: what the display reads after each step.
TEST(JobProgress, FiguresFollowTheRunStepByStep) {
  auto now = std::chrono::steady_clock::time_point{};
  TJobProgress job([&] { return now; });
  job.Start("Checking", 3, 3 << 20);
  struct TStep {
    std::chrono::milliseconds at;
    int set;                  // BeginSet before the bytes, 0 for none
    std::uint64_t readTotal;  // the hashing threads' counter
    const char* text;
  };
  const TStep steps[] = {
      // No speed nor time left before a second has passed.
      {0ms, 1, 0, "0 bytes of 3.00 MB \u00b7 set 1 of 3"},
      {500ms, 0, 512 << 10, "512 KB of 3.00 MB \u00b7 set 1 of 3"},
      {2000ms, 2, 1 << 20, "1.00 MB of 3.00 MB \u00b7 set 2 of 3 \u00b7 512 KB/s \u00b7 0:04 left"},
      {4000ms, 3, 2 << 20, "2.00 MB of 3.00 MB \u00b7 set 3 of 3 \u00b7 512 KB/s \u00b7 0:02 left"},
      // Bytes read beyond the total (a file grew) never pass the end.
      {6000ms, 0, 4 << 20, "4.00 MB of 4.00 MB \u00b7 set 3 of 3 \u00b7 683 KB/s \u00b7 0:00 left"},
  };
  for (const TStep& step : steps) {
    now = std::chrono::steady_clock::time_point{} + step.at;
    if (step.set > 0) job.BeginSet(step.set);
    job.BytesRead() = step.readTotal;
    EXPECT_EQ(job.Text(), step.text) << step.at.count();
  }
  EXPECT_TRUE(job.Outcome().empty());
  job.Finish(job.Summary("Checked"));
  EXPECT_EQ(job.Outcome(), "Checked 3 of 3 sets (4.00 MB) in 0:06");
  EXPECT_FALSE(job.Running());
}

// A set command counts bytes per set; a search counts what it found and carries
// its notes into the check that follows, not into a later job.
TEST(JobProgress, SetsSearchesAndNotes) {
  auto now = std::chrono::steady_clock::time_point{};
  TJobProgress job([&] { return now; });
  job.StartSearch();
  job.SetFound(1);
  job.AddNote("Could not search /media/usb/");
  EXPECT_EQ(job.Text(), "Searching: 1 SFV file found");
  job.Start("Checking", 1, 10);
  job.BeginSet(1);
  job.Finish("Checked 1 of 1 set");
  EXPECT_EQ(job.Outcome(), "Checked 1 of 1 set \u00b7 Could not search /media/usb/");

  job.Start("Copying", 2, 300);
  job.BeginSet(1);
  job.SetBytesInSet(100);
  job.BeginSet(2);
  job.SetBytesInSet(50);
  EXPECT_EQ(job.Figures().Done, 150u);
  job.Finish("Copied 2 sets");
  EXPECT_EQ(job.Outcome(), "Copied 2 sets");
}

TEST(JobProgress, SetBytesCountsTheListedFilesOnDisk) {
  TTempTree tree;
  const std::string a = tree.Write("a.rar", std::string(100, 'a'));
  const std::string nfo = tree.Write("a.nfo", std::string(7, 'n'));
  const std::string details = "<fileDetails><file name=\"" + a + "\" CRC=\"0\"/><file name=\"" +
                              nfo + "\" CRC=\"0\" action=\"IRL\"/><file name=\"" + tree.Path() +
                              "gone.rar\" CRC=\"0\"/></fileDetails>";
  EXPECT_EQ(SetBytes(details, false), 100u);
  EXPECT_EQ(SetBytes(details, true), 107u);
  // Names are attribute values as the XML writer escapes them.
  tree.Write("r&d \"cut\".rar", std::string(5, 'r'));
  EXPECT_EQ(SetBytes("<fileDetails><file CRC=\"0\" name=\"" + tree.Path() +
                         "r&amp;d &quot;cut&quot;.rar\"/></fileDetails>",
                     false),
            5u);
  EXPECT_EQ(SetBytes("", true), 0u);
  EXPECT_EQ(SetBytes("<not xml", true), 0u);
}

// The bytes of a run are counted while it already runs: the job shows no end
// until then, and the total it gets is that of the picked rows only, whatever the
// rows do in the meantime.
TEST(JobProgress, RunTotalsCountThePickedSetsInTheBackground) {
  TTempTree tree;
  pugi::xml_document config;
  config.append_child("config");
  TNTierDataset rows{"ds", nullptr};
  TSFVList list{rows, config};
  list.DefineColumns();
  const auto add = [&](const std::string& name, std::size_t size, char mark, const char* status) {
    const std::string file = tree.Write(name, std::string(size, 'x'));
    const int row = list.AppendRow(status, name + ".sfv", tree.Path(), false, mark);
    rows.FieldByName("FileDetails", row)
        .SetAsString("<fileDetails><file name=\"" + file + "\" CRC=\"0\"/></fileDetails>");
  };
  add("a.rar", 100, kMarkNormal, kStatusWaiting);
  add("b.rar", 20, kMarkNormal, kStatusFailed);
  add("c.rar", 3, kMarkSkip, kStatusVerifiedOK);
  // A row the search left to the check: its SFV is read for the count.
  tree.Write("d.rar", std::string(7, 'd'));
  tree.Write("d.sfv", "d.rar 00000000\r\ngone.rar 00000000\r\n");
  list.AppendRow(kStatusWaiting, "d.sfv", tree.Path(), false, kMarkNormal);
  const struct {
    TRunMode mode;
    int sets;
    std::uint64_t bytes;
  } cases[] = {{TRunMode::CheckAll, 3, 127},
               {TRunMode::CheckWaitingOnly, 2, 107},
               {TRunMode::SearchOnly, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    TJobProgress job;
    TRunTotals totals(list, c.mode);
    ASSERT_EQ(totals.Sets(), c.sets);
    job.Start("Checking", totals.Sets(), std::nullopt);
    job.BeginSet(1);
    job.BytesRead() = 10;
    EXPECT_EQ(job.Figures().Total, 0u);
    EXPECT_EQ(job.Text().find("10 bytes of"), std::string::npos) << job.Text();
    totals.CountBytesInto(job);
    // What the rows say later is no matter for the count started.
    rows.FieldByName("FileDetails", 0).SetAsString("");
    totals.Wait();
    EXPECT_EQ(job.Figures().Total, std::max<std::uint64_t>(c.bytes, 10));
    rows.FieldByName("FileDetails", 0)
        .SetAsString("<fileDetails><file name=\"" + tree.Path() +
                     "a.rar\" CRC=\"0\"/></fileDetails>");
  }
}

}  // namespace

namespace {

// Transfers count their bytes in the current set and end on Stop; a delete only
// lets the window catch up and runs to its end.
TEST(JobProgress, FileOperationsReportThroughTheJob) {
  struct TCase {
    const char* title;
    bool stop;
    bool goesOn;
    std::uint64_t inSet;
  };
  for (const TCase& c :
       {TCase{"Copying files", false, true, 700}, TCase{"Moving files", true, false, 700},
        TCase{"Moving files to the trash", true, true, 0},
        TCase{"Deleting files", false, true, 0}}) {
    SCOPED_TRACE(c.title);
    TJobProgress job;
    job.Start("Copying", 1, 1000);
    job.BeginSet(1);
    int polls = 0;
    TJobFileProgressFactory factory(job, [&] {
      ++polls;
      return c.stop;
    });
    const auto progress = factory.Create(c.title, nullptr);
    EXPECT_EQ(progress->Update("a.rar", 700, 1000), c.goesOn);
    EXPECT_EQ(job.Figures().Done, c.inSet);
    EXPECT_EQ(polls, 1);
  }
}

}  // namespace
