/*
 * Implements the check window, a main window that lists one SFV's files in a grid with a status
 * glyph on each row. It verifies the SFV once its posted start event arrives and offers launch,
 * editor, copy, manager and repair actions. The window is both the rows' display
 * (TCheckRowsDisplay) and the repairs' host (TSFVRepairHost), so TCheckRows and TSFVRepair call
 * back into it. Commands and verifications run under an operation gate, which disables the actions
 * while they run. A close during an operation only sets a flag and cancels, and FinishClose waits
 * until the gate reports that the operation has ended. Window placement is stored in a
 * configuration document that belongs either to the owner or to the stand-alone window, which
 * loads it itself.
 */
#include "checkwindow/widgets/checksfvwindow.h"

#include "checkwindow/widgets/checkicons.h"
#include "checkwindow/widgets/createfromfiles.h"
#include "checkwindow/widgets/jpegimage.h"
#include "checkwindow/widgets/screenarea.h"
#include "checkwindow/widgets/sfvdrop.h"
#include "checkwindow/widgets/summarystrip.h"
#include "checkwindow/widgets/texteditor.h"
#include "config/config.h"
#include "config/udfxml.h"
#include "dataset/ntierdataset.h"
#include "dataset/widgets/ntiergrid.h"
#include "sfv/sfvfiles.h"
#include "support/files.h"
#include "support/guard.h"
#include "support/longoperation.h"
#include "support/messages.h"
#include "support/pacer.h"
#include "support/paths.h"
#include "support/productinfo.h"
#include "support/widgets/readablecolour.h"
#include "support/widgets/shell.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <memory>
#include <new>
#include <span>

namespace {

constexpr int kRowHeight = 17;

// Decodes bytes from the SFV and the file system with the platform's file-name encoding rather
// than as UTF-8.
QString FromBytes(const std::string& bytes) {
  return QFile::decodeName(QByteArray::fromStdString(bytes));
}

int ScreenHeight() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Falls back to a fixed height when there is no primary screen.
  return screen != nullptr ? screen->geometry().height() : 768;
}

// Sets the hint as both the status tip and the tool tip. The context menu later uses the status
// tip as each item's caption.
QAction* NewAction(QObject* parent, const char* name, const char* caption, const char* hint) {
  auto* action = new QAction(QString::fromLatin1(caption), parent);
  action->setObjectName(QString::fromLatin1(name));
  action->setStatusTip(QString::fromLatin1(hint));
  action->setToolTip(QString::fromLatin1(hint));
  return action;
}

}  // namespace

