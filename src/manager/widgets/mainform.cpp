/*
 * Builds the manager window and runs its commands. The constructor creates the configuration
 * document, pacer, operation gate, dataset and list first, and then the actions, toolbar, menus
 * and bars that use them. Only after that does FormCreate load the settings, and columns and
 * action states follow only if it succeeds. Each command that touches rows runs under the
 * operation gate. The gate's RunningChanged signal and the run controller's StoppableChanged
 * signal both lead to UpdateInputs, which locks or frees the inputs. Work that must wait for the
 * event loop is posted to the window itself as custom events and handled in event().
 */
#include "manager/widgets/mainform.h"

#include "checkwindow/widgets/checkicons.h"
#include "checkwindow/widgets/jpegimage.h"
#include "config/config.h"
#include "config/configlock.h"
#include "config/options.h"
#include "dataset/ntierdataset.h"
#include "dataset/widgets/ntiergrid.h"
#include "manager/managerdisplay.h"
#include "manager/managerstartup.h"
#include "manager/runmode.h"
#include "manager/sfvlist.h"
#include "manager/widgets/createsfvcommand.h"
#include "manager/widgets/emptylisthint.h"
#include "manager/widgets/gridcolumnlayout.h"
#include "manager/widgets/manageractions.h"
#include "manager/widgets/managericons.h"
#include "manager/widgets/progressdisplay.h"
#include "manager/widgets/runcontroller.h"
#include "support/guard.h"
#include "support/longoperation.h"
#include "support/messages.h"
#include "support/pacer.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QScopeGuard>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Default grid row height in pixels.
constexpr int kRowHeight = 17;
// The run-state panel has a fixed width, so the summary panel, added with stretch 1, takes the
// rest of the status bar.
constexpr int kRunStatePanelWidth = 100;

// The menu is owned by parent. The actions are only added in list order, so the same QAction can
// sit in several menus.
QMenu* NewMenu(QWidget* parent, const QString& title, std::initializer_list<QAction*> items) {
  auto* menu = new QMenu(title, parent);
  for (QAction* item : items) menu->addAction(item);
  return menu;
}

}  // namespace

// config_ is made in the initializer list because list_, built in the body, needs the document to
// exist already.
TMainForm::TMainForm(const std::string& configPath, const std::string& launchPathsFile,
                     QWidget* parent)
    : QMainWindow(parent),
      config_(std::make_unique<pugi::xml_document>()),
      configPath_(configPath),
      launchPathsFile_(launchPathsFile) {
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(QStringLiteral("Checkwell"));
  setWindowIcon(ApplicationIcon());
  EnsureManagerResources();
  // The default starter turns the arguments into a QStringList for QProcess; tests replace it
  // through SetDetachedStarter.
  startDetached_ = [](const std::string& program, const std::vector<std::string>& arguments) {
    QStringList list;
    for (const std::string& argument : arguments) list << QString::fromStdString(argument);
    return QProcess::startDetached(QString::fromStdString(program), list);
  };
  pacer_ = new TFramePacer(this);
  connect(pacer_, &TFramePacer::FrameDue, this, &TMainForm::ShowFrame);
  gate_ = new TOperationGate(this);
  // Every start and end of an operation re-evaluates which inputs are enabled.
  connect(gate_, &TOperationGate::RunningChanged, this, &TMainForm::UpdateInputs);
  ds_ = new TNTierDataset("ds", this);
  // list_ needs ds_ and config_, so it must come after both.
  list_ = std::make_unique<TSFVList>(*ds_, *config_);
  actions_ = new TManagerActions(this);

  // The order matters. The actions must exist before they are wired, and CreateToolBar must run
  // before CreateMenus because the pop-up copies the toolbar drop-down menus. CreateBars creates
  // grd_, which AddListKeys and the run controller use.
  ConnectActions();
  CreateToolBar();
  CreateMenus();
  CreateBars();
  actions_->AddListKeys(*grd_);
  // The run controller gets the whole form; its Stoppable state also feeds UpdateInputs.
  runs_ = new TRunController(*this);
  connect(runs_, &TRunController::StoppableChanged, this, &TMainForm::UpdateInputs);

  setAcceptDrops(true);
  // On failure the constructor returns early: no default menus, no columns and no action states
  // are set, and Created() reports false.
  created_ = FormCreate();
  if (!created_) return;
  ApplyDefaultActionMenus();
  DefineListColumns();
  EnableActions();
}

