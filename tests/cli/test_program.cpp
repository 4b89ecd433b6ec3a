// Runs the built checkwell-verify on small fixtures and checks its output lines and
// exit status, the contract that scripts rely on.

#include "common/temp_tree.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using namespace std::string_literals;

namespace {

// Holds the result of one verifier run: status (-1 if it did not exit normally), standard output
// split into lines, and standard error whole.
struct TRun {
  int exitCode = -1;
  std::vector<std::string> lines;
  std::string errors;
};

// getline drops the final newline, so "a\nb\n" gives two lines, not three.
std::vector<std::string> Lines(const QByteArray& bytes) {
  std::vector<std::string> lines;
  std::istringstream in(bytes.toStdString());
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

QStringList Arguments(const std::vector<std::string>& args) {
  QStringList list;
  for (const auto& a : args) list << QString::fromLocal8Bit(a.c_str());
  return list;
}

// addressSpace > 0 limits the program's address space to that many bytes.
TRun RunVerifier(const std::vector<std::string>& args, rlim_t addressSpace = 0,
                 const std::function<void(QProcess&)>& setUp = {}) {
  QProcess process;
  // setUp runs before start, so a case can set the working directory or redirect standard output.
  if (setUp) setUp(process);
  if (addressSpace > 0) {
    // The modifier runs in the child between fork and exec, so only the verifier gets the limit.
    // Soft and hard limits are both set, so the child cannot raise it.
    process.setChildProcessModifier([addressSpace] {
      const rlimit limit{addressSpace, addressSpace};
      ::setrlimit(RLIMIT_AS, &limit);
    });
  }
  process.start(CHECKWELL_VERIFY_PATH, Arguments(args));
  // On timeout the failure is recorded, but the run is still read and returned.
  EXPECT_TRUE(process.waitForFinished(120000));
  TRun run;
  run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.lines = Lines(process.readAllStandardOutput());
  run.errors = process.readAllStandardError().toStdString();
  return run;
}

// CRC-32 of "123456789".
constexpr const char* kDigits = "123456789";

// One good, one damaged and one missing file.
struct TFixture {
  TTempTree tree;
  // d is built from tree, which is declared first. Moving d above tree would read it before it
  // exists.
  std::string d = tree.Path();
  std::string sfv;
  TFixture() {
    tree.Write("good.bin", kDigits);
    tree.Write("bad.bin", "123456780");
    // bad.bin differs from good.bin only in its last byte, so the same listed CRC fails. gone.bin
    // is never written.
    sfv = tree.Write(
        "set.sfv", "; a comment\r\ngood.bin CBF43926\r\nbad.bin CBF43926\r\ngone.bin 00000000\r\n");
  }
};

// Builds the summary line, whose spacing must match exactly: a comma and two spaces between
// counts, a semicolon and two spaces before the file counts. The arguments are SFVs, verified OK,
// accepted, failed and aborted, then files, files OK, ignored and files failed.
std::string Summary(int sfv, int ok, int accepted, int failed, int aborted, int files, int filesOK,
                    int ignored, int filesFailed) {
  return "Summary\tSFV " + std::to_string(sfv) + ",  Verified OK " + std::to_string(ok) +
         ",  Accepted " + std::to_string(accepted) + ",  Failed " + std::to_string(failed) +
         ",  Aborted " + std::to_string(aborted) + ";  Files " + std::to_string(files) + ",  OK " +
         std::to_string(filesOK) + ",  Ignored " + std::to_string(ignored) + ",  Failed " +
         std::to_string(filesFailed);
}

}  // namespace

TEST(VerifyProgram, ReportsEveryFileAndFailsOnDamage) {
  TFixture f;
  const TRun run = RunVerifier({f.sfv});
  EXPECT_EQ(run.exitCode, 1);
  // Records come in list order, the comment line gives none, and the SFV's own record follows its
  // files. The summary reads one failed SFV and three files, one OK and two failed.
  EXPECT_THAT(run.lines,
              ElementsAre("OK\t" + f.d + "good.bin",
                          "CRC Failed (listed CBF43926, computed B2288182)\t" + f.d + "bad.bin",
                          "File not found\t" + f.d + "gone.bin", "SFV Failed\t" + f.sfv,
                          Summary(1, 0, 0, 1, 0, 3, 1, 0, 2)));
  EXPECT_EQ(run.errors, "");

  // --quiet drops only the OK lines; failures, the SFV verdict and the summary remain.
  const TRun quiet = RunVerifier({"--quiet", f.sfv});
  EXPECT_EQ(quiet.exitCode, 1);
  EXPECT_THAT(quiet.lines,
              ElementsAre("CRC Failed (listed CBF43926, computed B2288182)\t" + f.d + "bad.bin",
                          "File not found\t" + f.d + "gone.bin", "SFV Failed\t" + f.sfv,
                          Summary(1, 0, 0, 1, 0, 3, 1, 0, 2)));
}

TEST(VerifyProgram, GoodAndAcceptedSetsSucceed) {
  TTempTree tree;
  tree.Write("a/one file.bin", kDigits);
  tree.Write("a/notes.nfo", "not listed right");
  tree.Write("b/x.bin", "");
  // With this rule for .nfo, the wrongly listed notes.nfo is reported as Ignored and its SFV as
  // Accepted instead of Failed.
  const std::string rules =
      tree.Write("rules.xml",
                 "<config><extensions><extension value=\".nfo\" action=\"IS\"/></extensions>"
                 "</config>");
  // The entry name keeps its inner space, the CRC is lowercase and lines end in LF only.
  tree.Write("a/set.SFV", "one file.bin cbf43926\nnotes.nfo 00000000\n");
  // The entry climbs out of sub/ with ../ and lists the single digit 0, which matches the empty
  // x.bin.
  tree.Write("b/sub/deeper.sfv", "../x.bin 0\n");
  // A .txt file is not taken as an SFV even inside the searched folder.
  tree.Write("b/other.txt", "not an SFV");

  // A folder is searched below; ".SFV" counts; order is by path.
  const TRun run = RunVerifier({"--config", rules, "-q", tree.Path()});
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  // Two SFVs, one verified OK and one accepted. Three files, two OK and one ignored.
  EXPECT_THAT(run.lines, ElementsAre(Summary(2, 1, 1, 0, 0, 3, 2, 1, 0)));
  const TRun loud = RunVerifier({"--config=" + rules, tree.Path()});
  // Paths are printed as the list spells them, joined to the list's folder, so the ../ stays in
  // b/sub/../x.bin.
  EXPECT_THAT(loud.lines, ElementsAre("OK\t" + tree.Path() + "a/one file.bin",
                                      "Ignored\t" + tree.Path() + "a/notes.nfo",
                                      "SFV Accepted\t" + tree.Path() + "a/set.SFV",
                                      "OK\t" + tree.Path() + "b/sub/../x.bin",
                                      "SFV Verified OK\t" + tree.Path() + "b/sub/deeper.sfv",
                                      Summary(2, 1, 1, 0, 0, 3, 2, 1, 0)));
  // Without the rule the notes file is checked, and fails.
  EXPECT_EQ(RunVerifier({tree.Path() + "a/set.SFV"}).exitCode, 1);
}

// One list per verdict, each against the same files: good.bin (CRC CBF43926),
// empty.bin (no bytes) and a file whose name holds a backslash.
TEST(VerifyProgram, NoDamagedListPassesAndEveryListOtherToolsWriteIsRead) {
  TTempTree tree;
  const std::string d = tree.Path();
  tree.Write("good.bin", kDigits);
  tree.Write("empty.bin", "");
  // No folder named sub exists, so the OK in the last case can only come from this file with a
  // literal backslash in its name. The report still prints it with a slash.
  tree.Write("sub\\lit.bin", kDigits);
  tree.Write("c\x01\x7F.bin", kDigits);
  // Each case rewrites list.sfv and runs it alone. The SFV's own record is derived from exitCode,
  // so only the records before it are listed.
  const struct {
    const char* what;
    std::string sfv;
    int exitCode;
    std::vector<std::string> lines;  // the records before the SFV's own
  } cases[] = {
      {"a CRC of nine digits", "good.bin CBF439261\n", 1, {"Invalid CRC\t" + d + "good.bin"}},
      {"eight digits and more", "good.bin CBF43926xyz\n", 1, {"Invalid CRC\t" + d + "good.bin"}},
      {"no hex digit", "good.bin CBF4392z\n", 1, {"Invalid CRC\t" + d + "good.bin"}},
      {"an empty CRC beside an empty file", "empty.bin \n", 1, {"Invalid CRC\t" + d + "empty.bin"}},
      {"the CRC of nothing", "empty.bin 0\n", 0, {"OK\t" + d + "empty.bin"}},
      {"a line without a separator",
       "good.bin CBF43926\nsome/example/pathb0c3bbc7\n",
       1,
       {"OK\t" + d + "good.bin", "Can't parse line 2\t" + d + "list.sfv"}},
      {"only unreadable lines",
       "; a\nsome/example/pathb0c3bbc7\n",
       1,
       {"Can't parse line 2\t" + d + "list.sfv"}},
      {"a mismatch",
       "empty.bin CBF43926\n",
       1,
       {"CRC Failed (listed CBF43926, computed 00000000)\t" + d + "empty.bin"}},
      {"control characters in a name",
       "c\x01\x7F.bin CBF43926\n",
       0,
       {"OK\t" + d + "c\x01\x7F.bin"}},
      {"UTF-16 with its mark",
       "\xFF\xFEg\0o\0o\0d\0.\0b\0i\0n\0 \0C\0B\0F\0004\0003\0009\0002\0006\0"s,
       0,
       {"OK\t" + d + "good.bin"}},
      {"a backslash that is no folder", "sub\\lit.bin CBF43926\n", 0, {"OK\t" + d + "sub/lit.bin"}},
  };
  for (const auto& c : cases) {
    // list.sfv is overwritten each round, so every case sees only its own entries.
    const std::string sfv = tree.Write("list.sfv", c.sfv);
    const TRun run = RunVerifier({sfv});
    EXPECT_EQ(run.exitCode, c.exitCode) << c.what << run.errors;
    std::vector<std::string> expected = c.lines;
    // Status 0 must come with "SFV Verified OK"; any other status with "SFV Failed".
    expected.push_back((c.exitCode == 0 ? "SFV Verified OK\t" : "SFV Failed\t") + sfv);
    ASSERT_FALSE(run.lines.empty()) << c.what;
    // The summary, always the last line, is dropped before comparing.
    EXPECT_EQ(std::vector<std::string>(run.lines.begin(), run.lines.end() - 1), expected) << c.what;
  }
  // Nothing but comments and blank lines is no damage.
  const TRun comments = RunVerifier({tree.Write("list.sfv", "; a\n\n;b\n")});
  EXPECT_EQ(comments.exitCode, 0);
}

TEST(VerifyProgram, AnEntryThatCannotBeHashedFailsTheRun) {
  // Both kinds of entry exist by name but give no bytes to hash. The run must fail instead of
  // treating them as empty files.
  for (const bool folder : {true, false}) {
    SCOPED_TRACE(folder ? "a folder" : "a dangling link");
    TTempTree tree;
    tree.Write("a.bin", kDigits);
    if (folder) {
      tree.MakeDir("x.bin");
    } else {
      // The link points at gone.bin, which is never written, so it dangles.
      ASSERT_EQ(::symlink("gone.bin", tree.File("x.bin").c_str()), 0);
    }
    // CRC 0, the value of no bytes at all.
    const std::string sfv = tree.Write("set.sfv", "a.bin CBF43926\r\nx.bin 00000000\r\n");
    const TRun run = RunVerifier({"-q", sfv});
    EXPECT_EQ(run.exitCode, 1) << run.errors;
  }
}

// 60 files of 0 to 59,000 bytes. The output must match line for line at 1, 2, 4 and 16 jobs.
TEST(VerifyProgram, OutputDoesNotDependOnTheThreadCount) {
  TTempTree tree;
  std::string list;
  for (int i = 0; i < 60; ++i) {
    const std::string name = "f" + std::to_string(i) + ".bin";
    tree.Write(name, std::string(static_cast<std::size_t>(i) * 1000, 'x'));
    // Every fifth listed CRC is wrong, every seventh file missing.
    list += (i % 7 == 3 ? "missing" : "") + name + " " + (i % 5 == 0 ? "00000001" : "") + "\r\n";
  }
  tree.Write("set.sfv", list);
  const TRun one = RunVerifier({"--jobs", "1", tree.File("set.sfv")});
  for (const char* jobs : {"-j2", "--jobs=4", "-j16"}) {
    const TRun many = RunVerifier({jobs, tree.File("set.sfv")});
    EXPECT_EQ(many.lines, one.lines) << jobs;
    EXPECT_EQ(many.exitCode, one.exitCode);
  }
  EXPECT_EQ(one.exitCode, 1);
  // One line per listed file, the SFV's record and the summary: 60 + 1 + 1.
  EXPECT_EQ(one.lines.size(), 62u);
}

TEST(VerifyProgram, UnusualNamesPassThroughUnchanged) {
  TTempTree tree;
  // Two spaces, a tab and bytes that are not valid UTF-8 must be printed exactly as on disk.
  const std::string names[] = {"two  spaces.bin", "tab\there.bin", "bytes\xff\xfe.bin"};
  std::string list;
  for (const auto& n : names) {
    // Raw bytes: Qt would turn the invalid UTF-8 into something else.
    std::ofstream(tree.Path() + n, std::ios::binary) << kDigits;
    list += n + " CBF43926\r\n";
  }
  const std::string sfv = tree.Write("odd.sfv", list);
  const TRun run = RunVerifier({sfv});
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  // Three file lines, the SFV record and the summary.
  ASSERT_EQ(run.lines.size(), 5u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(run.lines[i], "OK\t" + tree.Path() + names[i]);
}

TEST(VerifyProgram, BadInputIsNamedAndTheRestStillRuns) {
  TFixture f;
  TTempTree tree;
  // empty.sfv is named on no command line; only the folder run below finds it.
  const std::string empty = tree.Write("empty.sfv", "");
  const std::string binary =
      tree.Write("picture.sfv", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
  const std::string good = tree.Write("good.sfv", "good.bin CBF43926\n");
  tree.Write("good.bin", kDigits);

  // A missing argument: named, exit status 2, the other SFVs still verified.
  TRun run = RunVerifier({tree.File("nothing.sfv"), good});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_THAT(run.errors, HasSubstr(tree.File("nothing.sfv") + ": cannot be read"));
  EXPECT_THAT(run.lines, ElementsAre("OK\t" + tree.Path() + "good.bin", "SFV Verified OK\t" + good,
                                     Summary(1, 1, 0, 0, 0, 1, 1, 0, 0)));

  run = RunVerifier({binary});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_THAT(run.errors, HasSubstr(binary + ": is not a text file"));
  // The binary list is a bad argument (status 2) yet still counts as a failed SFV in the summary.
  EXPECT_THAT(run.lines, ElementsAre("SFV Failed\t" + binary, Summary(1, 0, 0, 1, 0, 0, 0, 0, 0)));

  // Found by the folder search rather than named: a failed SFV, not a bad argument.
  run = RunVerifier({tree.Path()});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_THAT(run.errors, HasSubstr(empty + ": lists no files"));

  // A huge file is refused before it is read (sparse, so it costs no disk).
  const std::string huge = tree.Write("huge.sfv", "");
  // 300 MiB of holes only.
  ASSERT_EQ(::truncate(huge.c_str(), 300LL << 20), 0);
  run = RunVerifier({huge});
  EXPECT_THAT(run.errors, HasSubstr(huge + ": is too large"));
  EXPECT_EQ(run.exitCode, 2);
}

TEST(VerifyProgram, NeitherTheSpellingOfThePathNorALostReportPassesForAVerdict) {
  TTempTree tree;
  tree.Write("good.bin", kDigits);
  // The case expects status 0 with good.bin only in the tree, so a leading slash is read relative
  // to the list's folder.
  tree.Write("abs.sfv", "/good.bin CBF43926\n");
  // The s suffix keeps the NUL in the string. The case expects status 1, so the entry after the
  // NUL is not silently dropped.
  const std::string nul = tree.Write("nul.sfv", "good.bin CBF43926\n\0gone.bin 0\n"s);
  tree.MakeDir("empty");
  // Runs the verifier from the tree, so the relative "abs.sfv" and "./abs.sfv" resolve there.
  const auto inTree = [&tree](QProcess& process) {
    process.setWorkingDirectory(QString::fromStdString(tree.Path()));
  };
  // An empty error means standard error must be empty; otherwise it must contain the text.
  const struct {
    std::vector<std::string> args;
    std::function<void(QProcess&)> setUp;
    int exitCode;
    std::string error;
  } cases[] = {
      {{"abs.sfv"}, inTree, 0, ""},
      {{"./abs.sfv"}, inTree, 0, ""},
      {{nul}, {}, 1, nul + ": holds a NUL byte before its end"},
      {{tree.File("empty")}, {}, 0, tree.File("empty") + ": holds no SFV file"},
      {{"abs.sfv"},
       [&](QProcess& process) {
         inTree(process);
         // Every write to /dev/full fails with ENOSPC. The verdict is good, but a lost report must
         // still give status 2.
         process.setStandardOutputFile("/dev/full");
       },
       2,
       "cannot write the report"},
  };
  for (const auto& c : cases) {
    const TRun run = RunVerifier(c.args, 0, c.setUp);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.args[0] << run.errors;
    if (c.error.empty()) {
      EXPECT_EQ(run.errors, "") << c.args[0];
    } else {
      EXPECT_THAT(run.errors, HasSubstr(c.error)) << c.args[0];
    }
  }
}

TEST(VerifyProgram, RunningOutOfMemoryNamesTheSFVAndReportsNoFile) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "sanitizers reserve more address space than the limit leaves";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  GTEST_SKIP() << "sanitizers reserve more address space than the limit leaves";
#endif
#endif
  TTempTree tree;
  tree.Write("a", "");
  // Six million entries need far more memory than the limit leaves.
  std::string list;
  // Six million 4-byte lines make a 24,000,000-byte list. The expected message shows it passes the
  // size check, so only the memory its entries take makes it fail.
  for (int i = 0; i < 6'000'000; ++i) list += "a 0\n";
  const std::string sfv = tree.Write("big.sfv", list);
  // 256 MiB of address space for the child.
  const TRun run = RunVerifier({sfv}, rlim_t{256} << 20);
  EXPECT_EQ(run.exitCode, 1);
  // The allocation failure must be caught and the list named instead of a crash. The status is 1,
  // as for a failed SFV, not 2.
  EXPECT_EQ(run.errors, "checkwell-verify: " + sfv + ": is too large for the memory available\n");
  EXPECT_THAT(run.lines, ElementsAre("SFV Failed\t" + sfv, Summary(1, 0, 0, 1, 0, 0, 0, 0, 0)));
}

TEST(VerifyProgram, UsageErrors) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {}, {"--jobs", "0", "x"}, {"-j"}, {"--frobnicate", "x"}, {"--quiet=yes", "x"}}) {
    const TRun run = RunVerifier(args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_THAT(run.errors, HasSubstr("Try 'checkwell-verify --help'"));
    EXPECT_TRUE(run.lines.empty());
  }
  const TRun help = RunVerifier({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_THAT(help.lines.front(), HasSubstr("Usage: checkwell-verify"));
  TTempTree tree;
  // A config path that does not exist gives status 2 and is named in the message.
  const TRun config = RunVerifier({"--config", tree.File("none.xml"), tree.Path()});
  EXPECT_EQ(config.exitCode, 2);
  EXPECT_THAT(config.errors, HasSubstr("none.xml"));
}

TEST(VerifyProgram, InterruptAbortsCleanly) {
  TTempTree tree;
  // Sparse: many seconds of reading that cost no disk space.
  const std::string big = tree.Write("big.bin", "");
  ASSERT_EQ(::truncate(big.c_str(), 256LL << 30), 0);
  // after.bin is never written and never reached, so no file record appears and the summary counts
  // zero files.
  const std::string sfv = tree.Write("big.sfv", "big.bin 00000000\nafter.bin 00000000\n");
  QProcess process;
  process.start(CHECKWELL_VERIFY_PATH, Arguments({"--jobs", "1", sfv}));
  ASSERT_TRUE(process.waitForStarted());
  // Give it time to be well into the file, then press Ctrl-C.
  process.waitForFinished(1500);
  ASSERT_EQ(process.state(), QProcess::Running);
  ::kill(static_cast<pid_t>(process.processId()), SIGINT);
  ASSERT_TRUE(process.waitForFinished(30000));
  // NormalExit shows the program caught SIGINT and exited by itself with 130 instead of dying by
  // the signal.
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), 130);
  EXPECT_THAT(Lines(process.readAllStandardOutput()),
              ElementsAre("SFV Aborted\t" + sfv, Summary(1, 0, 0, 0, 1, 0, 0, 0, 0)));
}

