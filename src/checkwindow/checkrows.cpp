#include "checkwindow/checkrows.h"

#include "dataset/ntierdataset.h"

#include <utility>

namespace {

constexpr int kGlyphColumnWidth = 20;

}  // namespace

TCheckRows::TCheckRows(TNTierDataset& rows, TCheckRowsDisplay& display)
    : rows_(rows), display_(display) {}

void TCheckRows::DefineColumns() {
  TNTierColumn& glyph = rows_.AddColumn("Glyph", "", NTierType::String,
                                        NTierOption::Displayed | NTierOption::FixedWidth);
  glyph.NoReverse = true;
  glyph.Width = kGlyphColumnWidth;
  glyph.StoredWidth = kGlyphColumnWidth;
  rows_.AddColumn("Filename", "Filename", NTierType::String, NTierOption::Displayed);
  rows_.AddColumn("Status", "Status", NTierType::String, NTierOption::Displayed);
  // Sizes of 2 GiB and more do not fit the 32-bit integer column, so the size is
  // kept as its decimal text and shown right-aligned like a number.
  rows_.AddColumn("Size", "Size", NTierType::String, NTierOption::Displayed).Alignment =
      TNTierAlignment::Right;
  rows_.AddColumn("Timestamp", "Timestamp", NTierType::DateTime, NTierOption::Displayed);
  rows_.AddColumn("Path", "Path", NTierType::String, NTierOption::Displayed);
  rows_.PrepareColumns();
}

void TCheckRows::Release() {
  EndAppending();
  pendingCurrent_ = -1;
  changed_ = false;
  rows_.ClearColumns();
}

TCheckRowsFrame TCheckRows::TakeFrame() {
  EndAppending();
  TCheckRowsFrame frame;
  frame.Changed = std::exchange(changed_, false);
  const int current = std::exchange(pendingCurrent_, -1);
  if (ValidRow(current)) frame.Current = current;
  return frame;
}

void TCheckRows::EndAppending() {
  if (!appending_) return;
  appending_ = false;
  rows_.EndUpdate();
}

std::vector<TFileStatus> TCheckRows::Statuses() const {
  std::vector<TFileStatus> statuses;
  statuses.reserve(static_cast<size_t>(rows_.RowCount()));
  for (int row = 0; row < rows_.RowCount(); ++row) statuses.push_back(GetStatus(row));
  return statuses;
}

bool TCheckRows::ValidRow(int row) const {
  // A closing window has dropped its rows while a verification may still be
  // unwinding; its last calls find nothing to write to.
  return row >= 0 && row < rows_.RowCount();
}

std::string TCheckRows::RowFile(int row) const {
  return RowPath(row) + RowFilename(row);
}

// --- The verification's view -------------------------------------------------

void TCheckRows::ShowView() {
  display_.ShowView();
}

void TCheckRows::AttachSFV(const std::string& sfvPath) {
  sfvPath_ = sfvPath;
  display_.SFVAttached(sfvPath);
}

int TCheckRows::AppendRow() {
  if (rows_.ColumnCount() == 0) return -1;
  // A view told of every appended row would lay its rows out again each time.
  if (!appending_) {
    rows_.BeginUpdate();
    appending_ = true;
  }
  return rows_.AppendRow();
}

void TCheckRows::SetFilename(int row, const std::string& fileName) {
  if (ValidRow(row)) rows_.FieldByName("Filename", row).SetAsString(fileName);
}

void TCheckRows::SetPath(int row, const std::string& folder) {
  if (ValidRow(row)) rows_.FieldByName("Path", row).SetAsString(folder);
}

void TCheckRows::SetStatus(int row, TFileStatus status) {
  if (ValidRow(row)) rows_.FieldByName("Status", row).SetAsString(FileStatusText(status));
}

void TCheckRows::SetSize(int row, std::int64_t size) {
  if (ValidRow(row)) rows_.FieldByName("Size", row).SetAsString(std::to_string(size));
}

void TCheckRows::SetTimestamp(int row, TDateTime timestamp) {
  if (ValidRow(row)) rows_.FieldByName("Timestamp", row).SetAsDateTime(timestamp);
}

TFileStatus TCheckRows::GetStatus(int row) const {
  return ValidRow(row) ? FileStatusFromText(rows_.FieldByName("Status", row).AsString())
                       : TFileStatus::None;
}

void TCheckRows::MakeCurrent(int row) {
  pendingCurrent_ = row;
  changed_ = true;
}

void TCheckRows::Repaint() {
  EndAppending();
  changed_ = true;
}

void TCheckRows::ShowSummary() {
  EndAppending();
  // The summary draws the final rows itself; a frame left pending would move the
  // current row away from where the summary puts it.
  pendingCurrent_ = -1;
  changed_ = false;
  display_.ShowSummary();
}

void TCheckRows::SetFileDetailsXML(const std::string& text) {
  fileDetailsXML_ = text;
}

void TCheckRows::TakeFileDetailsXML(std::string&& text) {
  fileDetailsXML_ = std::move(text);
}

// --- The repairs' rows -------------------------------------------------------

std::vector<int> TCheckRows::SelectedRows() const {
  std::vector<int> selected;
  const int count = rows_.SelectedCount();
  selected.reserve(static_cast<size_t>(count));
  for (int n = 0; n < count; ++n) selected.push_back(rows_.SelectedRow(n));
  return selected;
}

int TCheckRows::RowCount() const {
  return rows_.RowCount();
}

std::string TCheckRows::RowFilename(int row) const {
  return ValidRow(row) ? rows_.FieldByName("Filename", row).AsString() : std::string();
}

std::string TCheckRows::RowPath(int row) const {
  return ValidRow(row) ? rows_.FieldByName("Path", row).AsString() : std::string();
}

void TCheckRows::RemoveAllRows() {
  EndAppending();
  pendingCurrent_ = -1;
  rows_.Clear();
}
