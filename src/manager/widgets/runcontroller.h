#pragma once

#include "manager/runmode.h"
#include "support/datetime.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class TFramePacer;
class TMainForm;
class TNTierDataset;
class TNTierGrid;
class TOperationGate;
class TPathSearch;
class TProgressDisplay;
class TSFVList;

namespace pugi {
class xml_document;
}

// The manager's check runs: the search and the verification passes and their
// Stop, the frames that bring the list up to date while they run, the run's
// figures handed to the status bar, Visual Check and the recheck a check window
// hands back. Each is one long operation of the window; a row is found again by
// its key after every yield.
class TRunController : public QObject {
  Q_OBJECT

 public:
  // A child of the window, which it works through.
  explicit TRunController(TMainForm& form);

  // The frame around every run mode: Stop on, the selection locked, the window
  // restored however the run ends, good sets marked Skip after a verification.
  // With recheckBefore the Skip-marked sets not verified good since then are
  // checked as well.
  void Run(TRunMode mode, std::optional<TDateTime> recheckBefore = std::nullopt);
  void Stop();
  // Verifies the selected rows, each in a check window.
  void VisualCheckSelected();
  // The row of that SFV is read again and verified in a check window; while an
  // operation runs, once it has ended.
  void RecheckSFV(const std::string& sfvPath);
  // Runs command as one long operation that "Stop" can stop; refused while
  // another runs.
  void RunStoppable(const std::function<void()>& command);
  // A run or a set command (not any operation) is going on: only then is "Stop" on.
  bool Stoppable() const { return running_; }

 signals:
  void StoppableChanged();

 private:
  class TRunHost;
  // "Stop" or a close asked the running operation to stop.
  bool AbortRequested() const;
  void ExecuteRun(TRunMode mode);
  // The search phase of a run.
  void SearchPaths(TRunMode mode);
  // The verification pass of a run.
  void CheckRows(TRunMode mode);
  // Brings the list up to date with a running search or check at a frame.
  void ShowRunFrame();
  // The status bar tells what the run did.
  void FinishRunProgress();
  // Verifies the row of that key in a check window; the row is found again by its
  // key once the verification has yielded.
  void VisualCheckRow(std::int32_t key);
  // The row shown as running: found by its key, since rows may move meanwhile.
  int RunningRow() const;

  TMainForm& form_;
  // The window's parts a run works on, which live as long as it.
  pugi::xml_document* const config_;
  TNTierDataset* const ds_;
  TNTierGrid* const grd_;
  TSFVList* const list_;
  TFramePacer* const pacer_;
  TOperationGate* const gate_;
  TProgressDisplay* const progress_;
  bool running_ = false;
  // The running search, whose rows the progress display counts.
  const TPathSearch* search_ = nullptr;
  bool appendingRows_ = false;
  std::optional<std::int32_t> runningKey_;
  bool runningRowShown_ = true;
  std::optional<TDateTime> recheckBefore_;
};
