/*
 * Streams verification rows as export records through a TExportWriter: one record per file in row
 * order, and one per SFV with its counts. Rows are numbered from zero for each SFV. rows_ holds
 * only the rows from first_ on, and WriteReadyRows writes and drops rows from the front while
 * their status is final. Check results wait in found_ until their row is written. EndSFV forces
 * out the rest, dropping rows that never finished, then writes the SFV record.
 */
#include "cli/exportreport.h"

#include "support/paths.h"

namespace {

bool IsFinal(TFileStatus status) {
  return status != TFileStatus::None && status != TFileStatus::Waiting &&
         status != TFileStatus::Running;
}

}  // namespace

TExportReport::TExportReport(std::FILE* out, TExportFormat format)
    : writer_(format,
              [out](std::string_view line) { std::fwrite(line.data(), 1, line.size(), out); }) {
  // Begin is called once, before any record, when the report is built.
  writer_.Begin();
}

void TExportReport::BeginSFV() {
  rows_.clear();
  first_ = 0;
  rowCount_ = 0;
  names_ = TPackedStrings();
  folders_.clear();
  folderIndex_.clear();
  found_.clear();
  sfvPath_.clear();
  files_ = ok_ = ignored_ = failed_ = 0;
}

TExportReport::TRow& TExportReport::At(int row) {
  // Row numbers are absolute, so subtracting first_ finds the row in the deque. For a row already
  // written the index wraps around, and at throws.
  return rows_.at(static_cast<std::size_t>(row) - first_);
}

const TExportReport::TRow& TExportReport::At(int row) const {
  return rows_.at(static_cast<std::size_t>(row) - first_);
}

int TExportReport::AppendRow() {
  rows_.emplace_back();
  return static_cast<int>(rowCount_++);
}

void TExportReport::SetFilename(int row, const std::string& fileName) {
  At(row).name = static_cast<std::uint32_t>(names_.Size());
  names_.Add(fileName);
}

void TExportReport::SetPath(int row, const std::string& folder) {
  // The files of a set mostly share a few folders.
  const auto [known, added] =
      folderIndex_.try_emplace(folder, static_cast<std::uint32_t>(folders_.size()));
  if (added) folders_.push_back(folder);
  At(row).folder = known->second;
}

void TExportReport::SetStatus(int row, TFileStatus status) {
  At(row).status = status;
  // Only the front row can release records, so later rows that finish first wait for it.
  if (IsFinal(status) && static_cast<std::size_t>(row) == first_) WriteReadyRows(false);
}

TFileStatus TExportReport::GetStatus(int row) const {
  const std::size_t index = static_cast<std::size_t>(row);
  // Rows written had their final status.
  return index < first_ ? TFileStatus::OK : At(row).status;
}

void TExportReport::SetChecked(int row, std::uint32_t listed, std::optional<std::uint32_t> computed,
                               std::int64_t size) {
  found_[static_cast<std::uint32_t>(row)] = TFound{listed, computed, size};
}

void TExportReport::WriteReadyRows(bool all) {
  // With all set, rows without a final status are popped as well, together with their found_
  // entry, so nothing is left over for the next SFV.
  while (!rows_.empty() && (all || IsFinal(rows_.front().status))) {
    const TRow& row = rows_.front();
    // At the end of a stopped SFV: the files it did not get to are left out,
    // as the console's counts leave them out.
    if (!IsFinal(row.status)) {
      found_.erase(static_cast<std::uint32_t>(first_));
      rows_.pop_front();
      ++first_;
      continue;
    }
    path_.assign(folders_.at(row.folder));
    path_ += names_[row.name];
    TFileRecord record;
    record.SFV = sfvPath_;
    record.File = path_;
    record.Status = FileStatusText(row.status);
    if (const auto found = found_.find(static_cast<std::uint32_t>(first_)); found != found_.end()) {
      record.ListedCRC = found->second.listed;
      record.ComputedCRC = found->second.computed;
      // A size of -1 means none is known, and the record then leaves Size unset.
      if (found->second.size >= 0) record.Size = found->second.size;
      found_.erase(found);
    }
    writer_.Write(record);
    ++files_;
    // Only CRCFailed, NotFound and NoCRC add to failed_; other final statuses count only in
    // files_.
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
