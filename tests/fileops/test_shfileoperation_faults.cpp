// What happens to the user's files when a batch goes wrong half way: a source that
// disappears, a destination that fills up, another file system, a cancel, and names
// that lead out of the folder an operation is confined to.

#include "fault_helpers.h"
#include "fileops/fileprogress.h"
#include "fileops/shfileoperation.h"
#include "fileops/temporaries.h"
#include "fileops/ziparchive.h"
#include "shfileoperation_helpers.h"

#include "common/temp_tree.h"

#include <QDir>

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

std::string Bytes(std::size_t size, char fill) {
  return std::string(size, fill);
}

// Records what a progress display would have shown and answers for its Cancel.
class TFakeProgressFactory : public TFileOperationProgressFactory {
 public:
  // Called on every Update with the file shown; its result goes back to the operation, and false
  // stands for the user pressing Cancel. By default it always continues.
  std::function<bool(const std::string& file)> OnUpdate = [](const std::string&) { return true; };
  std::vector<std::string> Titles;
  std::vector<std::string> Files;
  // These keep only the counters of the latest Update, so a test reads the final state after
  // Execute.
  std::uint64_t LastDone = 0;
  std::uint64_t LastTotal = 0;

  // Each Create stands for one progress display, so the size of Titles counts the displays an
  // operation opened; the parent widget is ignored.
  std::unique_ptr<TFileOperationProgress> Create(const std::string& title, QObject*) override {
    Titles.push_back(title);
    return std::make_unique<TDisplay>(*this);
  }

 private:
  // A display keeps a reference to its factory, so the factory must outlive every display; each
  // test keeps it on the stack for the whole run.
  class TDisplay : public TFileOperationProgress {
   public:
    explicit TDisplay(TFakeProgressFactory& owner) : owner_(owner) {}
    bool Update(const std::string& file, std::uint64_t done, std::uint64_t total) override {
      owner_.Files.push_back(file);
      owner_.LastDone = done;
      owner_.LastTotal = total;
      return owner_.OnUpdate(file);
    }

   private:
    TFakeProgressFactory& owner_;
  };
};

}  // namespace

TEST(SHFileOperationFaults, ASourceThatVanishesMidBatchIsReportedAndTheRestIsDone) {
  TTempTree t;
  const std::string a = t.Write("in/a.bin", Bytes(2 * 1024 * 1024, 'a'));
  const std::string b = t.Write("in/b.bin", "b");
  const std::string c = t.Write("in/c.bin", "c");
  TFakeProgressFactory progress;
  // Every Update unlinks b.bin, so b.bin is gone before its own copy can start; later calls just
  // fail to unlink.
  progress.OnUpdate = [&](const std::string&) {
    ::unlink(b.c_str());
    return true;
  };
  TScopedFileOperationProgressFactory installed(progress);
  TReportLog reports;

  auto op = MakeOperation(foCopy, kSetTransfer, {a, b, c},
                          {t.File("out/a.bin"), t.File("out/b.bin"), t.File("out/c.bin")});
  op->SetOnReport(reports.Recorder());
  // Execute reports false when any item failed, even though a and c were copied.
  EXPECT_FALSE(op->Execute());

  EXPECT_EQ(t.Read("out/a.bin").size(), 2u * 1024 * 1024);
  EXPECT_EQ(t.Read("out/c.bin"), "c");
  EXPECT_FALSE(t.Exists("out/b.bin"));
  // No temporary from the failed item may remain in out.
  EXPECT_FALSE(HasLeftovers(t.File("out")));
  // Failures are gathered into one report after the batch: a header, then one path and reason per
  // line, separated by \r.
  ASSERT_EQ(reports.Texts.size(), 1u);
  EXPECT_EQ(reports.Texts[0],
            "These files could not be copied:\r" + b + ": No such file or directory");
}

