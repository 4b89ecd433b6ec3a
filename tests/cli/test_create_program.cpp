// Runs the built checkwell-create and checks the lists it leaves and its exit
// status, which scripts rely on.

#include "common/temp_tree.h"

#include <QDir>
#include <QProcess>
#include <QStringList>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <signal.h>
#include <unistd.h>

using ::testing::HasSubstr;

namespace {

// Holds the result of one run. exitCode stays -1 unless the program exits normally.
struct TRun {
  int exitCode = -1;
  std::string out, errors;
};

// Passes args through the local 8-bit codec, waits up to 60 seconds and collects both output
// streams. A timeout only records a failure; the function still returns whatever was read.
TRun RunProgram(const char* program, const std::vector<std::string>& args) {
  QStringList list;
  for (const std::string& a : args) list << QString::fromLocal8Bit(a.c_str());
  QProcess process;
  process.start(program, list);
  EXPECT_TRUE(process.waitForFinished(60000));
  TRun run;
  // A crash or a death by signal gives -1, so it never matches an expected status.
  run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.out = process.readAllStandardOutput().toStdString();
  run.errors = process.readAllStandardError().toStdString();
  return run;
}

// The tree every case starts from: two folders of files and a list already made.
struct TTree {
  TTempTree tree;
  TTree() {
    tree.Write("Music/a.mp3", "a");
    tree.Write("Music/Album/b.mp3", "b");
    tree.Write("Done/c.bin", "c");
    // Done.sfv already exists, so a run over Done must refuse to replace it. Its text "old\r\n" is
    // checked after every case.
    tree.Write("Done/Done.sfv", "old\r\n");
  }
};

struct TCase {
  const char* name;
  std::vector<std::string> args;  // "@" stands for the tree's folder
  int exitCode;
  std::vector<std::string> listsAfter;  // relative paths, each read back by the verifier
  const char* errorText;                // on standard error; "" for none expected
};

class CreateProgram : public ::testing::TestWithParam<TCase> {};

TEST_P(CreateProgram, ExitsAndWritesAsDocumented) {
  TTree t;
  std::vector<std::string> args;
  for (const std::string& arg : GetParam().args)
    args.push_back(arg.starts_with("@") ? t.tree.Path() + arg.substr(1) : arg);
  const TRun run = RunProgram(CHECKWELL_CREATE_PATH, args);
  EXPECT_EQ(run.exitCode, GetParam().exitCode) << run.errors;
  // HasSubstr("") matches any text, so cases with an empty errorText do not check standard error.
  EXPECT_THAT(run.errors, HasSubstr(GetParam().errorText));
  for (const std::string& list : GetParam().listsAfter) {
    ASSERT_TRUE(t.tree.Exists(list)) << list;
    // Each list left behind is read back by the verifier in quiet mode. Status 0 means every entry
    // matches its file.
    EXPECT_EQ(RunProgram(CHECKWELL_VERIFY_PATH, {"-q", t.tree.File(list)}).exitCode, 0) << list;
  }
  // Keyed on the case name: only "force" may rewrite Done.sfv, and every other case must leave its
  // text as it was.
  EXPECT_EQ(t.tree.Read("Done/Done.sfv") == "old\r\n", GetParam().name != std::string("force"));
}

// Status 0 means every list was written. Status 1 means the run finished but left a list alone:
// per_folder writes two lists and skips the existing Done.sfv. Status 2 is a usage or argument
// error that writes nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, CreateProgram,
    ::testing::Values(
        TCase{"folder", {"@Music"}, 0, {"Music/Music.sfv"}, ""},
        TCase{"recursive", {"-r", "@Music"}, 0, {"Music/Music.sfv"}, ""},
        TCase{"per_folder",
              {"--per-folder", "@"},
              1,
              {"Music/Music.sfv", "Music/Album/Album.sfv"},
              "Done.sfv: exists; not replaced (--force"},
        TCase{"existing", {"@Done"}, 1, {}, "Done.sfv: exists; not replaced (--force replaces it)"},
        TCase{"force", {"--force", "@Done"}, 0, {"Done/Done.sfv"}, ""},
        TCase{
            "chosen_files", {"-o", "@set.sfv", "@Music/a.mp3", "@Done/c.bin"}, 0, {"set.sfv"}, ""},
        TCase{"files_of_two_folders", {"@Music/a.mp3", "@Done/c.bin"}, 2, {}, "--output"},
        TCase{"outside_output", {"-o", "@Music/x.sfv", "@Done/c.bin"}, 2, {}, "lies outside"},
        TCase{"missing", {"@nothing"}, 2, {}, "nothing: No such file"},
        TCase{"options_that_clash", {"-p", "-r", "@"}, 2, {}, "--per-folder"},
        TCase{"bad_jobs", {"-j", "0", "@"}, 2, {}, "--jobs"}),
    [](const auto& info) { return std::string(info.param.name); });

// A name holding a newline cannot go on an SFV line. It is named on standard error and left out,
// yet the run succeeds, and standard output gives the list, a tab and a count of one file.
TEST(CreateProgramNames, ANewlineNameIsSkippedAndNamedAndTheRestIsListed) {
  TTempTree tree;
  tree.Write("set/ok.bin", "ok");
  tree.Write("set/two\nlines.bin", "n");
  const TRun run = RunProgram(CHECKWELL_CREATE_PATH, {tree.File("set")});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_THAT(run.errors, HasSubstr("two\nlines.bin: holds a line break"));
  EXPECT_THAT(run.out, HasSubstr("set.sfv\t1 file\n"));
  EXPECT_THAT(tree.Read("set/set.sfv"), ::testing::Not(HasSubstr("lines.bin")));
}

TEST(CreateProgramInterrupt, CtrlCLeavesNoListAndNoTemporary) {
  TTempTree tree;
  // Sparse: many seconds of reading that cost no disk space.
  const std::string big = tree.Write("set/big.bin", "");
  // 256 GiB of holes, far more than the program can hash in the one-second wait below.
  ASSERT_EQ(::truncate(big.c_str(), 256LL << 30), 0);
  QProcess process;
  process.start(CHECKWELL_CREATE_PATH, {"--jobs", "1", QString::fromStdString(tree.File("set"))});
  ASSERT_TRUE(process.waitForStarted());
  // This wait times out after 1 second. The next assertion requires the program still to be
  // running, so the signal arrives mid-work.
  process.waitForFinished(1000);
  ASSERT_EQ(process.state(), QProcess::Running);
  ::kill(static_cast<pid_t>(process.processId()), SIGINT);
  ASSERT_TRUE(process.waitForFinished(30000));
  // 130 is the usual status for a process stopped by SIGINT (128 plus signal 2).
  EXPECT_EQ(process.exitCode(), 130);
  // Only big.bin may remain. QDir::Hidden also counts dot-named files, so a leftover list or a
  // hidden temporary would raise the count above 1.
  EXPECT_EQ(
      QDir(QString::fromStdString(tree.File("set"))).entryList(QDir::Files | QDir::Hidden).size(),
      1);
}

}  // namespace
