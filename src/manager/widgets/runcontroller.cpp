#include "manager/widgets/runcontroller.h"

#include "checkwindow/widgets/checksfvwindow.h"
#include "config/options.h"
#include "dataset/ntierdataset.h"
#include "dataset/widgets/ntiergrid.h"
#include "manager/checkrun.h"
#include "manager/jobprogress.h"
#include "manager/pathsearch.h"
#include "manager/sfvlist.h"
#include "manager/widgets/mainform.h"
#include "manager/widgets/progressdisplay.h"
#include "sfv/crcsourcepool.h"
#include "sfv/sfvfiles.h"
#include "sfv/sfvformat.h"
#include "support/exceptions.h"
#include "support/guard.h"
#include "support/longoperation.h"
#include "support/messages.h"
#include "support/pacer.h"
#include "support/paths.h"
#include "support/strings.h"

#include <QApplication>
#include <QPointer>
#include <QScopeGuard>

// The window as the check pass sees it: yields go through the window's pacer; the
// running row is made current, and changed rows are shown, at the next frame.
class TRunController::TRunHost final : public TCheckRunHost {
 public:
  explicit TRunHost(TRunController& runs) : runs_(runs) {}
  void Yield() override { runs_.pacer_->Yield(); }
  bool AbortRequested() const override { return runs_.AbortRequested(); }
  bool Closing() const override { return runs_.form_.Closing(); }
  void ShowRunningRow(int row) override {
    runs_.runningKey_ = runs_.list_->Key(row);
    runs_.runningRowShown_ = false;
    runs_.progress_->Job().BeginSet(++sets_);
  }
  // Every frame repaints the list (ShowFrame); a repaint per status change would
  // cost more than many small files take to verify.
  void RowChanged(int) override {}

 private:
  TRunController& runs_;
  int sets_ = 0;
};

// --- The run frame -------------------------------------------------------------

TRunController::TRunController(TMainForm& form)
    : QObject(&form),
      form_(form),
      config_(&form.Config()),
      ds_(&form.Rows()),
      grd_(&form.Grid()),
      list_(&form.List()),
      pacer_(&form.Pacer()),
      gate_(&form.Operations()),
      progress_(&form.Progress()) {}

bool TRunController::AbortRequested() const {
  return gate_->Cancel().Cancelled();
}

void TRunController::Run(TRunMode mode, std::optional<TDateTime> recheckBefore) {
  if (gate_->Running() || form_.Closing()) return;
  if (mode == TRunMode::CheckSelectedOnly) grd_->EnsureSelection();
  // The automatic marks after the run belong to it: nothing starts in between.
  const TLongOperation operation(*gate_);
  const QMetaObject::Connection frames =
      connect(pacer_, &TFramePacer::FrameDue, this, &TRunController::ShowRunFrame);
  {
    running_ = true;
    recheckBefore_ = recheckBefore;
    emit StoppableChanged();
    const auto restore = qScopeGuard([&] {
      disconnect(frames);
      running_ = false;
      recheckBefore_.reset();
      runningKey_.reset();
      emit StoppableChanged();
    });
    GuardedCommand("", [&] { ExecuteRun(mode); });
  }
  pacer_->Flush();
  if (mode != TRunMode::SearchOnly) form_.MarkGoodAfterRun();
}

void TRunController::RunStoppable(const std::function<void()>& command) {
  if (gate_->Running() || form_.Closing()) return;
  // Set before the operation starts, so the inputs it turns off leave Stop on.
  running_ = true;
  const auto stopOff = qScopeGuard([this] { running_ = false; });
  form_.RunOperation(command);
}

int TRunController::RunningRow() const {
  return runningKey_ ? list_->FindRowByKey(*runningKey_) : -1;
}

void TRunController::ShowRunFrame() {
  if (appendingRows_) {
    // The rows found since the last frame reach the grid as one change.
    ds_->EndUpdate();
    ds_->BeginUpdate();
  }
  if (search_ != nullptr) progress_->Job().SetFound(search_->AddedRows());
  if (!runningRowShown_) {
    runningRowShown_ = true;
    if (const int row = RunningRow(); row >= 0) grd_->SetCurrentDataRow(row);
  }
}

void TRunController::ExecuteRun(TRunMode mode) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const auto end = qScopeGuard([this] {
    // The rows whose SFV the search left to a check that a stop kept from them.
    list_->ReadMissingDetails();
    FinishRunProgress();
    grd_->InvalidateData();
    form_.SetRunStateText(QStringLiteral("Complete"));
    form_.UpdateSummary();
    QApplication::restoreOverrideCursor();
  });
  if (mode == TRunMode::SearchOnly || mode == TRunMode::SearchAndCheckAll) {
    form_.SetRunStateText(QStringLiteral("Running..."));
    SearchPaths(mode);
  }
  if (mode != TRunMode::SearchOnly) CheckRows(mode);
}

void TRunController::FinishRunProgress() {
  TJobProgress& job = progress_->Job();
  if (!job.Running()) return;
  const std::string summary = job.Summary(job.Searching() ? "Found" : "Checked");
  job.Finish(AbortRequested() ? "Stopped: " + summary : summary);
  progress_->Refresh();
}

void TRunController::Stop() {
  form_.SetRunStateText(QStringLiteral("Aborted"));
  gate_->Cancel().Cancel();
}

// --- The search ----------------------------------------------------------------

