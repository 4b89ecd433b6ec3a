#include "manager/widgets/mainform.h"

#include "checkwindow/widgets/sfvdrop.h"
#include "manager/widgets/folderdrop.h"
#include "manager/widgets/manageractions.h"
#include "support/longoperation.h"
#include "support/messages.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTimer>
#include <QToolButton>

// Dropping SFV files on the manager opens each in a check window of its own, as
// opening it from the desktop does. A dropped folder is searched and checked.

// Not while an operation runs: nothing the events of its frames bring starts work.
void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
  if (!gate_->Running() &&
      (!DroppedSFVFiles(event->mimeData()).isEmpty() || !DroppedFolders(event->mimeData()).empty()))
    event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event) {
  const QStringList files = DroppedSFVFiles(event->mimeData());
  const std::vector<std::string> folders = DroppedFolders(event->mimeData());
  if (gate_->Running() || (files.isEmpty() && folders.empty())) return;
  event->acceptProposedAction();
  if (!folders.empty()) SearchAndCheckFolders(folders);
  const std::string program =
      QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString();
  for (const QString& file : files) {
    if (!StartDetached(program, {QFile::encodeName(file).toStdString()})) {
      ShowWarning("Unable to start " + program + ".");
      return;
    }
  }
}

void TMainForm::SearchAndCheckFolders(const std::vector<std::string>& folders) {
  SetLaunchedPaths(WithLaunchedFolders(launchedPaths_, folders));
  sbUseLaunchedPaths_->setChecked(true);
  sbUseLaunchedPathsClick();
  // From the event loop: a drop's own handler must return before a run starts.
  QTimer::singleShot(0, this, &TMainForm::StartFolderRun);
}

void TMainForm::StartFolderRun() {
  // A folder handed over while work runs is searched once that work has ended.
  gate_->WhenIdle([this] {
    if (!closing_) actions_->actStartSearchAndCheck->trigger();
  });
}