TMainForm::~TMainForm() {
  // The tip is closed before the children go away.
  CloseDetailsTip();
  // The grid is detached from the dataset, so it holds no pointer to it while the window's
  // children are destroyed.
  grd_->SetDataset(nullptr);
}

void TMainForm::ConnectActions() {
  const TManagerActions& a = *actions_;
  // Connects triggered to a member taking no arguments; the checked flag that triggered sends is
  // dropped.
  const auto wire = [this](QAction* action, void (TMainForm::*handler)()) {
    connect(action, &QAction::triggered, this, handler);
  };
  wire(a.actStart, &TMainForm::actStartExecute);
  wire(a.actStartSearchOnly, &TMainForm::actStartSearchOnlyExecute);
  wire(a.actStartSearchAndCheck, &TMainForm::actStartSearchAndCheckExecute);
  wire(a.actStartCheckWaiting, &TMainForm::actStartCheckWaitingExecute);
  wire(a.actStartCheckAll, &TMainForm::actStartCheckAllExecute);
  wire(a.actStartCheckSelected, &TMainForm::actStartCheckSelectedExecute);
  wire(a.actStop, &TMainForm::actStopExecute);
  wire(a.actVisualCheckSFV, &TMainForm::actVisualCheckSFVExecute);
  wire(a.actMove, &TMainForm::actMoveExecute);
  wire(a.actMoveToFolder, &TMainForm::actMoveToFolderExecute);
  wire(a.actMoveToZips, &TMainForm::actMoveToZipsExecute);
  wire(a.actMoveToSubFolders, &TMainForm::actMoveToSubFoldersExecute);
  wire(a.actCopy, &TMainForm::actCopyExecute);
  wire(a.actCopyToFolder, &TMainForm::actCopyToFolderExecute);
  wire(a.actCopyToZips, &TMainForm::actCopyToZipsExecute);
  wire(a.actCopyToSubFolders, &TMainForm::actCopyToSubFoldersExecute);
  wire(a.actRename, &TMainForm::actRenameExecute);
  wire(a.actDeleteSFVAndFiles, &TMainForm::actDeleteSFVAndFilesExecute);
  wire(a.actMarkSelected, &TMainForm::actMarkSelectedExecute);
  wire(a.actMarkSelectedAsSkip, &TMainForm::actMarkSelectedAsSkipExecute);
  wire(a.actMarkSelectedAsHide, &TMainForm::actMarkSelectedAsHideExecute);
  wire(a.actMarkSelectedAsNormal, &TMainForm::actMarkSelectedAsNormalExecute);
  wire(a.actMarkGoodSFVs, &TMainForm::actMarkGoodSFVsExecute);
  wire(a.actMarkGoodAsSkip, &TMainForm::actMarkGoodAsSkipExecute);
  wire(a.actMarkGoodAsHide, &TMainForm::actMarkGoodAsHideExecute);
  wire(a.actMarkGoodAsNormal, &TMainForm::actMarkGoodAsNormalExecute);
  wire(a.actRemoveDone, &TMainForm::actRemoveDoneExecute);
  wire(a.actSendToNotepad, &TMainForm::actSendToNotepadExecute);
  wire(a.actExplore, &TMainForm::actExploreExecute);
  wire(a.actPaths, &TMainForm::actPathsExecute);
  wire(a.actConfigureExtensions, &TMainForm::actConfigureExtensionsExecute);
  wire(a.actOptions, &TMainForm::actOptionsExecute);
  wire(a.actExit, &TMainForm::actExitExecute);
  wire(a.actHelp, &TMainForm::actHelpExecute);
  wire(a.actCheckForNewVersion, &TMainForm::actCheckForNewVersionExecute);
  wire(a.actHomepage, &TMainForm::actHomepageExecute);
  wire(a.actDownload, &TMainForm::actDownloadExecute);
  wire(a.actHistory, &TMainForm::actHistoryExecute);
  wire(a.actDonate, &TMainForm::actDonateExecute);
  wire(a.actFeedback, &TMainForm::actFeedbackExecute);
  wire(a.actAbout, &TMainForm::actAboutExecute);
  wire(a.actRecheckVerifiedBefore, &TMainForm::actRecheckVerifiedBeforeExecute);
  wire(a.actExportList, &TMainForm::actExportListExecute);
}

