#pragma once

#include "checkwindow/checkwindowowner.h"
#include "config/widgets/dialogrunner.h"
#include "manager/runmode.h"
#include "support/datetime.h"

#include <pugixml.hpp>

#include <QEvent>
#include <QMainWindow>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPainter;
class QToolButton;
class TFramePacer;
class TOperationGate;
class TNTierDataset;
class TNTierGrid;
class TSFVList;
class TfrmConfigureExtensions;
class TfrmPaths;
struct TChoiceOption;
struct TGridDrawState;
class TSetCommands;
class TCheckRun;
class TConfigLock;
class TPathSearch;
class TProgressDisplay;
enum class TSetMode;
enum class TWebLink;
struct TWindowBounds;

// The manager's private messages to itself.
inline constexpr QEvent::Type WM_SHOWFILEDETAILS = static_cast<QEvent::Type>(QEvent::User + 100);
inline constexpr QEvent::Type WM_OPENHOMEPAGE = static_cast<QEvent::Type>(QEvent::User + 104);
inline constexpr QEvent::Type WM_DEFERREDSTARTUP = static_cast<QEvent::Type>(QEvent::User + 105);

// The manager window: the SFV list, the commands that search, check, mark and
// move whole sets, and the owner of the program's configuration document, which
// it lends to the check windows it opens.
//
// The class is implemented area by area: mainform.cpp (construction, operations,
// Window menu, events), mainformmarking.cpp, mainformruns.cpp, mainformstartup.cpp,
// mainformsetops.cpp, mainformsettings.cpp and mainformrecords.cpp.
class TMainForm : public QMainWindow, public TCheckWindowOwner {
  Q_OBJECT

 public:
  // Starts a program without waiting for it; false when it could not be started.
  using TDetachedStarter =
      std::function<bool(const std::string& program, const std::vector<std::string>& arguments)>;

  // configPath: the configuration file; launchPathsFile: "LaunchPaths.txt".
  explicit TMainForm(const std::string& configPath, const std::string& launchPathsFile = {},
                     QWidget* parent = nullptr);
  ~TMainForm() override;

  // False when the start-up failed and the program is to end without the window.
  bool Created() const { return created_; }
  const std::string& ConfigPath() const { return configPath_; }

  // TCheckWindowOwner
  pugi::xml_document& Config() override { return *config_; }
  void SaveConfig() override;
  void AddWindowMenuItem(const std::string& caption, QObject* window) override;
  void RemoveWindowMenuItem(const std::string& caption) override;
  void SetRecheckPath(const std::string& sfvPath) override { recheckPath_ = sfvPath; }
  QObject* EventReceiver() override { return this; }
  const std::string& RecheckPath() const { return recheckPath_; }

  // The list and what shows it.
  TNTierDataset& Rows() const { return *ds_; }
  TNTierGrid& Grid() const { return *grd_; }
  TSFVList& List() const { return *list_; }
  // Paces every long loop of this window.
  TFramePacer& Pacer() const { return *pacer_; }
  // The status bar's display of the running job (progressdisplay.h).
  TProgressDisplay& Progress() const { return *progress_; }
  QMenu& WindowMenu() const { return *mnuWindow_; }

  QString FilterText() const;
  void SetFilterText(const QString& text);
  bool ShowHiddenChecked() const;
  void SetShowHiddenChecked(bool checked);
  // The "Use Launched Paths" toggle: shown when launch paths exist, read by a search.
  QToolButton& LaunchedPathsToggle() const { return *sbUseLaunchedPaths_; }
  bool UseLaunchedPaths() const;
  // The first status-bar panel (run state) and the second (summary).
  void SetRunStateText(const QString& text);
  QString RunStateText() const;
  QString SummaryText() const;

  // Tests replace how "Send To Notepad" and "Explore this path" start programs.
  void SetDetachedStarter(TDetachedStarter starter) { startDetached_ = std::move(starter); }

  // The window's long operations: every command that works on the rows runs as
  // one; while one runs the inputs that start work or change the rows are off.
  TOperationGate& Operations() const { return *gate_; }
  // The drop-down items named by the options shown in bold.
  void ApplyDefaultActionMenus();
  // The start-up steps after the configuration is loaded. The constructor runs
  // them once FormCreate has succeeded; FormCreate may run them itself in its
  // own order, a second call changes nothing.
  // Defines the list's columns and sort (once).
  void DefineListColumns();
  // Every action but "Stop", those needing rows only with rows (no sorting switch).
  void EnableActions() { SetActionsEnabled(false); }
  // The rows a command acts on: false without any; else the current row is
  // selected when nothing is.
  bool EnsureTargetRows();

  // Marking and display.
  void chkShowHiddenClick();
  void ShowHiddenRows();
  void RemoveHiddenRows();
  void UpdateSummary();
  void ShowFileDetails();
  bool DetailsShown() const { return showDetails_; }
  // The text the tooltip shows now; empty when none.
  QString FileDetailsTipText() const { return tipText_; }
  void sbUseLaunchedPathsClick();

  // Runs (mainformruns.cpp).
  void ExecuteRun(TRunMode mode);
  void RecheckSFV(const std::string& sfvPath);