// Where rhash is installed, both programs must give every file of an SFV that rhash
// made the same verdict, damaged and missing files included.
TEST(VerifyProgram, AgreesWithRhash) {
  const QString rhash = QStandardPaths::findExecutable("rhash");
  if (rhash.isEmpty()) GTEST_SKIP() << "rhash is not installed";
  TTempTree tree;
  std::vector<std::string> names;
  for (int i = 0; i < 30; ++i) {
    names.push_back("file " + std::to_string(i) + ".dat");
    // File i holds i*313 copies of byte i, so file 0 is empty and file 29 has 9,077 bytes.
    tree.Write(names.back(), std::string(static_cast<std::size_t>(i * 313), static_cast<char>(i)));
  }
  QProcess make;
  make.setWorkingDirectory(QString::fromStdString(tree.Path()));
  QStringList args{"--sfv", "-o", "set.sfv"};
  for (const auto& n : names) args << QString::fromStdString(n);
  make.start(rhash, args);
  ASSERT_TRUE(make.waitForFinished(60000));
  ASSERT_EQ(make.exitCode(), 0);
  // After rhash has listed the CRCs, file 4 is rewritten and file 17 deleted. File 9 keeps its
  // length but holds byte 10 in place of 9, so only its CRC can differ.
  tree.Write(names[4], "damaged");
  tree.Write(names[9], std::string(9 * 313, static_cast<char>(10)));
  ::unlink(tree.File(names[17]).c_str());

  QProcess check;
  check.setWorkingDirectory(QString::fromStdString(tree.Path()));
  check.start(rhash, {"-c", "set.sfv"});
  ASSERT_TRUE(check.waitForFinished(60000));
  // Its lines: the name, padding, then "OK", "ERR" or the reason it could not read.
  std::map<std::string, bool> rhashGood;
  for (const std::string& line :
       Lines(check.readAllStandardOutput() + check.readAllStandardError())) {
    for (const auto& n : names) {
      // Only a line that starts with the full name and a space counts, so "file 1.dat" never
      // matches "file 10.dat".
      if (line.rfind(n + " ", 0) != 0) continue;
      const std::size_t last = line.find_last_not_of(' ');
      // The verdict runs from the first non-space after the name to the last non-space, so only an
      // exact "OK" counts as good.
      const std::size_t start = line.find_first_not_of(' ', n.size());
      rhashGood[n] = line.substr(start, last + 1 - start) == "OK";
    }
  }
  // Every one of the 30 files must have been given a verdict by rhash.
  ASSERT_EQ(rhashGood.size(), names.size());
  const TRun run = RunVerifier({tree.File("set.sfv")});
  std::map<std::string, bool> ours;
  for (const std::string& line : run.lines) {
    const std::size_t tab = line.find('\t');
    const std::string path = line.substr(tab + 1);
    // Keeps file records only: the SFV's own record starts with "SFV ", and the summary's text
    // after its tab is no path in the tree.
    if (path.rfind(tree.Path(), 0) == 0 && line.rfind("SFV ", 0) != 0) {
      // The key is the name relative to the tree, which matches rhash's names because rhash ran
      // inside the tree.
      ours[path.substr(tree.Path().size())] = line.substr(0, tab) == "OK";
    }
  }
  EXPECT_EQ(ours, rhashGood);
  EXPECT_FALSE(ours[names[4]]);
  EXPECT_FALSE(ours[names[9]]);
  EXPECT_FALSE(ours[names[17]]);
  EXPECT_EQ(run.exitCode, 1);
}