void TMainForm::CreateToolBar() {
  // These menus have no title because they only drop down from toolbar buttons; CreateMenus reuses
  // their action lists.
  mnuStart_ = NewMenu(this, QString(),
                      {actions_->actStartSearchOnly, actions_->actStartSearchAndCheck,
                       actions_->actStartCheckWaiting, actions_->actStartCheckAll,
                       actions_->actStartCheckSelected, actions_->actRecheckVerifiedBefore});
  mnuMove_ =
      NewMenu(this, QString(),
              {actions_->actMoveToFolder, actions_->actMoveToZips, actions_->actMoveToSubFolders});
  mnuCopy_ =
      NewMenu(this, QString(),
              {actions_->actCopyToFolder, actions_->actCopyToZips, actions_->actCopyToSubFolders});
  mnuMarkSelected_ = NewMenu(this, QString(),
                             {actions_->actMarkSelectedAsSkip, actions_->actMarkSelectedAsHide,
                              actions_->actMarkSelectedAsNormal});
  mnuMarkGood_ = NewMenu(
      this, QString(),
      {actions_->actMarkGoodAsSkip, actions_->actMarkGoodAsHide, actions_->actMarkGoodAsNormal});

  auto* toolBar = addToolBar(QStringLiteral("Tools"));
  toolBar->setObjectName(QStringLiteral("tbrTools"));
  toolBar->setMovable(false);
  toolBar->setIconSize(QSize(24, 24));
  toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  // addAction creates the tool button that widgetForAction returns. With MenuButtonPopup, clicking
  // the button runs the action and the arrow opens the menu.
  const auto dropDown = [toolBar](QAction* action, QMenu* menu) {
    toolBar->addAction(action);
    auto* button = qobject_cast<QToolButton*>(toolBar->widgetForAction(action));
    button->setMenu(menu);
    button->setPopupMode(QToolButton::MenuButtonPopup);
  };
  dropDown(actions_->actStart, mnuStart_);
  toolBar->addAction(actions_->actStop);
  toolBar->addSeparator();
  toolBar->addAction(actions_->actVisualCheckSFV);
  dropDown(actions_->actMove, mnuMove_);
  dropDown(actions_->actCopy, mnuCopy_);
  toolBar->addAction(actions_->actRename);
  toolBar->addAction(actions_->actDeleteSFVAndFiles);
  toolBar->addSeparator();
  dropDown(actions_->actMarkSelected, mnuMarkSelected_);
  dropDown(actions_->actMarkGoodSFVs, mnuMarkGood_);
}

