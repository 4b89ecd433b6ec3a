#include "sfv/crcsource.h"

#include "common/temp_tree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

std::shared_ptr<const TPackedStrings> Packed(const std::vector<std::string>& names) {
  auto packed = std::make_shared<TPackedStrings>();
  for (const std::string& name : names) packed->Add(name);
  return packed;
}

// Gives up (the answer is then Aborted) rather than let a lost answer hang the test.
TStopPoll Deadline() {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  return [end] { return std::chrono::steady_clock::now() > end; };
}

}  // namespace

// Mapped files make each worker open its next file ahead, taking it from the batch
// before it is done with the current one. Every file taken so must still be
// answered, in order, also when a file asked for out of turn interrupts the batch.
TEST(ParallelCRCSource, FilesOpenedAheadAreAnsweredInOrder) {
  TTempTree tree;
  std::vector<std::string> names;
  std::vector<std::uint32_t> expected;
  for (int i = 0; i < 12; ++i) {
    // Large and small files alternate: only the large ones are mapped.
    const std::size_t size = i % 3 == 2 ? 1000 : 3 * TFileCRCReader::kMapThreshold + 4096 * i;
    const std::string content(size, static_cast<char>('a' + i));
    names.push_back(tree.Write("f" + std::to_string(i), content));
    expected.push_back(UpdateCRC32(0xFFFFFFFFu, content.data(), content.size()) ^ 0xFFFFFFFFu);
  }
  names.insert(names.begin() + 4, tree.MakeDir("folder"));
  expected.insert(expected.begin() + 4, 0);

  for (const int jobs : {1, 2, 3}) {
    SCOPED_TRACE(jobs);
    TParallelCRCSource source(jobs);
    source.Announce(Packed(names));
    // Out of turn, while the workers are in the middle of the batch.
    std::uint32_t crc = 0;
    ASSERT_EQ(source.Compute({names.back(), -1}, crc, Deadline()), TCRCStatus::OK);
    EXPECT_EQ(crc, expected.back());
    std::vector<TFoundFile> found(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
      ASSERT_EQ(source.Find(names[i], found[i], Deadline()), TLookupStatus::Found);
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
      const TCRCStatus status =
          source.Compute({found[i].Path, found[i].Regular ? found[i].Size : -1}, crc, Deadline());
      if (i == 4) {
        EXPECT_EQ(status, TCRCStatus::Failed);
        continue;
      }
      ASSERT_EQ(status, TCRCStatus::OK) << names[i];
      EXPECT_EQ(crc, expected[i]) << names[i];
    }
  }
}
