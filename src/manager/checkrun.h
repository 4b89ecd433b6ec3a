#pragma once

#include "manager/runmode.h"
#include "sfv/extensionrules.h"
#include "sfv/verify.h"

#include "support/datetime.h"

#include <cstdint>
#include <optional>
#include <string>

class TCRCSourcePool;
class TVerifyAhead;
class TSFVList;

// What a check pass needs of the window that shows it.
class TCheckRunHost {
 public:
  virtual ~TCheckRunHost() = default;
  // A yield point: the window catches up at its own pace.
  virtual void Yield() = 0;
  // The run's abort flag, set by "Stop" or by closing the window.
  virtual bool AbortRequested() const = 0;
  // The window is closing: a row whose verification that stops keeps what it had.
  virtual bool Closing() const { return false; }
  // The row being verified; the window makes it current and keeps it in view.
  virtual void ShowRunningRow(int row) = 0;
  // The row's status changed; the window repaints it.
  virtual void RowChanged(int row) = 0;
  // A row of CheckRows is done (row: where it is now, -1 when it is gone).
  virtual void RowChecked(int row, TVerifyResult result) {
    (void)row;
    (void)result;
  }
};

// "Running " + done * 100 div total + "%".
std::string ProgressStatus(int done, int total);

// The row takes part in a run of that mode: never when moved or deleted; modes 1
// and 3 leave Skip and Hide alone, mode 2 takes "Waiting" and "Aborted" rows, mode
// 4 the selected ones; mode 0 verifies nothing.
bool IsRowPicked(TRunMode mode, const TSFVList& list, int row);

// The row is marked Skip and did not verify good since before: its last good
// verification is older than before, or not known. Disks rot silently; such a set
// is worth a look although its mark says it is done.
bool IsStaleSkip(const TSFVList& list, int row, TDateTime before);

// The verification pass of a run: verifies the picked rows in list order without a
// view and writes each result into the row. Hashing runs on the CRC sources'
// threads; the host's yield and abort flag are polled meanwhile, so a stop takes
// effect within a large file and leaves the current row "Aborted" (or, when the
// window is closing, as it was before). Rows are found again by their key after
// every verification, which yields.
class TCheckRun {
 public:
  // pool (optional) keeps the hashing threads for the whole run.
  TCheckRun(TSFVList& list, TCheckRunHost& host, TCRCSourcePool* pool = nullptr);

  // Every mode but Search Only then also takes the Skip-marked rows stale at
  // that moment.
  void SetRecheckBefore(TDateTime before) { recheckBefore_ = before; }
  // Every verification shows its files in view (by default none: the run then
  // stops an SFV at its first failure).
  void SetView(TVerifyView* view) { view_ = view; }
  // A run that shows no list has no use for the rows' fileDetails text.
  void SetKeepFileDetails(bool keep) { keepFileDetails_ = keep; }

  // The row takes part in a run of that mode.
  bool Picks(TRunMode mode, int row) const;
  // Verifies the picked rows in list order; false when a stop ended it first.
  bool CheckRows(TRunMode mode);
  // Verifies one row: "Running...", its progress, then the result. An SFV that is
  // gone or cannot be read gives "Failed", and the run goes on.
  TVerifyResult CheckRow(int row);
  // The progress event: the running row shows how far its verification is.
  void ReportProgress(const std::string& sfvPath, int done, int total);

 private:
  // ahead (optional) holds the run's SFVs read ahead; index: the row's place in it.
  TVerifyResult CheckRow(int row, TVerifyAhead* ahead, std::size_t index);

  TSFVList& list_;
  TCheckRunHost& host_;
  TCRCSourcePool* pool_;
  TExtensionRules rules_;
  // The row being verified: its key, and where it was last seen (-1: none).
  int runningRow_ = -1;
  std::optional<TDateTime> recheckBefore_;
  TVerifyView* view_ = nullptr;
  bool keepFileDetails_ = true;
  std::int32_t runningKey_ = 0;
};

// Writes a verification's outcome into a row: its status text, the fileDetails text
// and the "mine" flag; a good outcome also dates the row's last good verification.
void WriteVerifyResult(TSFVList& list, int row, TVerifyResult result,
                       const std::string& fileDetails, bool mine);