TEST(SHFileOperationFaults, CancelStopsTheBatchWithoutAPartialCopyOrAWarning) {
  TTempTree t;
  const std::string big = t.Write("in/big.bin", Bytes(3 * 1024 * 1024, 'x'));
  const std::string next = t.Write("in/next.bin", "n");
  // An existing target, to show that a cancelled copy never truncates or replaces it.
  t.Write("out/big.bin", "the old one stays until a complete copy replaces it");
  TFakeProgressFactory progress;
  // Cancel at the very first Update, while the 3 MiB file is being copied.
  progress.OnUpdate = [](const std::string&) { return false; };
  TScopedFileOperationProgressFactory installed(progress);

  auto op = MakeOperation(foCopy, kSetTransfer, {big, next},
                          {t.File("out/big.bin"), t.File("out/next.bin")});
  op->SetProgressTitle("Copying the set");
  EXPECT_FALSE(op->Execute());

  EXPECT_TRUE(op->AnyOperationsAborted());
  // A cancel counts as aborted but not as a failure, so no report is made.
  EXPECT_TRUE(op->Failures().empty());
  // One display for the whole batch, titled by SetProgressTitle.
  EXPECT_THAT(progress.Titles, ElementsAre("Copying the set"));
  EXPECT_EQ(t.Read("out/big.bin"), "the old one stays until a complete copy replaces it");
  EXPECT_FALSE(t.Exists("out/next.bin"));
  EXPECT_FALSE(HasLeftovers(t.File("out")));
}

TEST(SHFileOperationFaults, ProgressCountsTheWholeBatchAndRespectsSilentAndSimple) {
  TTempTree t;
  const std::string a = t.Write("a.bin", Bytes(1500 * 1024, 'a'));
  const std::string b = t.Write("b.bin", Bytes(100, 'b'));
  TFakeProgressFactory progress;
  TScopedFileOperationProgressFactory installed(progress);

  auto named = MakeOperation(foCopy, {fofNoConfirmation}, {a, b}, {t.File("one")});
  ASSERT_TRUE(named->Execute());
  EXPECT_THAT(progress.Titles, ElementsAre("Copying files"));
  // Done counts bytes across the whole batch: 1500 * 1024 + 100 = 1536100, and at the end done
  // equals total.
  EXPECT_EQ(progress.LastDone, 1500u * 1024 + 100);
  EXPECT_EQ(progress.LastTotal, progress.LastDone);
  // The last Update names the last source copied.
  EXPECT_EQ(progress.Files.back(), b);

  progress.Files.clear();
  auto simple = MakeOperation(foCopy, {fofSimpleProgress}, {a}, {t.File("two")});
  ASSERT_TRUE(simple->Execute());
  // fofSimpleProgress still opens a display, but every Update carries an empty file name.
  EXPECT_THAT(progress.Files, ::testing::Each(std::string()));

  auto silent = MakeOperation(foCopy, {fofSilent}, {a}, {t.File("three")});
  ASSERT_TRUE(silent->Execute());
  // fofSilent opens no display: Titles stays at two, one from the named run and one from the
  // simple run.
  EXPECT_EQ(progress.Titles.size(), 2u);
}

TEST(SHFileOperationFaults, AFullDestinationLeavesTheSourceAndTheOldTargetIntact) {
  TTempTree t;
  const std::string source = t.Write("in/big.bin", Bytes(300 * 1024, 's'));
  t.Write("out/big.bin", "old target");
  TReportLog reports;
  bool ok = true;
  {
    // A 100 KiB RLIMIT_FSIZE makes writing the 300 KiB copy fail with EFBIG, reported as File too
    // large. The helper ignores SIGXFSZ so the write returns an error instead of ending the
    // process. Leaving the block restores the limit before the checks.
    TFileSizeLimit limit(100 * 1024);
    auto op = MakeOperation(foCopy, kSetTransfer, {source}, {t.File("out/big.bin")});
    op->SetOnReport(reports.Recorder());
    ok = op->Execute();
  }
  EXPECT_FALSE(ok);
  EXPECT_EQ(t.Read("in/big.bin"), Bytes(300 * 1024, 's'));
  // The old target must survive the failed write, with no partial file left beside it.
  EXPECT_EQ(t.Read("out/big.bin"), "old target");
  EXPECT_FALSE(HasLeftovers(t.File("out")));
  ASSERT_EQ(reports.Texts.size(), 1u);
  EXPECT_EQ(reports.Texts[0], "These files could not be copied:\r" + source + ": File too large");
}