void TMainForm::CreateMenus() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("File"));
  file->setObjectName(QStringLiteral("mnuFile"));
  // The Create SFV action gets runDialog_, already set by its member initializer, and is
  // registered with the action set as a command.
  QAction* create = NewCreateSFVAction(*this, runDialog_);
  actions_->Add(create, TActionKind::Command);
  file->addAction(create);
  file->addSeparator();
  file->addAction(actions_->actPaths);
  file->addAction(actions_->actConfigureExtensions);
  file->addAction(actions_->actOptions);
  file->addAction(actions_->actExportList);
  file->addSeparator();
  file->addAction(actions_->actExit);
  // The Window menu starts empty; AddWindowMenuItem and RemoveWindowMenuItem keep it in step with
  // the open check windows.
  mnuWindow_ = menuBar()->addMenu(QStringLiteral("Window"));
  mnuWindow_->setObjectName(QStringLiteral("mnuWindow"));
  QMenu* help = menuBar()->addMenu(QStringLiteral("Help"));
  help->setObjectName(QStringLiteral("mnuHelp"));
  help->addAction(actions_->actHelp);
  help->addAction(actions_->actCheckForNewVersion);
  help->addSeparator();
  for (QAction* action : {actions_->actHomepage, actions_->actDownload, actions_->actHistory,
                          actions_->actDonate, actions_->actFeedback})
    help->addAction(action);
  help->addSeparator();
  help->addAction(actions_->actAbout);

  // The pop-up shares the QAction objects with the toolbar, so enabling or triggering one affects
  // both. popMove_ and popCopy_ are kept so EnableActions can switch those submenus as a whole.
  popup_ = new QMenu(this);
  popup_->setObjectName(QStringLiteral("popList"));
  QMenu* start = popup_->addMenu(QStringLiteral("Start"));
  start->addActions(mnuStart_->actions());
  popup_->addAction(actions_->actStop);
  popup_->addSeparator();
  popup_->addAction(actions_->actVisualCheckSFV);
  popMove_ = popup_->addMenu(QStringLiteral("Move"));
  popMove_->addActions(mnuMove_->actions());
  popCopy_ = popup_->addMenu(QStringLiteral("Copy"));
  popCopy_->addActions(mnuCopy_->actions());
  popup_->addAction(actions_->actRename);
  popup_->addAction(actions_->actDeleteSFVAndFiles);
  popup_->addSeparator();
  popup_->addMenu(QStringLiteral("Mark Selected"))->addActions(mnuMarkSelected_->actions());
  popup_->addMenu(QStringLiteral("Mark Good SFV's"))->addActions(mnuMarkGood_->actions());
  popup_->addSeparator();
  popup_->addAction(actions_->actRemoveDone);
  popup_->addSeparator();
  popup_->addAction(actions_->actSendToNotepad);
  popup_->addAction(actions_->actExplore);
}