TfrmCheckSFV::TfrmCheckSFV(TCheckWindowOwner* owner, QWidget* parent)
    : QMainWindow(parent), owner_(owner) {
  setObjectName(QStringLiteral("frmCheckSFV"));
  setWindowIcon(ApplicationIcon());
  // Kept in a member, so every launch of a new process (drops, the manager, the editor) goes
  // through one function object that can be replaced.
  startDetached_ = [](const QString& program, const QStringList& arguments) {
    return QProcess::startDetached(program, arguments);
  };
  // ShowFrame runs only when the pacer says a frame is due, so grid refreshes during a run are
  // batched.
  pacer_ = new TFramePacer(this);
  connect(pacer_, &TFramePacer::FrameDue, this, &TfrmCheckSFV::ShowFrame);
  gate_ = new TOperationGate(this);
  // However an operation leaves: the screen shows the final state, the actions
  // come back, and a window that was closed meanwhile is put away once nothing of
  // the operation is on the stack any more.
  connect(gate_, &TOperationGate::RunningChanged, this, [this](bool running) {
    if (running) {
      SetActionsEnabled(false);
      return;
    }
    pacer_->Flush();
    SetActionsEnabled(true);
    // Order matters here. The final frame is flushed before FinishClose, whose SaveWindowPlacement
    // releases the rows.
    if (closing_) FinishClose();
  });

  CreateActions();
  CreateToolBar();
  menuBar()
      ->addMenu(QStringLiteral("File"))
      ->addAction((new TCreateFromFilesCommand(*this))->Action());

  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  strip_ = new TSummaryStrip(ProductPicture(), central);
  connect(strip_, &TSummaryStrip::PictureClicked, this, &TfrmCheckSFV::imgProductClick);
  layout->addWidget(strip_);

  rows_ = new TNTierDataset("ds", this);
  // The static_cast picks the display interface of this window. Both the rows and the repairs hold
  // references into the window, so they must exist before any posted event arrives.
  checkRows_ = std::make_unique<TCheckRows>(*rows_, static_cast<TCheckRowsDisplay&>(*this));
  repair_ = std::make_unique<TSFVRepair>(*checkRows_, *this);
  grid_ = new TNTierGrid(central);
  grid_->setObjectName(QStringLiteral("grd"));
  // Sorting stays off, so grid order matches dataset order, which is the order the repairs address
  // by row index.
  grid_->SetColumnSorting(false);
  grid_->SetDefaultRowHeight(kRowHeight);
  grid_->setAccessibleName(QStringLiteral("Files"));
  grid_->SetCopyField("Filename");
  grid_->SetGlyphTextField("Status");
  // The list is in glyph-index order, so a StatusGlyphIndex value picks the matching picture when
  // grdDrawCell paints.
  grid_->SetImages({StatusGlyph(sgOK), StatusGlyph(sgFailed), StatusGlyph(sgIgnored),
                    StatusGlyph(sgRunning), StatusGlyph(sgWaiting)});
  grid_->SetOnDrawCell(
      [this](TNTierGrid& grid, QPainter& canvas, int column, int row, const QRect& rect,
             TGridDrawState state) { grdDrawCell(grid, canvas, column, row, rect, state); });
  grid_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(grid_, &QWidget::customContextMenuRequested, this, &TfrmCheckSFV::grdContextPopup);
  connect(grid_, &TNTierGrid::OnDblClickData, this, [this](TNTierGrid*, int, int row) {
    // Grid row 0 is the header. Only data rows launch, and only while actLaunch is enabled, so a
    // double-click during an operation does nothing.
    if (row > 0 && actLaunch->isEnabled()) actLaunch->trigger();
  });
  layout->addWidget(grid_, 1);
  setCentralWidget(central);
  // Called for its effect: QMainWindow creates its status bar on first access.
  statusBar();

  DefineColumns();

  // Window keys come before the grid's own.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, &QWidget::close);
  auto* closeChild = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4), this);
  connect(closeChild, &QShortcut::activated, this, [this] {
    // Ctrl+F4 closes only a window the manager opened. A stand-alone window ignores it.
    if (OpenedByManager()) close();
  });

  setWindowTitle(BaseCaption());
  setAcceptDrops(true);
  // The repairs wait for an SFV to repair.
  SetActionsEnabled(true);
  // Posted rather than called, so StartCheck runs from the event loop once the constructor and the
  // caller's own setup have finished. launchFile_ is read only at that point.
  QCoreApplication::postEvent(this, new QEvent(WM_STARTCHECK));

  if (owner_ != nullptr) {
    // Borrows the owner's configuration. ownConfig_ stays empty, and the placement is saved
    // through the owner.
    config_ = &owner_->Config();
    PlaceWindow(
        ReadCheckWindowBounds(FindOrCreateChild(*config_, kCheckWindowElement), ScreenHeight()));
  }
}

TfrmCheckSFV::~TfrmCheckSFV() {
  // The grid must not outlive its dataset's signals in a half-destroyed window.
  grid_->SetDataset(nullptr);
}

