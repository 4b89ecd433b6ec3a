/*
 * Carries out File > "Create SFV...". Ask gets a folder and the dialog's choices and turns them
 * into plans. Execute runs CreateAll as the window's stoppable operation. CreateAll writes one SFV
 * per plan and gives each a row whose Status shows per-file progress. stopped_ can be set by the
 * poll callback (on the form's abort request) or by an aborted creation; once set, it ends the
 * loop before the next plan. Notes gathered by all three steps are shown in one warning at the
 * end.
 */
#include "manager/widgets/createsfvcommand.h"

#include "dataset/ntierdataset.h"
#include "dataset/widgets/ntiergrid.h"
#include "manager/checkrun.h"
#include "manager/sfvlist.h"
#include "manager/widgets/createsfvdialog.h"
#include "manager/widgets/mainform.h"
#include "manager/widgets/runcontroller.h"
#include "sfv/crcsourcepool.h"
#include "support/guard.h"
#include "support/messages.h"
#include "support/pacer.h"
#include "support/paths.h"

#include <QAction>
#include <QEvent>
#include <QScopeGuard>

namespace {

// Sets a flag when the window is closed: the lists in progress stop as a run does.
}  // namespace

TCreateSFVCommand::TCreateSFVCommand(TMainForm& form, const TDialogRunner& runDialog)
    : form_(form), runDialog_(runDialog) {}

bool TCreateSFVCommand::Ask(std::vector<TSFVPlan>& plans, bool& replace, TPlanNotes& notes) const {
  std::string folder;
  // Cancelling the folder chooser or the dialog returns false with plans untouched, so Execute
  // does nothing.
  if (!ChooseFolder("Create SFV", "", "", folder)) return false;
  TfrmCreateSFV dialog(folder, &form_);
  if (runDialog_(dialog) != QDialog::Accepted) return false;
  replace = dialog.ReplaceExisting();
  if (dialog.EachFolder()) {
    plans = PlanEachFolder(folder, notes);
  } else {
    plans.push_back(
        PlanFolder(folder, dialog.IncludeSubFolders(), DefaultSFVPathFor(folder), notes));
  }
  return true;
}

int TCreateSFVCommand::RowFor(const TSFVPlan& plan, bool& added) const {
  TSFVList& list = form_.List();
  const std::string path = ExtractFilePath(plan.SFVPath);
  const std::string name = ExtractFileName(plan.SFVPath);
  added = false;
  // IsListed answers from the index, so the walk runs only when some row has this path. The walk
  // skips moved or deleted rows, so an SFV listed only as moved gets a new row.
  if (list.IsListed(path, name)) {
    for (int row = 0; row < list.RowCount(); ++row) {
      if (!list.MovedOrDeleted(row) && list.FullPath(row) == plan.SFVPath) return row;
    }
  }
  added = true;
  return list.AppendRow(kStatusRunning, name, path, false, kMarkNormal);
}