  // Start-up and shut-down (mainformstartup.cpp).
  bool FormCreate();
  void FormCloseQuery();
  void DeferredStartup();
  // The folders "LaunchPaths.txt" handed over that exist, in file order.
  const std::vector<std::string>& LaunchPaths() const { return launchedPaths_; }
  // Tests replace how web pages and the help file are opened.
  void SetURLOpener(std::function<void(const std::string&)> opener) {
    openURL_ = std::move(opener);
  }

  // Toolbar, menus and pop-up share these.
  QAction* actStart;
  QAction* actStartSearchOnly;
  QAction* actStartSearchAndCheck;
  QAction* actStartCheckWaiting;
  QAction* actStartCheckAll;
  QAction* actStartCheckSelected;
  QAction* actStop;
  QAction* actRecheckVerifiedBefore = nullptr;
  QAction* actExportList = nullptr;
  QAction* actVisualCheckSFV;
  QAction* actMove;
  QAction* actMoveToFolder;
  QAction* actMoveToZips;
  QAction* actMoveToSubFolders;
  QAction* actCopy;
  QAction* actCopyToFolder;
  QAction* actCopyToZips;
  QAction* actCopyToSubFolders;
  QAction* actRename;
  QAction* actDeleteSFVAndFiles;
  QAction* actMarkSelected;
  QAction* actMarkSelectedAsSkip;
  QAction* actMarkSelectedAsHide;
  QAction* actMarkSelectedAsNormal;
  QAction* actMarkGoodSFVs;
  QAction* actMarkGoodAsSkip;
  QAction* actMarkGoodAsHide;
  QAction* actMarkGoodAsNormal;
  QAction* actRemoveDone;
  QAction* actSendToNotepad;
  QAction* actExplore;
  QAction* actPaths;
  QAction* actConfigureExtensions;
  QAction* actOptions;
  QAction* actExit;
  QAction* actHelp;
  QAction* actCheckForNewVersion;
  QAction* actHomepage;
  QAction* actDownload;
  QAction* actHistory;
  QAction* actDonate;
  QAction* actFeedback;
  QAction* actAbout;

 public slots:
  // mainformruns.cpp
  void actStartExecute();
  void actStartSearchOnlyExecute();
  void actStartSearchAndCheckExecute();
  void actStartCheckWaitingExecute();
  void actStartCheckAllExecute();
  void actStartCheckSelectedExecute();
  void actStopExecute();
  void actVisualCheckSFVExecute();
  // mainformsetops.cpp
  void actMoveExecute();
  void actMoveToFolderExecute();
  void actMoveToZipsExecute();
  void actMoveToSubFoldersExecute();
  void actCopyExecute();
  void actCopyToFolderExecute();
  void actCopyToZipsExecute();
  void actCopyToSubFoldersExecute();
  void actRenameExecute();
  void actDeleteSFVAndFilesExecute();
  // mainformmarking.cpp
  void actMarkSelectedExecute();
  void actMarkSelectedAsSkipExecute();
  void actMarkSelectedAsHideExecute();
  void actMarkSelectedAsNormalExecute();
  void actMarkGoodSFVsExecute();
  void actMarkGoodAsSkipExecute();
  void actMarkGoodAsHideExecute();
  void actMarkGoodAsNormalExecute();
  void actRemoveDoneExecute();
  void actSendToNotepadExecute();
  void actExploreExecute();
  // mainformsettings.cpp
  void actPathsExecute();
  void actConfigureExtensionsExecute();
  void actOptionsExecute();
  // mainformstartup.cpp
  void actExitExecute();
  void actHelpExecute();
  void actCheckForNewVersionExecute();
  void actHomepageExecute();
  void actDownloadExecute();
  void actHistoryExecute();
  void actDonateExecute();
  void actFeedbackExecute();
  void actAboutExecute();
  void imgProductClick();

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // mainformdrop.cpp: a dropped SFV opens in a check window, a dropped folder is
  // searched and checked.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // --- manager ---
  void CreateActions();
  void CreateToolBar();
  void CreateMenus();
  void CreateBars();
  void SetActionsEnabled(bool busy);
  // The inputs as the running operation (or none) wants them.
  void UpdateInputs();
  // Runs command as one long operation of the window; refused while another runs.
  void RunOperation(const std::function<void()>& command);
  // Runs change (which must not yield) with the selection open to the window's code.
  void WithOwnSelection(const std::function<void()>& change);
  void grdDrawCell(TNTierGrid& grid, QPainter& canvas, int column, int row, const QRect& rect,
                   TGridDrawState state);
  void grdContextPopup(const QPoint& position);
  void grdCurrentChanged();
  // Marks the selected rows; "S", "H" or "N".
  void MarkSelected(char target);
  void MarkGood(char target);
  // Runs the default of a mark group, or asks for one.
  void RunDefaultMark(const TChoiceOption& option, const char* question, QAction* skip,
                      QAction* hide, QAction* normal);
  void ShowFrame();
  void CloseDetailsTip();
  bool StartDetached(const std::string& program, const std::vector<std::string>& arguments);