void TfrmCheckSFV::CreateActions() {
  actLaunch = NewAction(this, "actLaunch", "Shortcut", "Open selected file(s)");
  actRemove = NewAction(this, "actRemove", "Remove", "Remove selected file(s) from SFV");
  actRename = NewAction(this, "actRename", "Rename", "Rename selected file(s)");
  actRefreshCRC =
      NewAction(this, "actRefreshCRC", "Refresh CRC", "Recalulate CRC for selected file(s)");
  actTidySFV = NewAction(this, "actTidySFV", "Tidy SFV", "Tidy and rewrite the SFV file");
  actManager = NewAction(this, "actManager", "Manager", "Launch full Checkwell");
  actSendToNotepad = NewAction(this, "actSendToNotepad", "Send To Notepad", "Send To Notepad");
  actCopyFilename =
      NewAction(this, "actCopyFilename", "Copy Filename", "Copy Filename to Clipboard");

  actLaunch->setIcon(ToolImage(TToolImage::Launch));
  actRemove->setIcon(ToolImage(TToolImage::Remove));
  actRename->setIcon(ToolImage(TToolImage::Rename));
  actRefreshCRC->setIcon(ToolImage(TToolImage::RefreshCRC));
  actTidySFV->setIcon(ToolImage(TToolImage::TidySFV));
  actManager->setIcon(ToolImage(TToolImage::Manager));
  actSendToNotepad->setIcon(ToolImage(TToolImage::Notepad));
  actCopyFilename->setIcon(ToolImage(TToolImage::Copy));
  // Stays hidden until StartCheck finds an existing SFV to check.
  actManager->setVisible(false);
  actRemove->setShortcut(QKeySequence::Delete);
  actRename->setShortcut(QKeySequence(Qt::Key_F2));

  // Every action goes through RunCommand. It is dropped while another operation runs or the window
  // is closing, and its errors are caught by GuardedCommand.
  connect(actLaunch, &QAction::triggered, this,
          [this] { RunCommand([this] { actLaunchExecute(); }); });
  connect(actSendToNotepad, &QAction::triggered, this,
          [this] { RunCommand([this] { actSendToNotepadExecute(); }); });
  connect(actCopyFilename, &QAction::triggered, this,
          [this] { RunCommand([this] { actCopyFilenameExecute(); }); });
  connect(actManager, &QAction::triggered, this,
          [this] { RunCommand([this] { actManagerExecute(); }); });
  connect(actRemove, &QAction::triggered, this,
          [this] { RunCommand([this] { repair_->actRemoveExecute(); }); });
  connect(actRename, &QAction::triggered, this,
          [this] { RunCommand([this] { repair_->actRenameExecute(); }); });
  connect(actRefreshCRC, &QAction::triggered, this,
          [this] { RunCommand([this] { repair_->actRefreshCRCExecute(); }); });
  connect(actTidySFV, &QAction::triggered, this,
          [this] { RunCommand([this] { repair_->actTidySFVExecute(); }); });
}

void TfrmCheckSFV::CreateToolBar() {
  auto* toolBar = addToolBar(QStringLiteral("Tools"));
  toolBar->setObjectName(QStringLiteral("tbrTools"));
  toolBar->setMovable(false);
  toolBar->setIconSize(QSize(24, 24));
  toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  toolBar->addAction(actLaunch);
  toolBar->addSeparator();
  toolBar->addAction(actRemove);
  toolBar->addAction(actRename);
  toolBar->addAction(actRefreshCRC);
  toolBar->addAction(actManager);
  // Tab reaches the tool bar as it reaches the list.
  for (QAction* action : toolBar->actions()) {
    if (QWidget* button = toolBar->widgetForAction(action)) button->setFocusPolicy(Qt::TabFocus);
  }
}

void TfrmCheckSFV::DefineColumns() {
  checkRows_->DefineColumns();
  grid_->SetDataset(rows_);
  grid_->ColumnsChanged();
  grid_->InvalidateData();
}

QString TfrmCheckSFV::BaseCaption() const {
  return OpenedByManager() ? QStringLiteral("Visual Check - ")
                           : QStringLiteral("Checkwell Visual Check - ");
}

QString TfrmCheckSFV::SummaryText() const {
  return strip_->SummaryText();
}

TWindowBounds TfrmCheckSFV::CurrentBounds() const {
  // The initialiser order is top, left, height, width.
  return TWindowBounds{pos().y(), pos().x(), height(), width()};
}

void TfrmCheckSFV::PlaceWindow(const TWindowBounds& bounds) {
  const TWindowBounds fitted = FitWindowBounds(bounds, AvailableScreenArea(bounds));
  move(fitted.Left, fitted.Top);
  resize(fitted.Width, fitted.Height);
}

