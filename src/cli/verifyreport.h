#pragma once

#include "sfv/verify.h"

#include <cstddef>
#include <string>

// What checkwell-verify prints a verification with: the console lines or an
// export. Each SFV's files arrive through the view between BeginSFV and EndSFV.
class TVerifyReport : public TVerifyView {
 public:
  virtual void BeginSFV() = 0;
  virtual void EndSFV(const std::string& sfvPath, TVerifyResult result) = 0;
  virtual void PrintSummary() = 0;
  // Rows of the current SFV so far.
  virtual std::size_t RowCount() const = 0;

  // What a window shows and a printed report has no use for.
  void ShowView() override {}
  void AttachSFV(const std::string& sfvPath) override { sfvPath_ = sfvPath; }
  void SetSize(int, std::int64_t) override {}
  void SetTimestamp(int, TDateTime) override {}
  void MakeCurrent(int) override {}
  void Repaint() override {}
  void ShowSummary() override {}
  void SetFileDetailsXML(const std::string&) override {}

 protected:
  std::string sfvPath_;  // the SFV whose files arrive now
};

#include <cstdio>
#include <memory>

struct TVerifyCommandLine;
class TProgressLine;

// The console lines, or the records --format asks for.
std::unique_ptr<TVerifyReport> MakeVerifyReport(const TVerifyCommandLine& commandLine,
                                                std::FILE* out, TProgressLine* progress);