void TMainForm::CreateBars() {
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* bar = new QWidget(central);
  bar->setObjectName(QStringLiteral("pnlFilter"));
  auto* barLayout = new QHBoxLayout(bar);
  barLayout->setContentsMargins(4, 2, 4, 2);
  imgProduct_ = new QToolButton(bar);
  imgProduct_->setObjectName(QStringLiteral("imgProduct"));
  imgProduct_->setAutoRaise(true);
  imgProduct_->setIcon(QIcon(QPixmap::fromImage(ProductPicture())));
  // The icon is fitted into 160x32 with its aspect ratio kept; for example, a 320x40 picture shows
  // at 160x20.
  imgProduct_->setIconSize(ProductPicture().size().scaled(QSize(160, 32), Qt::KeepAspectRatio));
  connect(imgProduct_, &QToolButton::clicked, this, &TMainForm::imgProductClick);
  barLayout->addWidget(imgProduct_);
  barLayout->addSpacing(12);
  auto* filterLabel = new QLabel(QStringLiteral("Filter"), bar);
  edtFilter_ = new QLineEdit(bar);
  edtFilter_->setObjectName(QStringLiteral("edtFilter"));
  filterLabel->setBuddy(edtFilter_);
  barLayout->addWidget(filterLabel);
  barLayout->addWidget(edtFilter_, 1);
  chkShowHidden_ = new QCheckBox(QStringLiteral("Show Hidden"), bar);
  chkShowHidden_->setObjectName(QStringLiteral("chkShowHidden"));
  // The click runs as a long operation, so it is ignored while another operation runs or the
  // window is closing.
  connect(chkShowHidden_, &QCheckBox::clicked, this,
          [this] { RunOperation([this] { chkShowHiddenClick(); }); });
  barLayout->addWidget(chkShowHidden_);
  sbUseLaunchedPaths_ = new QToolButton(bar);
  sbUseLaunchedPaths_->setObjectName(QStringLiteral("sbUseLaunchedPaths"));
  sbUseLaunchedPaths_->setCheckable(true);
  // The toggle starts on and hidden. UseLaunchedPaths still honours its checked state while
  // hidden.
  sbUseLaunchedPaths_->setChecked(true);
  sbUseLaunchedPaths_->setText(QStringLiteral("Use Launched Paths (ON)"));
  sbUseLaunchedPaths_->setVisible(false);
  connect(sbUseLaunchedPaths_, &QToolButton::clicked, this, &TMainForm::sbUseLaunchedPathsClick);
  barLayout->addWidget(sbUseLaunchedPaths_);
  layout->addWidget(bar);

  grd_ = new TNTierGrid(central);
  grd_->setObjectName(QStringLiteral("grd"));
  // Sorting by header starts off; UpdateInputs switches it on only while no operation runs.
  grd_->SetColumnSorting(false);
  grd_->SetDefaultRowHeight(kRowHeight);
  grd_->setAccessibleName(QStringLiteral("SFV files"));
  grd_->SetCopyField("Filename");
  grd_->SetGlyphTextField("Status");
  grd_->SetImages(ManagerGlyphs());
  grd_->SetImageGap(kGlyphGap);
  grd_->SetOnDrawCell(
      [this](TNTierGrid& grid, QPainter& canvas, int column, int row, const QRect& rect,
             TGridDrawState state) { grdDrawCell(grid, canvas, column, row, rect, state); });
  grd_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(grd_, &QWidget::customContextMenuRequested, this, &TMainForm::grdContextPopup);
  // A double click on a row above 0 fires the Visual Check action only when it is enabled, so it
  // follows the same rules as the toolbar button.
  connect(grd_, &TNTierGrid::OnDblClickData, this, [this](TNTierGrid*, int, int row) {
    if (row > 0 && actions_->actVisualCheckSFV->isEnabled()) actions_->actVisualCheckSFV->trigger();
  });
  connect(grd_, &TNTierGrid::AfterSelectCell, this, &TMainForm::grdCurrentChanged);
  // Lets eventFilter catch Space on the grid.
  grd_->installEventFilter(this);
  // The hint is given the grid and is not stored here.
  new TEmptyListHint(*grd_);
  layout->addWidget(grd_, 1);
  setCentralWidget(central);

  pnlRunState_ = new QLabel(statusBar());
  pnlRunState_->setObjectName(QStringLiteral("pnlRunState"));
  pnlRunState_->setFixedWidth(kRunStatePanelWidth);
  pnlSummary_ = new QLabel(statusBar());
  pnlSummary_->setObjectName(QStringLiteral("pnlSummary"));
  statusBar()->addWidget(pnlRunState_);
  statusBar()->addWidget(pnlSummary_, 1);
  // The progress display shares the window's pacer, so its updates follow the same frames as the
  // list.
  progress_ = new TProgressDisplay(*pacer_, statusBar());
  statusBar()->addPermanentWidget(progress_);
}

void TMainForm::DefineListColumns() {
  // The guard lets both FormCreate and the constructor call this; only the first call does the
  // work.
  if (columnsDefined_) return;
  columnsDefined_ = true;
  list_->DefineColumns();
  // The glyph column's width and stored width are fixed before the grid takes the dataset; a saved
  // layout never changes them.
  TNTierColumn& glyph = ds_->Columns(ds_->IndexOfColumn("Glyph"));
  glyph.Width = kGlyphColumnWidth;
  glyph.StoredWidth = kGlyphColumnWidth;
  grd_->SetDataset(ds_);
  grd_->ColumnsChanged();
  // The saved widths and sort come from the main-form element of the configuration, which is
  // created if it is missing. ApplyColumnLayout runs after ColumnsChanged so the grid already
  // knows the columns it matches by name.
  ApplyColumnLayout(*grd_, ReadColumnLayout(FindOrCreateChild(*config_, kMainFormElement)));
  grd_->InvalidateData();
  UpdateSummary();
}

QString TMainForm::FilterText() const {
  return edtFilter_->text();
}

void TMainForm::SetFilterText(const QString& text) {
  edtFilter_->setText(text);
}

bool TMainForm::ShowHiddenChecked() const {
  return chkShowHidden_->isChecked();
}

void TMainForm::SetShowHiddenChecked(bool checked) {
  chkShowHidden_->setChecked(checked);
}

bool TMainForm::UseLaunchedPaths() const {
  // Not isVisible(): the window may not be shown yet when a run starts.
  return !launchedPaths_.empty() && sbUseLaunchedPaths_->isChecked();
}

