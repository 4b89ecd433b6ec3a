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
#include <unordered_map>
#include <vector>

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
  int AppendRow() override;
  void SetFilename(int row, const std::string& fileName) override;
  void SetPath(int row, const std::string& folder) override;
  void SetStatus(int row, TFileStatus status) override;
  TFileStatus GetStatus(int row) const override;
  void SetChecked(int row, std::uint32_t listed, std::optional<std::uint32_t> computed,
                  std::int64_t size) override;

 private:
  // A row waiting for its turn costs what the console's does; what its check
  // found is kept only from its final status until it is written, which for rows
  // checked in order is no time at all.
  struct TRow {
    std::uint32_t folder = 0;  // in folders_
    std::uint32_t name = 0;    // in names_
    TFileStatus status = TFileStatus::None;
  };
  struct TFound {
    std::uint32_t listed = 0;
    std::optional<std::uint32_t> computed;
    std::int64_t size = -1;
  };
  TRow& At(int row);
  const TRow& At(int row) const;
  void WriteReadyRows(bool all);

  TExportWriter writer_;
  std::deque<TRow> rows_;  // from row first_ on
  std::size_t first_ = 0;
  std::size_t rowCount_ = 0;
  TPackedStrings names_;
  std::vector<std::string> folders_;
  std::unordered_map<std::string, std::uint32_t> folderIndex_;
  std::unordered_map<std::uint32_t, TFound> found_;  // by row
  std::string path_;
  int files_ = 0, ok_ = 0, ignored_ = 0, failed_ = 0;
};