  std::unique_ptr<pugi::xml_document> config_;
  std::string configPath_;
  std::string launchPathsFile_;
  std::string recheckPath_;
  bool created_ = false;
  bool columnsDefined_ = false;
  bool showDetails_ = false;
  QString tipText_;
  TDetachedStarter startDetached_;

  TNTierDataset* ds_;
  TNTierGrid* grd_;
  std::unique_ptr<TSFVList> list_;
  TFramePacer* pacer_;
  TOperationGate* gate_;
  QMenu* mnuStart_;
  QMenu* mnuMove_;
  QMenu* mnuCopy_;
  QMenu* mnuMarkSelected_;
  QMenu* mnuMarkGood_;
  QMenu* mnuWindow_;
  QMenu* popup_;
  QMenu* popMove_;
  QMenu* popCopy_;
  QLineEdit* edtFilter_;
  QCheckBox* chkShowHidden_;
  QToolButton* sbUseLaunchedPaths_;
  QToolButton* imgProduct_;
  QLabel* pnlRunState_;
  QLabel* pnlSummary_;
  TProgressDisplay* progress_;
  QWidget* tip_ = nullptr;

  // --- runs ---
 public:
  // The folders "LaunchPaths.txt" named; with any, the "Use Launched Paths" toggle
  // shows them in its tooltip.
  void SetLaunchedPaths(std::vector<std::string> paths);
  // Adds the folders to the launched paths for this session, turns the toggle on
  // and runs "Search and Check All" once the window is free (mainformdrop.cpp).
  void SearchAndCheckFolders(const std::vector<std::string>& folders);
  // The search phase of a run; EAbort when stopped.
  void SearchPaths(TRunMode mode);
  // The verification pass of a run.
  void CheckRows(TRunMode mode);
  // "Stop" or a close asked the running operation to stop.
  bool AbortRequested() const;
  // A long operation holds the rows.
  bool Working() const;
  // Runs command as one long operation that "Stop" can stop; refused while
  // another runs.
  void RunStoppable(const std::function<void()>& command);

 private:
  class TRunHost;
  // The frame around every run mode: Stop on, the selection locked, the window
  // restored however the run ends, good sets marked Skip after a verification.
  void RunFrame(TRunMode mode);
  // The automatic Mark Good after a run, when the options ask for it.
  void MarkGoodAfterRun();
  void SaveClosingState();
  // Brings the list up to date with a running search or check at a frame.
  void ShowRunFrame();
  // The status bar tells what the run did.
  void FinishRunProgress();
  void StartFolderRun();
  // Verifies the row of that key in a check window; the row is found again by its
  // key once the verification has yielded.
  void VisualCheckRow(std::int32_t key);
  // The row shown as running: found by its key, since rows may move meanwhile.
  int RunningRow() const;

  std::vector<std::string> launchedPaths_;
  // A run or a set command (not any operation) is going on: only then is "Stop" on.
  bool running_ = false;
  // The running search, whose rows the progress display counts.
  const TPathSearch* search_ = nullptr;
  bool appendingRows_ = false;
  std::optional<std::int32_t> runningKey_;
  bool runningRowShown_ = true;

  // --- startup ---
  void showEvent(QShowEvent* event) override;
  void PlaceWindow(const TWindowBounds& bounds);
  TWindowBounds CurrentBounds() const;
  // Asks the site for the latest version; quiet: nothing is shown when this is it.
  void CheckForNewVersion(bool quiet);
  void OpenWebLink(TWebLink link);
  void OpenURL(const std::string& url);

  std::function<void(const std::string&)> openURL_;
  bool deferredPosted_ = false;
  bool closing_ = false;
  bool checkingVersion_ = false;

  // --- setops ---
  // Runs one of the set commands with the window as their host.
  void RunSetCommand(const std::function<void(TSetCommands&)>& command);
  void RunDefaultSetAction(TSetMode mode);

  // --- settings ---
 public:
  // How the Options dialog is shown; tests drive it instead of its modal loop.
  void SetDialogRunner(TDialogRunner runner) { runDialog_ = std::move(runner); }
  // The open Paths and Configure Extensions windows, or null.
  TfrmPaths* PathsWindow() const;
  TfrmConfigureExtensions* ExtensionsWindow() const;

 private:
  TDialogRunner runDialog_ = RunDialogModally;
  QPointer<TfrmPaths> frmPaths_;
  QPointer<TfrmConfigureExtensions> frmConfigureExtensions_;

  // --- records ---
 public:
  // "Recheck Sets Verified Before...": Check All, and the Skip-marked sets not
  // verified good for the days asked for.
  void actRecheckVerifiedBeforeExecute();
  // File > "Export List...": the rows as CSV or JSON Lines.
  void actExportListExecute();

 private:
  void CreateRecordActions();
  // The lock that keeps an unattended run from writing the configuration while
  // this window has it, from before the load to the last save at close; false
  // (after saying why) when such a run has it now.
  bool LockConfig();

  std::unique_ptr<TConfigLock> configLock_;
  std::optional<TDateTime> recheckBefore_;
};