bool TfrmCheckSFV::InitStandAlone(const std::string& configPath) {
  std::unique_ptr<pugi::xml_document> document;
  try {
    // A creation that throws and one that returns null both end in the same warning and refusal.
    document = CreateXMLDocument();
  } catch (const std::exception&) {
    document.reset();
  }
  if (document == nullptr) {
    ShowWarning("You need to install the Microsoft XML Parser V3 or above to use this product.");
    return false;
  }
  try {
    const pugi::xml_node element = LoadCheckWindowConfig(*document, configPath);
    PlaceWindow(ReadCheckWindowBounds(element, ScreenHeight()));
  } catch (const std::exception& error) {
    // A configuration that fails to load or to place the window stops the stand-alone start, and
    // the loaded document is dropped.
    ShowException(ConfigLoadErrorText(configPath), 0, error);
    return false;
  }
  // The document is kept only after loading succeeded. config_ then points into the window's own
  // copy.
  ownConfig_ = std::move(document);
  config_ = ownConfig_.get();
  configPath_ = configPath;
  return true;
}

bool TfrmCheckSFV::event(QEvent* event) {
  if (event->type() == WM_STARTCHECK) {
    StartCheck();
    return true;
  }
  // The status bar stays blank; the hints are read from the actions by the context menu.
  if (event->type() == QEvent::StatusTip) return true;
  return QMainWindow::event(event);
}

void TfrmCheckSFV::StartCheck() {
  // Ignores the posted start if the window is already closing or has no file to check. A missing
  // SFV is shown only in the strip, with no warning box.
  if (closing_ || launchFile_.empty()) return;
  const std::string sfvFile = AbsoluteFilePath(launchFile_);
  if (!FileExists(sfvFile)) {
    strip_->ShowProblem(FromBytes("The SFV file " + sfvFile + " does not exist."));
    return;
  }
  actManager->setVisible(true);
  CheckSFVFile(sfvFile);
}

void TfrmCheckSFV::VerifySFVAgain() {
  // Empties the old rows before the re-read, so the fresh verification does not add to them.
  checkRows_->RemoveAllRows();
  CheckSFVFile(checkRows_->SFVPath());
}

void TfrmCheckSFV::CheckSFVFile(const std::string& sfvFile) {
  GuardedCommand("", [&] {
    // Taken before the read: a change in between then counts as a change, never
    // the other way round.
    const TFileIdentity identity = FileIdentityOf(sfvFile);
    std::string text, problem;
    // The command-line verifier's limits, so both take the same lists.
    if (!LoadSFVText(sfvFile, text, problem)) {
      const std::string message = "The SFV file " + sfvFile + " " + problem + ".";
      // Keeps the repair actions off, because nothing was read that could be rewritten.
      sfvShown_ = false;
      strip_->ShowProblem(FromBytes(message));
      ShowWarning(message);
      return;
    }
    // The identity is stored only after a successful read. The repairs compare against it before
    // rewriting the SFV.
    checkRows_->SetSFVIdentity(identity);
    // A window without a loaded configuration verifies without extension rules.
    pugi::xml_document empty;
    empty.append_child("config");
    const pugi::xml_document& config = config_ != nullptr ? *config_ : empty;
    std::string fileDetails;
    bool mine = false;
    try {
      RunVerification([&](const TVerifyOptions& options) {
        // The text is moved into the verifier and not used again here.
        return VerifySFV(std::move(text), ExtractFilePath(sfvFile), ExtractFileName(sfvFile),
                         config, fileDetails, mine, OwnRunOptions(options));
      });
    } catch (const std::bad_alloc&) {
      // Without rows no repair can write back a list that was only read in part.
      checkRows_->RemoveAllRows();
      ShowWarning("The SFV file " + sfvFile + " " + kNoMemoryProblem + ".");
    }
  });
}

// --- Long operations ---------------------------------------------------------

bool TfrmCheckSFV::Busy() const {
  return gate_->Running();
}

bool TfrmCheckSFV::QueryAbort() const {
  // Both conditions are set by closeEvent. The cancel token alone can also be set by whatever else
  // cancels the gate.
  return closing_ || gate_->Cancel().Cancelled();
}

TVerifyOptions TfrmCheckSFV::ViewOptions() {
  TVerifyOptions options;
  options.View = &VerificationView();
  // Every verification the window runs uses this window as its view and yields through the pacer,
  // so events and frames keep arriving during long runs.
  options.OnQueryAbort = [this] { return QueryAbort(); };
  options.Yield = [this] { pacer_->Yield(); };
  return options;
}

