#pragma once

#include "checkwindow/sfvrepair.h"
#include "sfv/verify.h"
#include "support/files.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TNTierDataset;

// What the rows tell the window that shows them, beyond the row data itself.
class TCheckRowsDisplay {
 public:
  virtual ~TCheckRowsDisplay() = default;

  // A verification starts writing rows: the window comes on screen.
  virtual void ShowView() = 0;
  // The rows now list the entries of the SFV at sfvPath.
  virtual void SFVAttached(const std::string& sfvPath) = 0;
  // A verification ran to its end; every row holds its final status.
  virtual void ShowSummary() = 0;
};

// What changed since the window last drew the rows.
struct TCheckRowsFrame {
  bool Changed = false;
  // The row to make current, or -1.
  int Current = -1;
};

// The rows of a check window: one per entry of its SFV, in the SFV's order, with
// the SFV's path, identity and the working copy of its fileDetails text. A
// verification writes them as its view and the repairs read them; the window only
// draws them. Rows are only ever appended by a verification or emptied as a whole,
// never re-sorted, so a row number stays the same row for as long as the rows last.
//
// A verification's calls only write the data; what they change reaches the screen
// with the window's next frame (TakeFrame), so a large SFV is laid out once per
// frame rather than once per entry.
class TCheckRows : public TVerifyView, public TSFVRepairRows {
 public:
  TCheckRows(TNTierDataset& rows, TCheckRowsDisplay& display);
  TCheckRows(const TCheckRows&) = delete;
  TCheckRows& operator=(const TCheckRows&) = delete;

  // Gives the dataset the columns the window shows.
  void DefineColumns();
  // Empties the rows and forgets the columns: the window's last act when it closes.
  void Release();
  // Ends the bulk change of the rows appended since the last frame, and tells what
  // the frame is to show.
  TCheckRowsFrame TakeFrame();
  // The statuses of all rows, in row order.
  std::vector<TFileStatus> Statuses() const;
  bool ValidRow(int row) const;
  // The row's folder and file name together.
  std::string RowFile(int row) const;

  // TVerifyView
  void ShowView() override;
  void AttachSFV(const std::string& sfvPath) override;
  int AppendRow() override;
  void SetFilename(int row, const std::string& fileName) override;
  void SetPath(int row, const std::string& folder) override;
  void SetStatus(int row, TFileStatus status) override;
  void SetSize(int row, std::int64_t size) override;
  void SetTimestamp(int row, TDateTime timestamp) override;
  TFileStatus GetStatus(int row) const override;
  void MakeCurrent(int row) override;
  void Repaint() override;
  void ShowSummary() override;
  void SetFileDetailsXML(const std::string& text) override;
  void TakeFileDetailsXML(std::string&& text) override;

  // TSFVRepairRows
  std::vector<int> SelectedRows() const override;
  int RowCount() const override;
  std::string RowFilename(int row) const override;
  std::string RowPath(int row) const override;
  std::string SFVPath() const override { return sfvPath_; }
  std::string FileDetailsXML() const override { return fileDetailsXML_; }
  std::optional<TFileIdentity> SFVIdentity() const override { return sfvIdentity_; }
  void SetSFVIdentity(const TFileIdentity& identity) override { sfvIdentity_ = identity; }
  void RemoveAllRows() override;

 private:
  void EndAppending();

  TNTierDataset& rows_;
  TCheckRowsDisplay& display_;
  std::string sfvPath_;
  std::string fileDetailsXML_;
  // The SFV as this window last read or wrote it.
  std::optional<TFileIdentity> sfvIdentity_;
  // Written by the view calls, shown by the next frame.
  bool appending_ = false;
  bool changed_ = false;
  int pendingCurrent_ = -1;
};
