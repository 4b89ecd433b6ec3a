/*
 * Runs TUnattendedRun over a temporary collection of SFV sets and checks the marks it leaves in
 * the configuration. Each TCollection writes a good set "a" and a damaged set "b" under sets/,
 * loads a config whose one active path is that folder, and runs through a TResults observer that
 * keeps each SFV's final verify text. The parameterised suites vary the run mode,
 * markGoodAsSkipAuto and RecheckBefore. The last test checks that a hidden set is left alone and
 * that a config with no paths throws ENoActivePaths.
 */
#include "manager/unattendedrun.h"

#include "config/udfxml.h"
#include "manager/sfvlist.h"
#include "sfv/crc.h"
#include "sfv/crcsourcepool.h"

#include "common/temp_tree.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// CRC-32 in its usual form: start from all ones and invert the result, so the text matches what a
// correct SFV line holds for these bytes.
std::string CRCOf(const std::string& bytes) {
  return CRCToText(UpdateCRC32(0xFFFFFFFF, bytes.data(), bytes.size()) ^ 0xFFFFFFFF);
}

class TResults final : public TUnattendedRunObserver {
 public:
  // Keyed by SFV path, so a second report for the same path would overwrite the first.
  void EndSFV(const std::string& sfvPath, TVerifyResult result) override {
    checked[sfvPath] = VerifyResultText(result);
  }
  std::map<std::string, std::string> checked;
};

// A collection below "sets/": good "a", damaged "b", and what a test adds.
struct TCollection {
  TTempTree tree;
  pugi::xml_document config;
  TCRCSourcePool sources{1};

  // The sets are written before the config is loaded; rootAttributes is spliced into the root tag,
  // e.g. markGoodAsSkipAuto="N".
  explicit TCollection(const std::string& rootAttributes = "") {
    Set("a");
    Set("b", true);
    LoadXMLText(config, "<config " + rootAttributes + "><paths><path value=\"" + tree.Path() +
                            "sets/\" active=\"Y\"/></paths></config>");
  }
  void Set(const std::string& name, bool bad = false) const {
    const std::string bytes = "bytes of " + name;
    tree.Write("sets/" + name + ".bin", bytes);
    // A bad set gets a CRC field of zeros instead of the computed one, so "b" is expected to come
    // out Failed.
    tree.Write("sets/" + name + ".sfv", name + ".bin " + (bad ? "00000000" : CRCOf(bytes)) + "\n");
  }
  std::string Sfv(const std::string& name) const { return tree.File("sets/" + name + ".sfv"); }
  // "status/lastVerified?" of the SFV's entry in a mark list, or "none".
  std::string Entry(const char* list, const std::string& name) const {
    // Compares the entry's file attribute with the SFV's full path and returns the first match;
    // "/dated" means kLastVerifiedAttribute is present.
    for (const pugi::xml_node entry : config.document_element().child(list).children())
      if (entry.attribute("file").value() == Sfv(name))
        return std::string(entry.attribute("status").value()) +
               (entry.attribute(kLastVerifiedAttribute) ? "/dated" : "");
    return "none";
  }
  // The options are moved into a fresh TUnattendedRun, while the same CRC source pool serves every
  // run.
  TUnattendedRunResult Run(TResults& results, TUnattendedRunOptions options = {}) {
    return TUnattendedRun(config, std::move(options)).Run(results, sources);
  }
};

struct TMarkCase {
  const char* name;
  const char* rootAttributes;
  TRunMode mode;
  const char* aSkip;  // what the skip list holds for the good set afterwards
  int checked;
};

class UnattendedRunMarks : public ::testing::TestWithParam<TMarkCase> {};

