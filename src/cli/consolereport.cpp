/*
 * Turns per-row verify events into tab-separated text lines in row order, with a result line per
 * SFV and a summary line for the whole run. Rows are appended and filled through the TVerifyView
 * calls. SetStatus prints only when the row that just finished is the first unprinted one, and
 * then every consecutive finished row goes out. CRC pairs and line numbers are kept in side maps
 * and folded into the status field. EndSFV prints what is ready, counts the result and resets
 * per-SFV state, while run totals last until PrintSummary.
 */
#include "cli/consolereport.h"

#include "cli/progressline.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include <unistd.h>

namespace {

// Final means the row will not change again and may be printed; a None, Waiting or Running row
// holds back every row after it.
bool IsFinal(TFileStatus status) {
  switch (status) {
    case TFileStatus::OK:
    case TFileStatus::Ignored:
    case TFileStatus::CRCFailed:
    case TFileStatus::NotFound:
    case TFileStatus::NoCRC:
    case TFileStatus::BadCRC:
    case TFileStatus::Unreadable:
      return true;
    case TFileStatus::None:
    case TFileStatus::Waiting:
    case TFileStatus::Running:
      return false;
  }
  return false;
}

// A stranger's list could name files with escape sequences that rewrite what the
// terminal shows; there they appear as "\x1B" and the like. Scripts reading a pipe
// or file get the bytes.
void AppendEscaped(std::string& line, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    // Control bytes below 0x20 and DEL become a four-character escape built from two hex digits:
    // 0x1B gives "\x" then kHex[1]='1' and kHex[11]='B'. Bytes from 0x80 up pass through, so UTF-8
    // names stay readable.
    if (b >= 0x20 && b != 0x7f) {
      line += c;
    } else {
      line += "\\x";
      line += kHex[b >> 4];
      line += kHex[b & 0xf];
    }
  }
}

}  // namespace

// The terminal check is made once, on the output stream itself, and decides both the escaping and
// whether the progress line must be cleared.
TConsoleReport::TConsoleReport(std::FILE* out, bool quiet, TProgressLine* progress)
    : out_(out),
      quiet_(quiet),
      sharesTerminal_(::isatty(::fileno(out)) != 0),
      progress_(progress) {}

void TConsoleReport::BeginSFV() {
  rows_.clear();
  fileNames_ = TPackedStrings();
  // Keeps entry 0, the empty folder that rows never given a path point to; the index is cleared so
  // folders are numbered afresh.
  folders_.resize(1);
  folderIndex_.clear();
  printed_ = 0;
  crcs_.clear();
  lines_.clear();
  sfvPath_.clear();
}

int TConsoleReport::AppendRow() {
  rows_.emplace_back();
  return static_cast<int>(rows_.size()) - 1;
}

void TConsoleReport::SetFilename(int row, const std::string& fileName) {
  TRow& target = rows_.at(static_cast<std::size_t>(row));
  target.fileName = static_cast<std::uint32_t>(fileNames_.Size());
  fileNames_.Add(fileName);
}

void TConsoleReport::SetPath(int row, const std::string& folder) {
  TRow& target = rows_.at(static_cast<std::size_t>(row));
  // The files of a set mostly share a few folders.
  const auto [known, added] =
      folderIndex_.try_emplace(folder, static_cast<std::uint32_t>(folders_.size()));
  if (added) folders_.push_back(folder);
  target.folder = known->second;
}

void TConsoleReport::SetStatus(int row, TFileStatus status) {
  rows_.at(static_cast<std::size_t>(row)).status = status;
  // Only the row at the print cursor can release output. With rows 0-2, row 2 finishing first
  // prints nothing; row 0 finishing then prints row 0, and row 1 finishing prints rows 1 and 2.
  if (static_cast<std::size_t>(row) == printed_ && IsFinal(status)) PrintReadyRows();
}

void TConsoleReport::SetChecked(int row, std::uint32_t listed,
                                std::optional<std::uint32_t> computed, std::int64_t /*size*/) {
  // A matching or missing computed CRC stores nothing, so the map holds only mismatches.
  if (computed && *computed != listed) crcs_[static_cast<std::size_t>(row)] = {listed, *computed};
}

void TConsoleReport::SetLineNumber(int row, int line) {
  lines_[static_cast<std::size_t>(row)] = line;
}