void TRunController::SearchPaths(TRunMode mode) {
  ds_->Clear();
  grd_->InvalidateData();
  pacer_->RequestFrame();
  pacer_->Yield();

  // Copied: the configuration may change while the walk yields.
  std::vector<std::string> folders;
  if (form_.UseLaunchedPaths()) {
    folders = form_.LaunchPaths();
  } else if (HasActivePath(*config_)) {
    folders = ActiveConfiguredPaths(*config_);
  } else if (AskQuestion("There are no active paths. Would you like to set up paths now?") ==
             mrYes) {
    form_.actPathsExecute();
  }

  TPathSearch search(*list_, TSearchFilter(form_.FilterText().toStdString()),
                     form_.ShowHiddenChecked(), [this] {
                       pacer_->Yield();
                       return AbortRequested();
                     });
  if (mode == TRunMode::SearchAndCheckAll)
    search.SetReadDetails(TPathSearch::TReadDetails::MarkedRowsOnly);
  {
    ds_->BeginUpdate();
    appendingRows_ = true;
    const auto appended = qScopeGuard([this] {
      appendingRows_ = false;
      ds_->EndUpdate();
    });
    search_ = &search;
    const auto searched = qScopeGuard([this] { search_ = nullptr; });
    progress_->Job().StartSearch();
    for (const std::string& folder : folders) search.SearchFolder(folder);
  }
  for (const std::string& folder : search.UnreachableFolders())
    progress_->Job().AddNote("Could not search " + folder);
  list_->Resort();
  grd_->InvalidateData();
  form_.UpdateSummary();
  pacer_->Flush();
}

// --- The check pass --------------------------------------------------------------

void TRunController::CheckRows(TRunMode mode) {
  if (ds_->RowCount() == 0) {
    grd_->viewport()->update();
    return;
  }
  TRunHost host(*this);
  TRunTotals totals(*list_, mode);
  progress_->Job().Start("Checking", totals.Sets(), std::nullopt);
  totals.CountBytesInto(progress_->Job());
  // The hashing threads start once for the run, not once per SFV.
  TCRCSourcePool sources(0, &progress_->Job().BytesRead());
  TCheckRun run(*list_, host, &sources);
  if (recheckBefore_) run.SetRecheckBefore(*recheckBefore_);
  run.CheckRows(mode);
  // The last row verified is current at the end, whether a frame showed it or not.
  ShowRunFrame();
  grd_->InvalidateData();
}

// --- Visual Check ----------------------------------------------------------------

void TRunController::VisualCheckSelected() {
  form_.RunOperation([this] {
    {
      const auto end = qScopeGuard([this] { runningKey_.reset(); });
      // By key: each verification yields, and the rows may not stay where they were.
      std::vector<std::int32_t> keys;
      for (int row = 0; row < ds_->RowCount(); ++row)
        if (ds_->IsSelected(row) && !list_->MovedOrDeleted(row)) keys.push_back(list_->Key(row));
      for (const std::int32_t key : keys) VisualCheckRow(key);
    }
    form_.MarkGoodAfterRun();
  });
}

void TRunController::VisualCheckRow(std::int32_t key) {
  int row = list_->FindRowByKey(key);
  if (row < 0) return;
  const std::string file = list_->FullPath(row);
  if (!FileExists(file)) {
    ShowWarning(file + " was not found.");
    return;
  }
  for (TfrmCheckSFV* open : form_.findChildren<TfrmCheckSFV*>(Qt::FindDirectChildrenOnly)) {
    // Exact: x.sfv and X.SFV are two sets with windows of their own.
    if (open->isVisible() && !open->Closing() && open->SFVPath() == file) {
      open->showNormal();
      open->raise();
      open->activateWindow();
      return;
    }
  }
  std::string text, problem;
  if (!LoadSFVText(file, text, problem)) {
    ShowWarning("The SFV file " + file + " " + problem + ".");
    return;
  }
  // A window of its own on screen, put away with the manager at the latest.
  const QPointer<TfrmCheckSFV> window = new TfrmCheckSFV(&form_, &form_);
  grd_->SetCurrentDataRow(row);
  runningKey_ = key;
  const std::string folder = IncludeTrailingPathDelimiter(list_->Path(row));
  const std::string name = list_->Filename(row);
  std::string details;
  bool mine = false;
  const TVerifyResult result = window->RunVerification([&](TVerifyOptions options) {
    options.OnProgress = [this](const std::string&, int done, int total) {
      if (const int running = RunningRow(); running >= 0) {
        list_->SetStatus(running, ProgressStatus(done, total));
        grd_->InvalidateRow(running);
      }
    };
    return VerifySFV(std::move(text), folder, name, *config_, details, mine, options);
  });
  row = list_->FindRowByKey(key);
  if (row < 0) return;
  WriteVerifyResult(*list_, row, result, details, mine);
  grd_->InvalidateRow(row);
  form_.UpdateSummary();
}

// --- Recheck hand-back -----------------------------------------------------------

void TRunController::RecheckSFV(const std::string& sfvPath) {
  // A command is working on the rows: the hand-back comes again once it has ended.
  if (gate_->Running()) {
    gate_->WhenIdle([this, sfvPath] {
      form_.SetRecheckPath(sfvPath);
      QCoreApplication::postEvent(&form_, new QEvent(WM_RECHECKSFV));
    });
    return;
  }
  const std::string name = ExtractFileName(sfvPath);
  const std::string folder = ExtractFilePath(sfvPath);
  int found = -1;
  for (int row = 0; row < ds_->RowCount() && found < 0; ++row) {
    // Exact, as the window was opened on the row's own path.
    if (list_->Filename(row) == name && IncludeTrailingPathDelimiter(list_->Path(row)) == folder)
      found = row;
  }
  GuardedCommand("", [&] {
    if (found < 0 || !list_->ReadRowDetailsIfReadable(found)) return;
    grd_->InvalidateData();
    grd_->SetCurrentDataRow(found);
    form_.actVisualCheckSFVExecute();
  });
  list_->Resort();
  grd_->InvalidateData();
  form_.UpdateSummary();
}
