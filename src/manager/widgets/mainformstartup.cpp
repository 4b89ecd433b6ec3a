#include "manager/widgets/mainform.h"

#include "checkwindow/checkwindowplacement.h"
#include "checkwindow/widgets/screenarea.h"
#include "config/config.h"
#include "config/configlock.h"
#include "config/options.h"
#include "manager/managerstartup.h"
#include "manager/sfvlist.h"
#include "manager/versionreply.h"
#include "manager/weblinks.h"
#include "manager/webrequest.h"
#include "manager/widgets/gridcolumnlayout.h"
#include "manager/widgets/manageractions.h"
#include "manager/widgets/runcontroller.h"
#include "support/longoperation.h"
#include "support/messages.h"
#include "support/pacer.h"
#include "support/productinfo.h"
#include "support/system.h"
#include "support/versiondata.h"
#include "support/widgets/aboutbox.h"
#include "support/widgets/shell.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QScreen>
#include <QToolButton>

#include <optional>

// Start-up, shut-down, the version check and the web links.

namespace {

constexpr const char* kAboutHiddenMessage =
    "Checkwell began as a small checker for release sets and grew into a manager for "
    "whole collections.";

int ScreenHeight() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->geometry().height() : 768;
}

// Tooltips break lines at "\n" only.
QString TipText(const std::string& text) {
  QString tip = QString::fromStdString(text);
  tip.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  tip.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return tip;
}

}  // namespace

void TMainForm::SetLaunchedPaths(std::vector<std::string> paths) {
  launchedPaths_ = std::move(paths);
  sbUseLaunchedPaths_->setToolTip(TipText(LaunchPathsTip(launchedPaths_)));
  sbUseLaunchedPaths_->setVisible(!launchedPaths_.empty());
}

bool TMainForm::FormCreate() {
  if (!LockConfig()) return false;
  // Outside the guarded part: the handed-over list is consumed whatever follows.
  std::vector<std::string> launchPaths =
      TakeLaunchPaths(launchPathsFile_, [](const std::string& text) { ShowWarning(text); });
  try {
    KeepExistingFolders(launchPaths);
    SetLaunchedPaths(std::move(launchPaths));
    LoadConfig(*config_, configPath_);
    const pugi::xml_node root = ConfigRoot(*config_);
    // The remembered destination folder (`currentDir`) is read by the set commands
    // straight from the root when they need it.
    if (const std::optional<std::string> filter = ReadAttribute(root, kFilterAttribute))
      SetFilterText(QString::fromStdString(*filter));
    PlaceWindow(ReadMainFormBounds(FindOrCreateChild(*config_, kMainFormElement), ScreenHeight()));
  } catch (const std::exception& error) {
    ShowException("An error occured loading the config information.\rEither repair \"" +
                      configPath_ + "\" or delete it and reconfigure.",
                  0, error);
    return false;
  }
  // Without a site there are no pages to open.
  for (QAction* page : {actions_->actHomepage, actions_->actDownload, actions_->actHistory,
                        actions_->actDonate, actions_->actFeedback})
    page->setVisible(HasProductSite());
  ApplyDefaultActionMenus();
  DefineListColumns();
  EnableActions();
  return true;
}

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Posted, so that the step runs from the event loop once the window is up.
  if (created_ && !deferredPosted_) {
    deferredPosted_ = true;
    QCoreApplication::postEvent(this, new QEvent(WM_DEFERREDSTARTUP));
  }
}

void TMainForm::DeferredStartup() {
  if (closing_) return;
  // A command that a loop's events started holds the window: the step waits until
  // it has ended.
  if (gate_->Running()) {
    gate_->WhenIdle([this] { QCoreApplication::postEvent(this, new QEvent(WM_DEFERREDSTARTUP)); });
    return;
  }
  if (ReadOption(*config_, kCheckForNewVersion) && HasProductSite()) CheckForNewVersion(true);
  if (closing_) return;
  if (const std::optional<TRunMode> run = DefaultLoadRun(*config_)) runs_->Run(*run);
}