const std::string& TConsoleReport::StatusField(std::size_t row, TFileStatus status) {
  // status_ is a reused buffer, so the returned reference holds only until the next call.
  status_.assign(FileStatusText(status));
  if (status == TFileStatus::Unreadable) {
    if (const auto line = lines_.find(row); line != lines_.end()) {
      status_ += ' ';
      status_ += std::to_string(line->second);
    }
  } else if (status == TFileStatus::CRCFailed) {
    if (const auto crcs = crcs_.find(row); crcs != crcs_.end()) {
      // The text is at most 37 characters with eight hex digits per value, so 48 bytes hold it and
      // its terminator.
      char values[48];
      std::snprintf(values, sizeof values, " (listed %08X, computed %08X)", crcs->second.first,
                    crcs->second.second);
      status_ += values;
    }
  }
  return status_;
}

TFileStatus TConsoleReport::GetStatus(int row) const {
  return rows_.at(static_cast<std::size_t>(row)).status;
}

std::string_view TConsoleReport::FileName(const TRow& row) const {
  return row.fileName == kNoName ? std::string_view() : fileNames_[row.fileName];
}

void TConsoleReport::PrintReadyRows() {
  // Counts are taken here, as rows print, so totals include only rows that reached a final status.
  // Quiet mode hides OK and Ignored lines but still counts them.
  while (printed_ < rows_.size() && IsFinal(rows_[printed_].status)) {
    const std::size_t index = printed_++;
    const TRow& row = rows_[index];
    const bool ok = row.status == TFileStatus::OK;
    const bool ignored = row.status == TFileStatus::Ignored;
    filesOK_ += ok;
    filesIgnored_ += ignored;
    filesFailed_ += !ok && !ignored;
    if (progress_) progress_->FileDone();
    if (!quiet_ || (!ok && !ignored)) {
      // An unreadable line is no file: its record names the SFV it is in.
      if (row.status == TFileStatus::Unreadable && !sfvPath_.empty()) {
        path_.assign(sfvPath_);
      } else {
        path_.assign(folders_[row.folder]);
        path_ += FileName(row);
      }
      WriteLine(StatusField(index, row.status), path_);
    }
  }
  if (progress_) progress_->Tick();
}

void TConsoleReport::EndSFV(const std::string& sfvPath, TVerifyResult result) {
  // After a stop, rows that never got a final status have nothing to report.
  PrintReadyRows();
  // The result value indexes sfvByResult_, and PrintSummary adds slots 0-3 to get the SFV count.
  ++sfvByResult_[result];
  if (!quiet_ || (result != vrVerifiedOK && result != vrAccepted)) {
    WriteLine(std::string("SFV ") + VerifyResultText(result), sfvPath);
  }
  BeginSFV();
}

void TConsoleReport::PrintSummary() {
  const int sfvCount = sfvByResult_[0] + sfvByResult_[1] + sfvByResult_[2] + sfvByResult_[3];
  char text[256];
  std::snprintf(text, sizeof text,
                "SFV %d,  Verified OK %d,  Accepted %d,  Failed %d,  Aborted %d;  "
                "Files %d,  OK %d,  Ignored %d,  Failed %d",
                sfvCount, sfvByResult_[vrVerifiedOK], sfvByResult_[vrAccepted],
                sfvByResult_[vrFailed], sfvByResult_[vrAborted],
                filesOK_ + filesIgnored_ + filesFailed_, filesOK_, filesIgnored_, filesFailed_);
  if (progress_) progress_->Clear();
  std::fprintf(out_, "Summary\t%s\n", text);
  std::fflush(out_);
}

void TConsoleReport::WriteLine(const std::string& first, const std::string& path) {
  line_.assign(first);
  line_ += '\t';
  if (sharesTerminal_) {
    AppendEscaped(line_, path);
  } else {
    // A line break inside a name would split the record.
    const std::size_t start = line_.size();
    line_ += path;
    // Only the path part, from start on, is scanned, so the status field and tab stay untouched.
    for (std::size_t i = start; i < line_.size(); ++i) {
      if (line_[i] == '\n' || line_[i] == '\r') line_[i] = '?';
    }
  }
  line_ += '\n';
  // Clearing right before the write keeps the progress line out of the record, and flushing on a
  // terminal shows the line at once.
  if (sharesTerminal_ && progress_) progress_->Clear();
  std::fwrite(line_.data(), 1, line_.size(), out_);
  if (sharesTerminal_) std::fflush(out_);
}
