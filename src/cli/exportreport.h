#pragma once

#include "cli/verifyreport.h"
#include "sfv/resultexport.h"
#include "support/packedstrings.h"

#include <cstdint>
#include <cstdio>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

// Writes a verification as export records: one per listed file as soon as it and
// every file before it has its final status, and one per SFV after its files.
// Rows written are dropped, so memory follows the files not yet done, never the
// length of the report.
class TExportReport final : public TVerifyReport {
 public:
  TExportReport(std::FILE* out, TExportFormat format);

  // TVerifyReport
  void BeginSFV() override;
  void EndSFV(const std::string& sfvPath, TVerifyResult result) override;
  // The SFV records carry the counts; there is no summary record.
  void PrintSummary() override {}
  std::size_t RowCount() const override { return rowCount_; }

  // TVerifyView
  void ShowView() override {}
  void AttachSFV(const std::string& sfvPath) override { sfvPath_ = sfvPath; }
  int AppendRow() override;
  void SetFilename(int row, const std::string& fileName) override;
  void SetPath(int row, const std::string& folder) override;
  void SetStatus(int row, TFileStatus status) override;
  void SetSize(int row, std::int64_t size) override;
  void SetTimestamp(int, TDateTime) override {}
  TFileStatus GetStatus(int row) const override;
  void SetListedCRC(int row, std::uint32_t crc) override;
  void SetComputedCRC(int row, std::uint32_t crc) override;
  void MakeCurrent(int) override {}
  void Repaint() override {}
  void ShowSummary() override {}
  void SetFileDetailsXML(const std::string&) override {}

 private:
  struct TRow {
    std::uint32_t name = 0;  // in names_: folder and file name
    TFileStatus status = TFileStatus::None;
    std::uint32_t listed = 0;
    std::optional<std::uint32_t> computed;
    std::int64_t size = -1;
  };
  TRow& At(int row);
  const TRow& At(int row) const;
  void WriteReadyRows(bool all);

  std::FILE* out_;
  TExportWriter writer_;
  std::string sfvPath_;
  std::deque<TRow> rows_;  // from row first_ on
  std::size_t first_ = 0;
  std::size_t rowCount_ = 0;
  TPackedStrings names_;
  std::string folder_;
  std::string pendingName_;
  int files_ = 0, ok_ = 0, ignored_ = 0, failed_ = 0;
};