TVerifyOptions TfrmCheckSFV::OwnRunOptions(const TVerifyOptions& options) {
  TVerifyOptions own = options;
  // The window's own runs have no use for the text besides its working copy.
  own.ViewTakesFileDetails = true;
  return own;
}

TVerifyResult TfrmCheckSFV::RunVerification(const TVerification& verify) {
  const TLongOperation operation(*gate_);
  // Counted down before the operation ends, whatever the verification throws.
  const std::unique_ptr<int, void (*)(int*)> verifying(&++verifying_, [](int* n) { --*n; });
  return verify(ViewOptions());
}

void TfrmCheckSFV::RunCommand(const std::function<void()>& command) {
  // A command that arrives while another runs, or after close, is dropped rather than queued.
  if (gate_->Running() || closing_) return;
  const TLongOperation operation(*gate_);
  GuardedCommand("", command);
}

void TfrmCheckSFV::SetActionsEnabled(bool enabled) {
  // These four actions need only the window. The four repairs below also need an SFV that has been
  // shown.
  for (QAction* action : {actLaunch, actManager, actSendToNotepad, actCopyFilename}) {
    action->setEnabled(enabled);
  }
  for (QAction* action : {actRemove, actRename, actRefreshCRC, actTidySFV}) {
    action->setEnabled(enabled && sfvShown_);
  }
}

void TfrmCheckSFV::ShowFrame() {
  const TCheckRowsFrame frame = checkRows_->TakeFrame();
  // A negative Current means the frame has no row to move to.
  if (frame.Current >= 0) grid_->SetCurrentDataRow(frame.Current);
  if (frame.Changed) grid_->InvalidateData();
}

// --- What the rows show ------------------------------------------------------

void TfrmCheckSFV::ShowView() {
  if (!isVisible()) show();
}

void TfrmCheckSFV::SFVAttached(const std::string& sfvPath) {
  sfvShown_ = true;
  // During a run the actions stay off. RunningChanged(false) re-enables them when the run ends,
  // now including the repairs.
  if (!gate_->Running()) SetActionsEnabled(true);
  const QString caption = BaseCaption() + FromBytes(sfvPath);
  // Replaces the window-menu entry rather than adding a second one when an SFV is attached again,
  // as after VerifySFVAgain.
  if (owner_ != nullptr && !menuCaption_.empty()) owner_->RemoveWindowMenuItem(menuCaption_);
  setWindowTitle(caption);
  if (owner_ != nullptr) {
    menuCaption_ = caption.toStdString();
    owner_->AddWindowMenuItem(menuCaption_, this);
  }
}

void TfrmCheckSFV::ShowSummary() {
  strip_->ShowCounts(CountStatuses(checkRows_->Statuses()));
  grid_->InvalidateData();
  // Makes the last data row current, so the end of the list is in view after a check.
  if (rows_->RowCount() > 0) grid_->SetCurrentDataRow(rows_->RowCount() - 1);
}

// --- The repairs' host -------------------------------------------------------

int TfrmCheckSFV::ActionRowCount() const {
  return grid_->ActionRowCount();
}

void TfrmCheckSFV::EnsureSelection() {
  grid_->EnsureSelection();
}

void TfrmCheckSFV::SaveWindowPlacement() {
  // std::exchange clears config_ first, so the placement is written at most once per window.
  if (pugi::xml_document* config = std::exchange(config_, nullptr); config != nullptr) {
    // Released whatever the save does: the configuration is not used again.
    const std::unique_ptr<pugi::xml_document> owned = std::move(ownConfig_);
    if (owner_ != nullptr) {
      WriteWindowBounds(FindOrCreateChild(*config, kCheckWindowElement), CurrentBounds());
      owner_->SaveConfig();
    } else {
      // The placement is all this window changes, and the file may have been
      // rewritten since it was read (an unattended check recording its marks):
      // only the placement goes into what the file holds now.
      pugi::xml_document current;
      LoadConfig(current, configPath_);
      WriteWindowBounds(FindOrCreateChild(current, kCheckWindowElement), CurrentBounds());
      SaveConfig(current, configPath_);
    }
  }
  // Runs whether or not a configuration was present. The grid is refreshed so that it no longer
  // shows the released rows.
  checkRows_->Release();
  grid_->ColumnsChanged();
  grid_->InvalidateData();
}

