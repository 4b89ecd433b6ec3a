#include "cli/exportreport.h"

#include "support/paths.h"

namespace {

bool IsFinal(TFileStatus status) {
  return status != TFileStatus::None && status != TFileStatus::Waiting &&
         status != TFileStatus::Running;
}

}  // namespace

TExportReport::TExportReport(std::FILE* out, TExportFormat format)
    : out_(out), writer_(format, [this](std::string_view line) {
        std::fwrite(line.data(), 1, line.size(), out_);
      }) {
  writer_.Begin();
}

void TExportReport::BeginSFV() {
  rows_.clear();
  first_ = 0;
  rowCount_ = 0;
  names_ = TPackedStrings();
  sfvPath_.clear();
  files_ = ok_ = ignored_ = failed_ = 0;
}

TExportReport::TRow& TExportReport::At(int row) {
  return rows_.at(static_cast<std::size_t>(row) - first_);
}

const TExportReport::TRow& TExportReport::At(int row) const {
  return rows_.at(static_cast<std::size_t>(row) - first_);
}

int TExportReport::AppendRow() {
  rows_.emplace_back();
  return static_cast<int>(rowCount_++);
}

// The verification names a row's file, then its folder.
void TExportReport::SetFilename(int, const std::string& fileName) {
  pendingName_ = fileName;
}

void TExportReport::SetPath(int row, const std::string& folder) {
  At(row).name = static_cast<std::uint32_t>(names_.Size());
  folder_ = folder;
  folder_ += pendingName_;
  names_.Add(folder_);
}

void TExportReport::SetStatus(int row, TFileStatus status) {
  At(row).status = status;
  if (IsFinal(status) && static_cast<std::size_t>(row) == first_) WriteReadyRows(false);
}

void TExportReport::SetSize(int row, std::int64_t size) {
  At(row).size = size;
}

TFileStatus TExportReport::GetStatus(int row) const {
  const std::size_t index = static_cast<std::size_t>(row);
  // Rows written had their final status.
  return index < first_ ? TFileStatus::OK : At(row).status;
}

void TExportReport::SetListedCRC(int row, std::uint32_t crc) {
  At(row).listed = crc;
}

void TExportReport::SetComputedCRC(int row, std::uint32_t crc) {
  At(row).computed = crc;
}

void TExportReport::WriteReadyRows(bool all) {
  while (!rows_.empty() && (all || IsFinal(rows_.front().status))) {
    const TRow& row = rows_.front();
    // At the end of a stopped SFV: the files it did not get to are left out,
    // as the console's counts leave them out.
    if (!IsFinal(row.status)) {
      rows_.pop_front();
      ++first_;
      continue;
    }
    TFileRecord record;
    record.SFV = sfvPath_;
    record.File = names_[row.name];
    record.ListedCRC = row.listed;
    record.ComputedCRC = row.computed;
    if (row.size >= 0) record.Size = row.size;
    record.Status = FileStatusText(row.status);
    writer_.Write(record);
    ++files_;
    switch (row.status) {
      case TFileStatus::OK:
        ++ok_;
        break;
      case TFileStatus::Ignored:
        ++ignored_;
        break;
      case TFileStatus::CRCFailed:
      case TFileStatus::NotFound:
      case TFileStatus::NoCRC:
        ++failed_;
        break;
      default:
        break;
    }
    rows_.pop_front();
    ++first_;
  }
}

void TExportReport::EndSFV(const std::string& sfvPath, TVerifyResult result) {
  // The files' records name the SFV as the verification did; an SFV that listed
  // none is named the same way.
  if (sfvPath_.empty()) sfvPath_ = AbsoluteFilePath(sfvPath);
  WriteReadyRows(true);
  TSFVRecord record;
  record.SFV = sfvPath_;
  record.Result = VerifyResultText(result);
  record.Files = files_;
  record.OK = ok_;
  record.Ignored = ignored_;
  record.Failed = failed_;
  writer_.Write(record);
}