void TCreateSFVCommand::CreateAll(const std::vector<TSFVPlan>& plans, bool replace,
                                  TPlanNotes& notes) {
  TSFVList& list = form_.List();
  TNTierGrid& grid = form_.Grid();
  TFramePacer& pacer = form_.Pacer();
  // The hashing threads start once for all the lists.
  TCRCSourcePool sources;
  for (const TSFVPlan& plan : plans) {
    if (stopped_) break;
    // A list that is there and stays is not touched, nor shown as made.
    if (plan.Files.empty() || (!replace && FileExists(plan.SFVPath))) {
      // Nothing is written here. An empty plan is noted as Empty, and an existing list that is not
      // being replaced is noted as Exists.
      TCreatedSFV skipped;
      skipped.Result = plan.Files.empty() ? TCreateResult::Empty : TCreateResult::Exists;
      notes.push_back(NotWrittenReason(plan, skipped));
      continue;
    }
    bool added = false;
    const int row = RowFor(plan, added);
    // Kept so that an SFV that was already listed gets its old Status back when nothing new was
    // written.
    const std::string before = list.Status(row);
    grid.SetCurrentDataRow(row);
    int done = 0;
    const int total = static_cast<int>(plan.Files.size());
    TCreateOptions options;
    options.Overwrite = replace;
    options.Sources = &sources;
    options.Poll = [&] {
      pacer.Yield();
      if (form_.AbortRequested()) stopped_ = true;
      return stopped_;
    };
    // Each yield may let the grid redraw; the row is found again by its key.
    const std::int32_t key = list.Key(row);
    options.OnFileDone = [&](const std::string&) {
      // done counts 1 to total: for three files the Status goes ProgressStatus(1, 3), then (2, 3),
      // then (3, 3). The row the key was last at is asked first.
      if (const int at = list.FindRowByKey(key, row); at >= 0) {
        list.SetStatus(at, ProgressStatus(++done, total));
        grid.InvalidateRow(at);
      }
      pacer.Yield();
    };
    list.SetStatus(row, kStatusRunning);
    grid.InvalidateRow(row);
    pacer.Yield();
    const TCreatedSFV created = CreateSFV(plan, options);
    const int at = list.FindRowByKey(key, row);
    if (at < 0) {
      // Not possible while the operation holds the rows; nothing to show then.
    } else if (created.Result == TCreateResult::Written) {
      WriteVerifyResult(list, at, vrVerifiedOK, created.FileDetailsXML, true);
    } else if (added) {
      // A row this command added is deleted when nothing was written, and the indexes are dropped
      // because the rows after it shift up by one.
      form_.Rows().DeleteRow(at);
      list.InvalidateIndex();
    } else {
      list.SetStatus(at, before);
    }
    // An aborted creation stops the remaining plans even when the poll had not set stopped_.
    if (created.Result == TCreateResult::Aborted) stopped_ = true;
    if (const std::string reason = NotWrittenReason(plan, created); !reason.empty())
      notes.push_back(reason);
    grid.InvalidateData();
  }
}

void TCreateSFVCommand::Execute() {
  // New rows while another loop walks the rows would come in under it.
  if (form_.Working()) return;
  std::vector<TSFVPlan> plans;
  TPlanNotes notes;
  bool replace = false;
  bool asked = false;
  GuardedCommand("", [&] { asked = Ask(plans, replace, notes); });
  // When Ask did not complete, asked stays false and nothing runs.
  if (!asked) return;

  stopped_ = false;
  form_.SetRunStateText(QStringLiteral("Running..."));
  form_.Pacer().RequestFrame();
  form_.Runs().RunStoppable([&] {
    // The guard runs however CreateAll ends, so in every case the pacer is flushed, the list
    // resorted, the grid and summary redrawn and the state text set.
    const auto end = qScopeGuard([&] {
      form_.Pacer().Flush();
      form_.List().Resort();
      form_.Grid().InvalidateData();
      form_.UpdateSummary();
      form_.SetRunStateText(stopped_ ? QStringLiteral("Aborted") : QStringLiteral("Complete"));
    });
    CreateAll(plans, replace, notes);
  });
  // Reached only after Ask agreed, so no plans means planning found nothing in the chosen folder.
  if (plans.empty()) notes.push_back("There are no files to list in the folder.");
  if (!notes.empty()) {
    std::string more;
    for (const std::string& note : notes) more += note + "\n";
    ShowWarningMore("Some files or folders could not be listed.", more);
  }
}

QAction* NewCreateSFVAction(TMainForm& form, const TDialogRunner& runDialog) {
  auto* action = new QAction(QStringLiteral("Create SFV..."), &form);
  action->setObjectName(QStringLiteral("actCreateSFV"));
  QObject::connect(action, &QAction::triggered, &form,
                   [&form, &runDialog] { TCreateSFVCommand(form, runDialog).Execute(); });
  return action;
}