void TfrmCheckSFV::HandBackToManager(const std::string& sfvPath) {
  if (owner_ == nullptr) return;
  // Held in a local, so the post below does not depend on members after close() has begun putting
  // the window away.
  TCheckWindowOwner* owner = owner_;
  owner->SetRecheckPath(sfvPath);
  close();
  // Posted, so the owner's recheck runs after this window's close has been handled.
  QCoreApplication::postEvent(owner->EventReceiver(), new QEvent(WM_RECHECKSFV));
}

bool TfrmCheckSFV::YieldAndQueryClosing() {
  pacer_->Yield();
  return QueryAbort();
}

void TfrmCheckSFV::VerifyAsView(const std::string& fileDetailsXML) {
  std::string text = fileDetailsXML;
  RunVerification([&](const TVerifyOptions& options) {
    return VerifyFileDetails(text, checkRows_->SFVPath(), OwnRunOptions(options));
  });
}

// --- Closing -----------------------------------------------------------------

void TfrmCheckSFV::dragEnterEvent(QDragEnterEvent* event) {
  // Accepts the drag only when at least one SFV is in the data, so other drops show as refused.
  if (!closing_ && !DroppedSFVFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TfrmCheckSFV::dropEvent(QDropEvent* event) {
  const QStringList files = DroppedSFVFiles(event->mimeData());
  if (closing_ || files.isEmpty()) return;
  event->acceptProposedAction();
  // The program itself opens each one, as the desktop does: every window keeps
  // its own rows and its own repairs.
  const QString program = QCoreApplication::applicationFilePath();
  for (const QString& file : files) {
    // Each dropped SFV starts a separate process of this program with the file as its only
    // argument.
    if (!startDetached_(program, {file})) {
      ShowWarning("Unable to start " + QFile::encodeName(program).toStdString() + ".");
      // Stops at the first process that fails to start. The remaining files are not opened.
      return;
    }
  }
}

void TfrmCheckSFV::closeEvent(QCloseEvent* event) {
  // Always accepted, so the window goes away at once. The cleanup waits for any running operation.
  event->accept();
  // Repeated closes (Escape, Ctrl+F4, HandBackToManager, the manager action) do nothing after the
  // first one.
  if (closing_) return;
  closing_ = true;
  // A running operation sees the flag at its next abort point and returns; the
  // window is put away when it has, so the rows are never emptied under it.
  gate_->Cancel().Cancel();
  // An idle window finishes now. Otherwise RunningChanged(false) calls FinishClose when the
  // operation returns.
  if (!gate_->Running()) FinishClose();
}

void TfrmCheckSFV::FinishClose() {
  // Both closeEvent and RunningChanged can reach this function. The flag makes the second call a
  // no-op.
  if (closeFinished_) return;
  closeFinished_ = true;
  // An error while saving is reported by GuardedCommand and does not stop the menu entry removal
  // or deletion below.
  GuardedCommand("", [this] { SaveWindowPlacement(); });
  if (owner_ != nullptr && !menuCaption_.empty()) owner_->RemoveWindowMenuItem(menuCaption_);
  // Only a window with an owner deletes itself. A stand-alone window is left to the code that
  // created it.
  if (owner_ != nullptr) deleteLater();
}

// --- Commands ----------------------------------------------------------------

std::vector<int> TfrmCheckSFV::HighlightedRows() {
  // Returns nothing when there is neither a selection nor a current row. Otherwise the current row
  // becomes the selection when none exists, and rows come back in selection order.
  if (grid_->ActionRowCount() == 0) return {};
  grid_->EnsureSelection();
  return checkRows_->SelectedRows();
}

void TfrmCheckSFV::actLaunchExecute() {
  for (const int row : HighlightedRows()) {
    const std::string file = checkRows_->RowFile(row);
    // Skips missing files silently, unlike Send To Notepad, which warns for each one.
    if (FileExists(file)) ShellOpenDefault(file);
  }
}

void TfrmCheckSFV::actSendToNotepadExecute() {
  for (const int row : HighlightedRows()) {
    const std::string file = checkRows_->RowFile(row);
    if (!FileExists(file)) {
      ShowWarning("File not found : " + file + ".");
      continue;
    }
    const std::optional<TEditorCommand> editor = TextEditorCommand(FromBytes(file));
    // Falls back to the default program for the file when no editor command is known or the editor
    // fails to start.
    if (!editor || !startDetached_(editor->Program, editor->Arguments)) ShellOpenDefault(file);
  }
}

void TfrmCheckSFV::actCopyFilenameExecute() {
  if (rows_->RowCount() == 0) return;
  // Uses only the current row, not the selection, so exactly one name reaches the clipboard.
  const int row = grid_->CurrentDataRow();
  if (!checkRows_->ValidRow(row)) return;
  QGuiApplication::clipboard()->setText(FromBytes(checkRows_->RowFilename(row)));
}

void TfrmCheckSFV::actManagerExecute() {
  const QString program = QCoreApplication::applicationFilePath();
  // Closing would leave the user with no window at all if the manager never came up.
  if (!startDetached_(program, {})) {
    ShowWarning("Unable to start " + QFile::encodeName(program).toStdString() + ".");
    return;
  }
  close();
}

void TfrmCheckSFV::imgProductClick() {
  // Opens the page only when a product site is configured. Otherwise the click does nothing.
  if (HasProductSite()) ShellOpenDefault(ProductPageURL("/shareware/donate.asp?appid=checkwell"));
}

// --- Drawing -----------------------------------------------------------------

void TfrmCheckSFV::grdDrawCell(TNTierGrid& grid, QPainter& canvas, int column, int row,
                               const QRect& rect, TGridDrawState state) {
  // Header cells, row 0 and rows past the data are painted normally. Grid row n shows data row
  // n-1.
  if (state.Fixed || row <= 0 || !checkRows_->ValidRow(row - 1)) {
    grid.PaintCell(canvas, column, row, rect, state);
    return;
  }
  const TFileStatus status = checkRows_->GetStatus(row - 1);
  QPen pen = canvas.pen();
  // The status colour is passed through ReadableOn against the cell's brush, so it stays legible
  // on a selected row's highlight.
  pen.setColor(ReadableOn(StatusTextColor(status, pen.color()), canvas.brush().color()));
  canvas.setPen(pen);
  const int glyph = StatusGlyphIndex(status);
  // Only the column named Glyph draws a picture, and only for a status that has one. Other cells
  // get only the coloured text.
  if (grid.Columns(column).Name == "Glyph" && glyph >= 0) {
    const TCellImage image{0, glyph};
    grid.PaintCell(canvas, column, row, rect, state, std::span<const TCellImage>(&image, 1));
    return;
  }
  grid.PaintCell(canvas, column, row, rect, state);
}

QMenu* TfrmCheckSFV::CreateContextMenu(QWidget* parent) const {
  // The menu reads like a list of what will happen: each item is captioned with
  // its action's hint, looked up afresh every time the menu opens.
  auto* menu = new QMenu(parent);
  // Each item copies its action's icon, enabled state and visibility when the menu is built.
  // Triggering the item triggers the action, so the command still goes through RunCommand.
  const auto addItem = [menu](QAction* action) {
    QAction* item = menu->addAction(action->icon(), action->statusTip());
    item->setObjectName(action->objectName() + QStringLiteral("Item"));
    item->setEnabled(action->isEnabled());
    item->setVisible(action->isVisible());
    QObject::connect(item, &QAction::triggered, action, &QAction::trigger);
  };
  addItem(actLaunch);
  addItem(actSendToNotepad);
  menu->addSeparator();
  addItem(actRemove);
  addItem(actRename);
  addItem(actRefreshCRC);
  addItem(actTidySFV);
  addItem(actCopyFilename);
  menu->addSeparator();
  addItem(actManager);
  return menu;
}

void TfrmCheckSFV::grdContextPopup(const QPoint& position) {
  // The menu has no parent and the unique_ptr owns it. exec blocks until the menu closes, and the
  // menu is then deleted.
  const std::unique_ptr<QMenu> menu(CreateContextMenu(nullptr));
  menu->exec(grid_->viewport()->mapToGlobal(position));
}