TEST(SHFileOperationFaults, AMoveAcrossFileSystemsCopiesKeepsMetadataThenRemovesTheSource) {
  TTempTree t;
  const std::string other = t.MakeDir("other");
  // A private tmpfs is a second file system, so rename cannot reach it and the move must copy,
  // then remove the source.
  TPrivateTmpfs fs(other, "4m");
  // Without the rights to unshare and mount, the test is skipped with the reason.
  MOUNT_OR_SKIP(fs);
  const std::string a = t.Write("in/a.bin", "alpha");
  // Mode 0604 and a fixed mtime on the source let the copy be checked for both.
  ASSERT_EQ(::chmod(a.c_str(), 0604), 0);
  const struct timespec times[2] = {{1078693508, 0}, {1078693508, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, a.c_str(), times, 0), 0);
  t.Write("in/set/sub/b.bin", "beta");
  // A relative link inside the moved folder; reading through it at the target must still give
  // beta.
  ASSERT_EQ(::symlink("sub/b.bin", t.File("in/set/link").c_str()), 0);
  // An existing target that the move must replace.
  t.Write("other/a.bin", "replaced by the move");

  auto op = MakeOperation(foMove, kSetTransfer, {a, t.File("in/set")},
                          {other + "a.bin", other + "moved/set"});
  ASSERT_TRUE(op->Execute());

  EXPECT_EQ(t.Read("other/a.bin"), "alpha");
  EXPECT_EQ(t.Read("other/moved/set/sub/b.bin"), "beta");
  EXPECT_EQ(t.Read("other/moved/set/link"), "beta");
  struct stat st {};
  ASSERT_EQ(::stat((other + "a.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  EXPECT_EQ(st.st_mtim.tv_sec, 1078693508);
  EXPECT_FALSE(t.Exists("in/a.bin"));
  EXPECT_FALSE(t.Exists("in/set"));
  EXPECT_FALSE(HasLeftovers(other));
  EXPECT_FALSE(HasLeftovers(other + "moved"));
}

TEST(SHFileOperationFaults, AFullFileSystemKeepsEverySourceAndNoPartialFile) {
  TTempTree t;
  const std::string small = t.MakeDir("small");
  // In 64 KiB the two 1 KiB files fit, the 256 KiB file cannot, and of the folder only the 8 KiB
  // part would fit.
  TPrivateTmpfs fs(small, "64k");
  MOUNT_OR_SKIP(fs);
  const std::string first = t.Write("in/first.bin", Bytes(1024, '1'));
  const std::string big = t.Write("in/big.bin", Bytes(256 * 1024, 'B'));
  const std::string folder = t.File("in/folder");
  t.Write("in/folder/part1.bin", Bytes(8 * 1024, 'p'));
  t.Write("in/folder/part2.bin", Bytes(200 * 1024, 'q'));
  const std::string last = t.Write("in/last.bin", Bytes(1024, 'L'));
  TReportLog reports;

  auto op =
      MakeOperation(foMove, kSetTransfer, {first, big, folder, last},
                    {small + "first.bin", small + "big.bin", small + "folder", small + "last.bin"});
  op->SetOnReport(reports.Recorder());
  EXPECT_FALSE(op->Execute());

  // What fitted moved; what did not is still entirely at its source.
  EXPECT_EQ(t.Read("small/first.bin"), Bytes(1024, '1'));
  EXPECT_EQ(t.Read("small/last.bin"), Bytes(1024, 'L'));
  EXPECT_FALSE(t.Exists("in/first.bin"));
  EXPECT_FALSE(t.Exists("in/last.bin"));
  EXPECT_EQ(t.Read("in/big.bin"), Bytes(256 * 1024, 'B'));
  EXPECT_EQ(t.Read("in/folder/part1.bin"), Bytes(8 * 1024, 'p'));
  EXPECT_EQ(t.Read("in/folder/part2.bin"), Bytes(200 * 1024, 'q'));
  EXPECT_FALSE(t.Exists("small/big.bin"));
  // Nothing of folder is left at the target, even though part1 alone would fit.
  EXPECT_FALSE(t.Exists("small/folder"));
  EXPECT_FALSE(HasLeftovers(small));
  // Both failures, big.bin and part2.bin, go into a single report.
  ASSERT_EQ(reports.Texts.size(), 1u);
  EXPECT_THAT(reports.Texts[0], HasSubstr(": No space left on device"));
  EXPECT_THAT(reports.Texts[0], HasSubstr("big.bin"));
  EXPECT_THAT(reports.Texts[0], HasSubstr("part2.bin"));
}

TEST(SHFileOperationFaults, AConfinedOperationNeverTouchesFilesOutsideItsFolder) {
  TTempTree t;
  const std::string folder = t.MakeDir("sets/x");
  const std::string inside = t.Write("sets/x/a.bin", "a");
  t.Write("sets/outside.nfo", "not ours");
  t.Write("elsewhere/secret.txt", "not ours either");
  // A link inside the confined folder that leads out of it; a path through it must be refused,
  // although its text starts with folder.
  ASSERT_EQ(::symlink(t.File("elsewhere").c_str(), t.File("sets/x/escape").c_str()), 0);
  TReportLog reports;

  auto del = MakeOperation(foDelete, {fofNoConfirmation},
                           {folder + "../outside.nfo", inside, folder + "escape/secret.txt"});
  del->SetConfineTo(folder);
  del->SetOnReport(reports.Recorder());
  EXPECT_FALSE(del->Execute());
  EXPECT_FALSE(t.Exists("sets/x/a.bin"));
  EXPECT_EQ(t.Read("sets/outside.nfo"), "not ours");
  EXPECT_EQ(t.Read("elsewhere/secret.txt"), "not ours either");
  ASSERT_EQ(del->Failures().size(), 2u);
  // The first failure belongs to the .. path, which comes first among the sources.
  EXPECT_EQ(del->Failures()[0].Reason, "outside " + folder + ", left where it is");

  const std::string b = t.Write("sets/x/b.bin", "b");
  // A rename whose new name climbs out of the folder is refused too, and b.bin stays where it is.
  auto rename = MakeOperation(foRename, {}, {b}, {folder + "../b.bin"});
  rename->SetConfineTo(folder);
  rename->SetOnReport(reports.Recorder());
  EXPECT_FALSE(rename->Execute());
  EXPECT_EQ(t.Read("sets/x/b.bin"), "b");
  EXPECT_FALSE(t.Exists("sets/b.bin"));
  // Both operations share one report log, with one report each.
  EXPECT_EQ(reports.Texts.size(), 2u);
}

namespace {

TEST(SHFileOperationFaults, ATargetTheBatchPutInPlaceIsNeverReplaced) {
  // Two spellings that reach one target: the second source is refused and stays.
  TTempTree t;
  const std::string first = t.Write("in/a/x.bin", "first");
  const std::string second = t.Write("in/b/x.bin", "second");
  // out/sub/ exists so that out/sub/../x.bin reaches out/x.bin through a real folder.
  t.MakeDir("out/sub/");
  // The same batch runs once as a copy and once as a move.
  for (const TSHFileOp operation : {foCopy, foMove}) {
    SCOPED_TRACE(operation == foCopy ? "copy" : "move");
    TReportLog reports;
    auto op = MakeOperation(operation, kSetTransfer, {first, second},
                            {t.File("out/x.bin"), t.File("out/sub/../x.bin")});
    op->SetOnReport(reports.Recorder());
    EXPECT_FALSE(op->Execute());
    EXPECT_EQ(t.Read("out/x.bin"), "first");
    EXPECT_EQ(t.Read("in/b/x.bin"), "second");
    ASSERT_EQ(op->Failures().size(), 1u);
    EXPECT_EQ(op->Failures()[0].Path, second);
    EXPECT_THAT(op->Failures()[0].Reason, HasSubstr("which this operation has just put there"));
    // The move took first's source away; it is written again and out/x.bin removed, so the next
    // round starts as this one did.
    if (operation == foMove) t.Write("in/a/x.bin", "first");
    ::unlink(t.File("out/x.bin").c_str());
  }
}

TEST(SHFileOperationFaults, AFailingFlushKeepsTheSourceAndIsReported) {
  // Across file systems a move is a copy, flushed before it takes its name and
  // before the source goes: a flush that fails must leave the source alone.
  TTempTree t;
  const std::string other = t.MakeDir("other/");
  TPrivateTmpfs fs(other, "1m");
  MOUNT_OR_SKIP(fs);
  const std::string source = t.Write("in/a.bin", "the only copy");
  TReportLog reports;
  auto op = MakeOperation(foMove, kSetTransfer, {source}, {other + "a.bin"});
  op->SetOnReport(reports.Recorder());
  int flushes = 0;
  // The injected sync returns EIO in place of flushing; the report shows it is read as an errno
  // value.
  op->SetFileSync([&](int) {
    ++flushes;
    return EIO;
  });
  EXPECT_FALSE(op->Execute());
  // Exactly one flush is tried: the first error stops this item before the file takes its name.
  EXPECT_EQ(flushes, 1);
  EXPECT_EQ(t.Read("in/a.bin"), "the only copy");
  EXPECT_FALSE(std::filesystem::exists(other + "a.bin"));
  EXPECT_FALSE(HasLeftovers(other));
  ASSERT_EQ(reports.Texts.size(), 1u);
  EXPECT_EQ(reports.Texts[0],
            "These files could not be moved:\r" + source + ": " + std::strerror(EIO));
}

TEST(SHFileOperationFaults, DeadTemporariesAreRemovedAndLiveOnesKept) {
  struct TCase {
    const char* what;
    std::function<void(TTempTree&)> writeInto;  // an operation into out/
  };
  const std::vector<TCase> cases = {
      {"a copy",
       [](TTempTree& t) {
         MakeOperation(foCopy, kSetTransfer, {t.Write("in/a.bin", "a")}, {t.File("out/a.bin")})
             ->Execute();
       }},
      {"an archive",
       [](TTempTree& t) {
         t.Write("in/a.bin", "a");
         CreateZipArchive(t.File("in"), {"a.bin"}, t.File("out/a.zip"), nullptr);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TTempTree t;
    // What a killed copy and a killed archive leave, and one still being written.
    t.Write("out/.big.rar.cw-ab12cd", std::string(1000, 'x'));
    t.Write("out/.x.zip.cw-ef34gh.ij56kl", "half an archive");
    std::string live;
    // Keeps a marked temporary for c.rar open through the case, standing for one still being
    // written; its path comes back in live.
    const TFileDescriptor writing = CreateMarkedTemporary(t.File("out/c.rar"), live);
    ASSERT_TRUE(writing.Valid());
    // A hidden file of the user whose name only resembles the marked ones must survive.
    t.Write("out/.hidden-cw-notes", "the user's own");
    // Either kind of write into out/ is expected to clear the dead temporaries as it runs.
    c.writeInto(t);
    EXPECT_FALSE(t.Exists("out/.big.rar.cw-ab12cd"));
    EXPECT_FALSE(t.Exists("out/.x.zip.cw-ef34gh.ij56kl"));
    EXPECT_TRUE(std::filesystem::exists(live));
    EXPECT_TRUE(t.Exists("out/.hidden-cw-notes"));
  }
}

}  // namespace
