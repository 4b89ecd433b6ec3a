#include "checkwindow/checkrows.h"

#include "dataset/ntierdataset.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

class TNoDisplay : public TCheckRowsDisplay {
 public:
  void ShowView() override {}
  void SFVAttached(const std::string&) override {}
  void ShowSummary() override {}
};

class CheckRows : public ::testing::Test {
 public:
  void SetUp() override { rows.DefineColumns(); }

  // Appends count rows named 0.bin, 1.bin, ... as a verification would.
  void Append(int count) {
    for (int n = 0; n < count; ++n) {
      const int row = rows.AppendRow();
      rows.SetFilename(row, std::to_string(n) + ".bin");
      rows.SetStatus(row, TFileStatus::Waiting);
    }
  }

  TNTierDataset dataset{"ds", nullptr};
  TNoDisplay display;
  TCheckRows rows{dataset, display};
};

// A closing window empties its rows while the verification that writes them is
// still unwinding; its last writes must land nowhere rather than in another row
// or outside the list.
TEST_F(CheckRows, WritesToARowThatIsGoneChangeNothing) {
  struct TCase {
    const char* name;
    std::function<void(TCheckRows&)> write;
  };
  const std::vector<TCase> cases = {
      {"name", [](TCheckRows& r) { r.SetFilename(2, "x.bin"); }},
      {"folder", [](TCheckRows& r) { r.SetPath(2, "sub/"); }},
      {"status", [](TCheckRows& r) { r.SetStatus(2, TFileStatus::OK); }},
      {"size", [](TCheckRows& r) { r.SetSize(2, 7); }},
      {"time", [](TCheckRows& r) { r.SetTimestamp(2, TDateTime(45000.0)); }},
      {"negative row", [](TCheckRows& r) { r.SetStatus(-1, TFileStatus::OK); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    rows.RemoveAllRows();
    Append(2);
    EXPECT_NO_THROW(c.write(rows));
    EXPECT_EQ(rows.RowCount(), 2);
    EXPECT_EQ(rows.Statuses(), (std::vector{TFileStatus::Waiting, TFileStatus::Waiting}));
    EXPECT_EQ(rows.RowFilename(1), "1.bin");
    EXPECT_EQ(rows.RowFilename(2), "");
    EXPECT_EQ(rows.GetStatus(2), TFileStatus::None);
  }
}

// Files of 2 GiB and more are common in the sets checked; their size must not
// wrap or be cut to 32 bits.
TEST_F(CheckRows, SizeIsKeptExactly) {
  const std::vector<std::pair<std::int64_t, std::string>> cases = {
      {0, "0"},
      {2147483647, "2147483647"},
      {2147483648, "2147483648"},
      {4294967296, "4294967296"},
      {5000000000000, "5000000000000"},
  };
  Append(static_cast<int>(cases.size()));
  for (std::size_t n = 0; n < cases.size(); ++n) rows.SetSize(static_cast<int>(n), cases[n].first);
  for (std::size_t n = 0; n < cases.size(); ++n) {
    EXPECT_EQ(dataset.FieldByName("Size", static_cast<int>(n)).AsString(), cases[n].second);
  }
}

// What a frame shows: the row made current only while it still exists, and
// nothing pending once the summary has drawn the final rows itself.
TEST_F(CheckRows, FrameShowsWhatIsStillThere) {
  struct TCase {
    const char* name;
    std::function<void(CheckRows&)> steps;
    bool changed;
    int current;
  };
  const std::vector<TCase> cases = {
      {"nothing written", [](CheckRows&) {}, false, -1},
      {"rows appended and one made current",
       [](CheckRows& t) {
         t.Append(3);
         t.rows.MakeCurrent(2);
       },
       true, 2},
      {"current row emptied away",
       [](CheckRows& t) {
         t.Append(3);
         t.rows.MakeCurrent(2);
         t.rows.RemoveAllRows();
       },
       true, -1},
      {"current row past the end",
       [](CheckRows& t) {
         t.Append(1);
         t.rows.MakeCurrent(4);
       },
       true, -1},
      {"summary shown",
       [](CheckRows& t) {
         t.Append(3);
         t.rows.MakeCurrent(1);
         t.rows.ShowSummary();
       },
       false, -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    rows.RemoveAllRows();
    rows.TakeFrame();
    c.steps(*this);
    const TCheckRowsFrame frame = rows.TakeFrame();
    EXPECT_EQ(frame.Changed, c.changed);
    EXPECT_EQ(frame.Current, c.current);
    const TCheckRowsFrame next = rows.TakeFrame();
    EXPECT_FALSE(next.Changed);
    EXPECT_EQ(next.Current, -1);
  }
}

// A view told of every appended row lays the list out again for each: an SFV of
// thousands of entries must reach it as one change per frame.
TEST_F(CheckRows, RowsAppendedReachTheViewOncePerFrame) {
  int appended = 0, bulkChanges = 0;
  // The counters go with this test's body: the fixture's teardown still changes rows.
  const QObject listening;
  QObject::connect(&dataset, &TNTierDataset::RowAppended, &listening, [&](int) { ++appended; });
  QObject::connect(&dataset, &TNTierDataset::BulkChangeEnded, &listening, [&] { ++bulkChanges; });
  Append(500);
  EXPECT_EQ(bulkChanges, 0);
  rows.TakeFrame();
  Append(500);
  rows.TakeFrame();
  rows.TakeFrame();
  EXPECT_EQ(appended, 0);
  EXPECT_EQ(bulkChanges, 2);
  EXPECT_EQ(rows.RowCount(), 1000);
}

}  // namespace