// Only the caption follows the checked state; searches read isChecked through UseLaunchedPaths.
void TMainForm::sbUseLaunchedPathsClick() {
  sbUseLaunchedPaths_->setText(sbUseLaunchedPaths_->isChecked()
                                   ? QStringLiteral("Use Launched Paths (ON)")
                                   : QStringLiteral("Use Launched Paths (OFF)"));
}

void TMainForm::SetRunStateText(const QString& text) {
  pnlRunState_->setText(text);
}

QString TMainForm::RunStateText() const {
  return pnlRunState_->text();
}

QString TMainForm::SummaryText() const {
  return pnlSummary_->text();
}

// The global SaveConfig is called with a leading ::, because unqualified it would call this member
// itself.
void TMainForm::SaveConfig() {
  ::SaveConfig(*config_, configPath_);
}

// --- Busy mode and default items --------------------------------------------

void TMainForm::EnableActions() {
  // Busy comes from the gate, Stoppable from the run controller, and HasRows from the dataset,
  // which counts hidden-filtered rows as the dataset holds them.
  TActionState state;
  state.Busy = gate_->Running();
  state.Stoppable = runs_->Stoppable();
  state.HasRows = ds_->RowCount() > 0;
  actions_->UpdateEnabled(state);
  // The pop-up submenus are not in the action set, so they copy the enabled state of their parent
  // actions.
  popMove_->setEnabled(actions_->actMove->isEnabled());
  popCopy_->setEnabled(actions_->actCopy->isEnabled());
}

void TMainForm::UpdateInputs() {
  const bool busy = gate_->Running();
  // Rows are found by key after every yield; still nothing may add, remove,
  // re-sort or re-filter them while a loop walks them.
  ds_->SetSelectionLocked(busy);
  // Header sorting is off while busy, alongside the selection lock, so clicks cannot re-sort the
  // rows under a running loop.
  grd_->SetColumnSorting(!busy);
  chkShowHidden_->setEnabled(!busy);
  edtFilter_->setEnabled(!busy);
  EnableActions();
}

// A second request while one operation runs, or any request during close, is dropped without a
// message. The TLongOperation holds the gate for as long as it lives, so the gate counts as
// running exactly for the command's lifetime.
void TMainForm::RunOperation(const std::function<void()>& command) {
  if (gate_->Running() || closing_) return;
  const TLongOperation operation(*gate_);
  GuardedCommand("", command);
}

bool TMainForm::Working() const {
  return gate_->Running();
}

bool TMainForm::AbortRequested() const {
  // A request to stop is read from the gate's cancel state.
  return gate_->Cancel().Cancelled();
}

void TMainForm::ApplyDefaultActionMenus() {
  actions_->ApplyDefaultItems(*config_);
}

bool TMainForm::EnsureTargetRows() {
  // With no rows to act on, the selection is left alone.
  if (grd_->ActionRowCount() == 0) return false;
  // The selection may be locked by the running operation, so it is changed only through
  // WithOwnSelection.
  WithOwnSelection([this] { grd_->EnsureSelection(); });
  return true;
}

void TMainForm::WithOwnSelection(const std::function<void()>& change) {
  // The running operation keeps the user's hands off the selection, not its own;
  // change never yields, so nothing else gets in while the lock is lifted.
  const bool locked = ds_->SelectionLocked();
  ds_->SetSelectionLocked(false);
  // The guard restores the earlier lock state even if change throws. For example, locked true
  // becomes false for the call and then true again.
  const auto relock = qScopeGuard([&] { ds_->SetSelectionLocked(locked); });
  change();
}

// --- Runs --------------------------------------------------------------------

void TMainForm::actStartExecute() {
  // RunModeFromNumber gives no mode for a number it does not know, and that leads to the question
  // below.
  const std::optional<TRunMode> mode = RunModeFromNumber(ReadOption(*config_, kDefaultStartAction));
  if (!mode) {
    // Whether or not the user opens Options, the method returns without starting a run; Start must
    // be pressed again.
    if (AskQuestion("There is no default \"Start\" action. Would you like to choose one now?") ==
        mrYes)
      actOptionsExecute();
    return;
  }
  runs_->Run(*mode);
}

