/*
 * Tests the export report writing CSV to a temporary file, then the verifier's parser for its
 * manager and format options. The report gets four waiting rows and the attached SFV, then
 * findings out of list order with the missing file first, then an abort. The CSV must still come
 * out in row order, with the never-checked row left out. The parser test reads one full manager
 * line, then five mistakes, each refused with its message.
 */
#include "cli/commandline.h"
#include "cli/exportreport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Flushes and rewinds so everything written so far is read from the start. fgets reads at most 511
// characters at a time, so a longer line would become several entries.
std::vector<std::string> Lines(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::vector<std::string> lines;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, file)) {
    std::string line = buffer;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Files found missing in the presence pass are final before the files ahead of
// them are hashed; the records still come in list order, each with what its own
// check found, and a stop leaves out what was never checked.
TEST(ExportReport, RecordsKeepListOrderAndTheirOwnFindings) {
  std::FILE* out = std::tmpfile();
  {
    TExportReport report(out, TExportFormat::CSV);
    report.BeginSFV();
    for (const char* name : {"a", "b", "c", "d"}) {
      // Rows 0 to 3 are a to d. SetChecked takes the row, listed CRC, computed CRC (nullopt when
      // the file was not read) and size (-1 then), as the expected CSV shows.
      const int row = report.AppendRow();
      report.SetFilename(row, name);
      report.SetPath(row, "/set/");
      report.SetStatus(row, TFileStatus::Waiting);
    }
    report.AttachSFV("/set/x.sfv");
    report.SetChecked(1, 0x22, std::nullopt, -1);
    report.SetStatus(1, TFileStatus::NotFound);
    report.SetChecked(0, 0x11, 0x11, 5);
    report.SetStatus(0, TFileStatus::OK);
    report.SetChecked(2, 0x33, 0x34, 7);
    report.SetStatus(2, TFileStatus::CRCFailed);
    report.EndSFV("x.sfv", vrAborted);
  }
  // The SFV record counts 3 files: a is OK, while b (not found) and c (CRC failed) make 2 failed.
  // d, still waiting at the abort, appears nowhere.
  EXPECT_THAT(
      Lines(out),
      ElementsAre("record,sfv,file,listed_crc,computed_crc,size,status,files,ok,ignored,failed",
                  "file,/set/x.sfv,/set/a,00000011,00000011,5,OK,,,,",
                  "file,/set/x.sfv,/set/b,00000022,,,File not found,,,,",
                  "file,/set/x.sfv,/set/c,00000033,00000034,7,CRC Failed,,,,",
                  "sfv,/set/x.sfv,,,,,Aborted,3,1,0,2"));
  std::fclose(out);
}

TEST(CommandLine, ManagerOptionsAndTheirMistakes) {
  TVerifyCommandLine line;
  std::string error;
  ASSERT_TRUE(ParseCommandLine({"--manager", "--mode=waiting", "--recheck-older-than", "30",
                                "--wait", "60", "--format", "json"},
                               line, error));
  EXPECT_TRUE(line.Manager);
  EXPECT_EQ("waiting", line.ManagerMode);
  EXPECT_EQ(30, line.RecheckOlderThanDays);
  EXPECT_EQ(60, line.WaitSeconds);
  EXPECT_EQ("json", line.Format);
  EXPECT_TRUE(line.Paths.empty());

  // Each line must be refused. --recheck-older-than and --mode without --manager are refused even
  // when a path is given.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--format", "xml", "a"}, "--format is csv or json"},
      {{"--manager", "--mode", "some"}, "--mode is all or waiting"},
      {{"--manager", "--recheck-older-than", "-1"}, "from 0 to"},
      {{"--recheck-older-than", "3", "a"}, "belong to --manager"},
      {{"--mode", "waiting", "a"}, "belong to --manager"},
  };
  for (const auto& [args, message] : cases) {
    EXPECT_FALSE(ParseCommandLine(args, line, error));
    EXPECT_THAT(error, HasSubstr(message));
  }
}

}  // namespace