void TMainForm::FormCloseQuery() {
  if (closing_) return;
  closing_ = true;
  // A run or a version check below this close stops at its next look at the
  // token; a marking finishes. The state is saved once the operation has ended,
  // so the saved marks are the whole of what it did, with no running status.
  actStopExecute();
  gate_->WhenIdle([this] { SaveClosingState(); });
}

void TMainForm::SaveClosingState() {
  try {
    list_->RefreshMarkLists();
    WriteClosingState(*config_, FilterText().toStdString(), CurrentBounds());
    WriteColumnLayout(FindOrCreateChild(*config_, kMainFormElement), GridColumnLayout(*grd_));
    SaveConfig();
  } catch (const std::exception& error) {
    ShowException("The configuration could not be saved.", 0, error);
  }
  // The last save of a closed window: a run below the close saves once more.
  if (!runs_->Stoppable()) configLock_.reset();
}

void TMainForm::PlaceWindow(const TWindowBounds& bounds) {
  // Bounds from another screen layout or a hand-edited file are brought on screen.
  const TWindowBounds fitted = FitWindowBounds(bounds, AvailableScreenArea(bounds));
  move(fitted.Left, fitted.Top);
  resize(fitted.Width, fitted.Height);
}

TWindowBounds TMainForm::CurrentBounds() const {
  return TWindowBounds{pos().y(), pos().x(), height(), width()};
}

// --- The version check ---------------------------------------------------------

void TMainForm::CheckForNewVersion(bool quiet) {
  if (checkingVersion_) return;
  checkingVersion_ = true;
  const auto done = qScopeGuard([this] { checkingVersion_ = false; });

  const std::string version = ProgramVersionText();
  std::optional<TVersionReply> reply;
  std::string failure;
  {
    if (gate_->Running()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TLongOperation operation(*gate_);
    const auto restore = qScopeGuard([this] {
      pacer_->Flush();
      QApplication::restoreOverrideCursor();
    });
    try {
      const std::string text = TWebRequest().Get(VersionCheckURL(version), [this] {
        pacer_->Yield();
        return AbortRequested();
      });
      reply = ReadVersionReply(text);
    } catch (const EWebRequestCancelled&) {
      return;
    } catch (const std::exception& error) {
      failure = error.what();
    }
  }
  if (closing_) return;
  if (!reply) {
    if (AskQuestion(VersionCheckFailedText(failure)) == mrYes) actHistoryExecute();
    return;
  }
  if (reply->AlreadyLatest) {
    if (!quiet) ShowInformation("You are running the latest version already.");
    return;
  }
  if (AskQuestionMore(OutOfDateText(version, *reply), reply->History) == mrYes)
    actDownloadExecute();
}

void TMainForm::actCheckForNewVersionExecute() {
  if (!HasProductSite()) {
    ShowInformation(kUpdatesByPackagesText);
    return;
  }
  CheckForNewVersion(false);
}

// --- Web links, help, About, Exit ------------------------------------------------

void TMainForm::OpenURL(const std::string& url) {
  if (openURL_)
    openURL_(url);
  else
    ShellOpenDefault(url);
}

void TMainForm::OpenWebLink(TWebLink link) {
  OpenURL(WebLinkURL(link));
}

void TMainForm::actExitExecute() {
  close();
}

void TMainForm::actHelpExecute() {
  if (openURL_)
    openURL_(HelpFilePath());
  else
    ShowHelp(0, this);
}

void TMainForm::actHomepageExecute() {
  OpenWebLink(TWebLink::HomePage);
}

void TMainForm::actDownloadExecute() {
  OpenWebLink(TWebLink::Download);
}

void TMainForm::actHistoryExecute() {
  OpenWebLink(TWebLink::History);
}

void TMainForm::actDonateExecute() {
  OpenWebLink(TWebLink::Donate);
}

void TMainForm::actFeedbackExecute() {
  OpenWebLink(TWebLink::Feedback);
}

void TMainForm::actAboutExecute() {
  const TVersionData data = CurrentVersionData();
  const std::string product =
      data.ProductName.empty() ? windowTitle().toStdString() : data.ProductName;
  TDlgAboutBox dialog(data, product, kAboutHiddenMessage, this);
  dialog.exec();
}

void TMainForm::imgProductClick() {
  if (HasProductSite()) actDonateExecute();
}