void TMainForm::actStartSearchOnlyExecute() {
  runs_->Run(TRunMode::SearchOnly);
}

void TMainForm::actStartSearchAndCheckExecute() {
  runs_->Run(TRunMode::SearchAndCheckAll);
}

void TMainForm::actStartCheckWaitingExecute() {
  runs_->Run(TRunMode::CheckWaitingOnly);
}

void TMainForm::actStartCheckAllExecute() {
  runs_->Run(TRunMode::CheckAll);
}

void TMainForm::actStartCheckSelectedExecute() {
  runs_->Run(TRunMode::CheckSelectedOnly);
}

void TMainForm::actStopExecute() {
  runs_->Stop();
}

void TMainForm::actVisualCheckSFVExecute() {
  // Nothing happens with no rows to act on.
  if (grd_->ActionRowCount() == 0) return;
  // An open details tip is switched off, and ShowFileDetails runs with the flag cleared before the
  // check starts.
  if (showDetails_) {
    showDetails_ = false;
    ShowFileDetails();
  }
  grd_->EnsureSelection();
  runs_->VisualCheckSelected();
}

// --- Window menu -------------------------------------------------------------

void TMainForm::AddWindowMenuItem(const std::string& caption, QObject*) {
  // The window argument is unused. At trigger time the item raises the first visible top-level
  // window whose title equals its text. If none matches, nothing happens.
  QAction* item = mnuWindow_->addAction(QString::fromStdString(caption));
  connect(item, &QAction::triggered, this, [item] {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (window->isVisible() && window->windowTitle() == item->text()) {
        window->showNormal();
        window->raise();
        window->activateWindow();
        return;
      }
    }
  });
}

void TMainForm::RemoveWindowMenuItem(const std::string& caption) {
  const QString text = QString::fromStdString(caption);
  // Only the first item with that caption is removed. deleteLater leaves its destruction to the
  // event loop.
  for (QAction* item : mnuWindow_->actions()) {
    if (item->text() == text) {
      mnuWindow_->removeAction(item);
      item->deleteLater();
      return;
    }
  }
}

// --- Events -----------------------------------------------------------------

bool TMainForm::event(QEvent* event) {
  // These custom events are posted to the window itself and handled here, after the code that
  // posted them has returned.
  if (event->type() == WM_SHOWFILEDETAILS) {
    ShowFileDetails();
    return true;
  }
  if (event->type() == WM_RECHECKSFV) {
    // The path comes from SetRecheckPath, which must be called before this event is posted.
    runs_->RecheckSFV(recheckPath_);
    return true;
  }
  if (event->type() == WM_OPENHOMEPAGE) {
    actHomepageExecute();
    return true;
  }
  if (event->type() == WM_DEFERREDSTARTUP) {
    DeferredStartup();
    return true;
  }
  return QMainWindow::event(event);
}

void TMainForm::closeEvent(QCloseEvent* event) {
  CloseDetailsTip();
  FormCloseQuery();
  // The close is always accepted; FormCloseQuery runs its shut-down steps but cannot keep the
  // window open.
  event->accept();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  // Space toggles the details tip, and the key is consumed so the grid does not also act on it.
  if (watched == grd_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
    showDetails_ = !showDetails_;
    ShowFileDetails();
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

void TMainForm::grdCurrentChanged() {
  // Posting instead of calling defers the details update until the selection change has finished;
  // each change posts one event.
  QCoreApplication::postEvent(this, new QEvent(WM_SHOWFILEDETAILS));
}

void TMainForm::grdContextPopup(const QPoint& position) {
  // For a scroll area the request position is in viewport coordinates, so it is mapped from the
  // viewport to the screen.
  popup_->popup(grd_->viewport()->mapToGlobal(position));
}

bool TMainForm::StartDetached(const std::string& program,
                              const std::vector<std::string>& arguments) {
  // Goes through the replaceable starter rather than QProcess directly.
  return startDetached_(program, arguments);
}
