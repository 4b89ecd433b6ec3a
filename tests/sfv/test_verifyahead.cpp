#include "sfv/verifyahead.h"

#include "common/temp_tree.h"
#include "sfv/crc.h"
#include "sfv/crcsourcepool.h"
#include "sfv/sfvfiles.h"
#include "sfv/verify.h"
#include "support/paths.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string CRCText(const std::string& bytes) {
  return CRCToText(UpdateCRC32(0xFFFFFFFFu, bytes.data(), bytes.size()) ^ 0xFFFFFFFFu);
}

// How a generated set is spoiled, by the set's number modulo the table's size.
enum class TSpoil { None, Damaged, Missing, OtherCase, SharedFile, SFVGone, OutOfOrder };

struct TRun {
  std::vector<TVerifyResult> results;
  std::vector<bool> loaded;
};

// More sets than one announcement ahead holds, so that the run crosses from one to
// the next several times.
class VerifyAheadTest : public ::testing::Test {
 protected:
  static constexpr int kSets = 300;
  static constexpr TSpoil kSpoils[] = {TSpoil::None,    TSpoil::Damaged,    TSpoil::None,
                                       TSpoil::Missing, TSpoil::OtherCase,  TSpoil::SharedFile,
                                       TSpoil::SFVGone, TSpoil::OutOfOrder, TSpoil::None};

  void SetUp() override {
    for (int folder = 0; folder < 7; ++folder)
      tree_.Write("d" + std::to_string(folder) + "/shared.bin", "shared by many sets");
    for (int set = 0; set < kSets; ++set) {
      const std::string folder = "d" + std::to_string(set % 7) + "/";
      const std::string stem = "s" + std::to_string(set);
      const TSpoil spoil = kSpoils[set % std::size(kSpoils)];
      std::vector<std::string> lines;
      for (int file = 0; file < 3; ++file) {
        const std::string name = stem + ".r0" + std::to_string(file);
        const std::string bytes = name + " holds " + std::to_string(set * 3 + file);
        tree_.Write(folder + name, spoil == TSpoil::Damaged && file == 1 ? bytes + "!" : bytes);
        lines.push_back((spoil == TSpoil::OtherCase && file == 2 ? "S" + name.substr(1) : name) +
                        " " + CRCText(bytes));
      }
      if (spoil == TSpoil::Missing) lines.push_back(stem + ".gone 12345678");
      if (spoil == TSpoil::SharedFile)
        lines.push_back("shared.bin " + CRCText("shared by many sets"));
      if (spoil == TSpoil::OutOfOrder) std::swap(lines.front(), lines.back());
      // Two sets too large for an announcement ahead, one after the other.
      if (set == 100 || set == 101) lines.insert(lines.end(), 5000, lines.front());
      std::string text = "; generated\r\n";
      for (const std::string& line : lines) text += line + "\r\n";
      paths_.push_back(tree_.Write(folder + stem + ".sfv", text));
    }
  }

  // Verifies the sets in order, each on its own or with the run's SFVs read
  // ahead; stopAt: the set whose verification is told to stop.
  TRun Verify(TCRCSourcePool& pool, bool ahead, int stopAt = -1) {
    pugi::xml_document config;
    const TExtensionRules rules(config);
    TVerifyAhead reader(pool, rules, paths_.size(), [this](std::size_t index) {
      // The set taken out of the run below is gone by the time it is read ahead.
      return kSpoils[index % std::size(kSpoils)] == TSpoil::SFVGone ? std::string() : paths_[index];
    });
    TRun run;
    for (std::size_t index = 0; index < paths_.size(); ++index) {
      std::string text, problem;
      const bool loaded = ahead ? reader.Load(index, paths_[index], text, problem)
                                : LoadSFVText(paths_[index], text, problem);
      run.loaded.push_back(loaded);
      if (!loaded) {
        run.results.push_back(vrFailed);
        continue;
      }
      TVerifyOptions options;
      options.CRCSource = &pool.SourceFor(paths_[index]);
      options.ReturnFileDetails = false;
      options.Rules = &rules;
      const bool stop = static_cast<int>(index) == stopAt;
      // A lost answer fails the test instead of hanging it.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      options.OnQueryAbort = [stop, deadline] {
        return stop || std::chrono::steady_clock::now() > deadline;
      };
      std::string details;
      bool mine = false;
      run.results.push_back(VerifySFV(std::move(text), ExtractFilePath(paths_[index]),
                                      ExtractFileName(paths_[index]), config, details, mine,
                                      options));
      if (stop) break;
    }
    return run;
  }

  void TakeTheGoneSetsAway() {
    for (std::size_t index = 0; index < paths_.size(); ++index)
      if (kSpoils[index % std::size(kSpoils)] == TSpoil::SFVGone)
        std::remove(paths_[index].c_str());
  }

  TTempTree tree_;
  std::vector<std::string> paths_;
};

}  // namespace

// Work done ahead must give every set the result it gets when verified alone: a
// file answered by position instead of by name, a text handed to the wrong set or
// a crossing from one announcement to the next would each show as a wrong result.
TEST_F(VerifyAheadTest, EverySetGetsTheResultItGetsAlone) {
  TakeTheGoneSetsAway();
  for (const int jobs : {1, 2}) {
    SCOPED_TRACE(jobs);
    TCRCSourcePool alonePool(jobs), aheadPool(jobs);
    const TRun alone = Verify(alonePool, false);
    const TRun ahead = Verify(aheadPool, true);
    ASSERT_EQ(ahead.results.size(), alone.results.size());
    for (std::size_t set = 0; set < alone.results.size(); ++set) {
      SCOPED_TRACE(paths_[set]);
      EXPECT_EQ(ahead.loaded[set], alone.loaded[set]);
      EXPECT_EQ(ahead.results[set], alone.results[set]);
      const TSpoil spoil = kSpoils[set % std::size(kSpoils)];
      const bool good = spoil == TSpoil::None || spoil == TSpoil::OtherCase ||
                        spoil == TSpoil::SharedFile || spoil == TSpoil::OutOfOrder;
      EXPECT_EQ(alone.results[set] == vrVerifiedOK, good);
    }
  }
}

// A stop gives up the work announced ahead; a run after it on the same threads
// must not be answered from that given-up work, nor be left without answers.
TEST_F(VerifyAheadTest, ARunAfterAStopIsAnsweredInFull) {
  TakeTheGoneSetsAway();
  TCRCSourcePool pool(2), alonePool(2);
  const TRun stopped = Verify(pool, true, 144);
  ASSERT_EQ(stopped.results.size(), 145u);
  EXPECT_EQ(stopped.results.back(), vrAborted);
  const TRun again = Verify(pool, true);
  EXPECT_EQ(again.results, Verify(alonePool, false).results);
}