// Both sets are checked (Checked 2) and only "b" fails; the good set's skip entry depends on the
// mode and markGoodAsSkipAuto.
TEST_P(UnattendedRunMarks, RecordsGoodSetsAsTheManagerWould) {
  const TMarkCase& c = GetParam();
  TCollection collection(c.rootAttributes);
  TResults results;
  TUnattendedRunOptions options;
  options.Mode = c.mode;
  const TUnattendedRunResult result = collection.Run(results, options);
  EXPECT_EQ(c.checked, result.Checked);
  EXPECT_EQ(1, result.Failed);
  EXPECT_EQ(c.aSkip, collection.Entry("skip", "a"));
  // A failed set is never marked, so every later run looks at it again.
  EXPECT_EQ("none", collection.Entry("skip", "b"));
  EXPECT_EQ("Failed", results.checked[collection.Sfv("b")]);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnattendedRunMarks,
                         ::testing::Values(TMarkCase{"AutoSkip", "", TRunMode::SearchAndCheckAll,
                                                     "Verified OK/dated", 2},
                                           TMarkCase{"Waiting", "", TRunMode::CheckWaitingOnly,
                                                     "Verified OK/dated", 2},
                                           TMarkCase{"NoAutoSkip", "markGoodAsSkipAuto=\"N\"",
                                                     TRunMode::SearchAndCheckAll, "none", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

struct TRecheckCase {
  const char* name;
  const char* lastVerified;  // attribute text, or none
  bool recheck;
  const char* after;  // the skip entry of the changed set afterwards
};

class UnattendedRunRecheck : public ::testing::TestWithParam<TRecheckCase> {};

// A set verified and marked Skip whose file then changed on disk.
TEST_P(UnattendedRunRecheck, CatchesASkippedSetThatRottedOnlyWhenItIsDue) {
  const TRecheckCase& c = GetParam();
  TCollection collection;
  // Seeds the skip list as if "a" had already been verified; rewriting a.bin afterwards makes its
  // stored CRC wrong.
  pugi::xml_node entry =
      collection.config.document_element().append_child("skip").append_child("skipfile");
  entry.append_attribute("file") = collection.Sfv("a").c_str();
  entry.append_attribute("status") = "Verified OK";
  if (c.lastVerified) entry.append_attribute(kLastVerifiedAttribute) = c.lastVerified;
  collection.tree.Write("sets/a.bin", "bytes of a, one bit flipped");

  TResults results;
  TUnattendedRunOptions options;
  // The cut-off is earlier than now: the 2024 date falls before it and the entry is rechecked, the
  // 2999 date does not, and an undated entry counts as due. Without RecheckBefore the skipped set
  // is not checked at all.
  if (c.recheck) options.RecheckBefore = TDateTime(Now().Value - 30);
  const TUnattendedRunResult result = collection.Run(results, options);
  EXPECT_EQ(c.after, collection.Entry("skip", "a"));
  // "b" always fails; "a" adds a second failure only when it was rechecked.
  EXPECT_EQ(std::string(c.after).starts_with("Failed") ? 2 : 1, result.Failed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnattendedRunRecheck,
    ::testing::Values(TRecheckCase{"LongAgo", "2024-03-01T10:00:00", true, "Failed/dated"},
                      TRecheckCase{"NeverDated", nullptr, true, "Failed"},
                      TRecheckCase{"Recently", "2999-01-01T00:00:00", true, "Verified OK/dated"},
                      TRecheckCase{"NotAsked", "2024-03-01T10:00:00", false, "Verified OK/dated"}),
    [](const auto& info) { return std::string(info.param.name); });

// With "b" on the hide list, only "a" is reported, nothing fails, and the hide entry keeps its
// status.
TEST(UnattendedRun, LeavesHiddenSetsAloneAndNeedsSomethingToSearch) {
  TCollection collection;
  pugi::xml_node hide = collection.config.document_element().append_child("hide");
  pugi::xml_node entry = hide.append_child("hidefile");
  entry.append_attribute("file") = collection.Sfv("b").c_str();
  entry.append_attribute("status") = "Failed";
  TResults results;
  const TUnattendedRunResult result = collection.Run(results);
  EXPECT_EQ(0, result.Failed);
  EXPECT_EQ(1u, results.checked.size());
  EXPECT_EQ("Failed", collection.Entry("hide", "b"));

  // With the paths removed there is nothing left to search, and the run throws instead of doing
  // nothing.
  collection.config.document_element().child("paths").remove_children();
  EXPECT_THROW(collection.Run(results), ENoActivePaths);
}

}  // namespace
