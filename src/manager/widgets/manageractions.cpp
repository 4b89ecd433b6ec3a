/*
 * Builds the manager's shared actions and records each one with its kind, so that one call can
 * later switch them all on or off from the window's state. The constructor creates every action
 * through one helper that also registers it, then sets icons and keys. Afterwards the window calls
 * the enabling update whenever its state changes, and the default-item bolding once the options
 * are read. Enter and Delete only start working once the list widget has been handed to the key
 * attachment, because their shortcuts are bound to that widget.
 */
#include "manager/widgets/manageractions.h"

#include "config/options.h"
#include "manager/widgets/managericons.h"

#include <QAction>
#include <QWidget>

namespace {

// Shows `item` of the group in bold and its siblings plain; none when item is null.
void MarkDefaultItem(std::initializer_list<QAction*> group, const QAction* item) {
  // font() returns a copy, so it is changed and set back. Every action in the group is rewritten,
  // so an item bolded by an earlier call turns plain again when the default moves; a null item
  // leaves the whole group plain.
  for (QAction* action : group) {
    QFont font = action->font();
    font.setBold(action == item);
    action->setFont(font);
  }
}

// The action a choice option names among `items`, or null. With needsEnabled only
// the first item is taken whatever its state.
QAction* OptionItem(const pugi::xml_document& config, const TChoiceOption& option,
                    std::initializer_list<QAction*> items, bool needsEnabled) {
  // The option is a zero-based index into items, and anything outside that range gives null. For
  // example, 3 with three items bolds nothing.
  const int number = ReadOption(config, option);
  if (number < 0 || number >= static_cast<int>(items.size())) return nullptr;
  QAction* item = *(items.begin() + number);
  // Item 0 is returned even when it is disabled. For example, with Zips (1) as the move default
  // and Move to Zips disabled, the result is null, so none of the three is bold.
  if (needsEnabled && number > 0 && !item->isEnabled()) return nullptr;
  return item;
}

// keys must not be empty, since the tooltip reads the first one; each caller here passes at least
// one. Visual Check's tip therefore names Return, not Enter.
void AssignKey(QAction& action, const QList<QKeySequence>& keys, Qt::ShortcutContext context) {
  action.setShortcuts(keys);
  action.setShortcutContext(context);
  action.setShortcutVisibleInContextMenu(true);
  action.setToolTip(QStringLiteral("%1 (%2)").arg(
      action.text(), keys.constFirst().toString(QKeySequence::NativeText)));
}

// For example, Busy with Stoppable false turns Stop, Command and RowCommand off and leaves
// Harmless on; with Busy false, Stop is off and RowCommand follows HasRows.
bool ActionEnabled(TActionKind kind, const TActionState& state) {
  switch (kind) {
    case TActionKind::Stop:
      return state.Busy && state.Stoppable;
    case TActionKind::Harmless:
      return true;
    case TActionKind::Command:
      return !state.Busy;
    case TActionKind::RowCommand:
      return !state.Busy && state.HasRows;
  }
  // Reached only for a value outside the listed kinds, which stays off.
  return false;
}

}  // namespace

TManagerActions::TManagerActions(QObject* parent) : QObject(parent) {
  using enum TActionKind;
  // Each New both creates and registers its action, so every action made here is covered by
  // UpdateEnabled; actions not given an icon below have none.
  actStart = New("actStart", "Start", Command);
  actStartSearchOnly = New("actStartSearchOnly", "Search Only", Command);
  actStartSearchAndCheck = New("actStartSearchAndCheck", "Search and Check All", Command);
  actStartCheckWaiting = New("actStartCheckWaiting", "Check Waiting Only", RowCommand);
  actStartCheckAll = New("actStartCheckAll", "Check All", RowCommand);
  actStartCheckSelected = New("actStartCheckSelected", "Check Selected Only", RowCommand);
  actRecheckVerifiedBefore =
      New("actRecheckVerifiedBefore", "Recheck Sets Verified Before...", RowCommand);
  actStop = New("actStop", "Stop", Stop);
  actExportList = New("actExportList", "Export List...", RowCommand);
  actVisualCheckSFV = New("actVisualCheckSFV", "Visual Check", RowCommand);
  actMove = New("actMove", "Move", RowCommand);
  actMoveToFolder = New("actMoveToFolder", "Move to Folder", RowCommand);
  actMoveToZips = New("actMoveToZips", "Move to Zips", RowCommand);
  actMoveToSubFolders = New("actMoveToSubFolders", "Move To Sub Folders", RowCommand);
  actCopy = New("actCopy", "Copy", RowCommand);
  actCopyToFolder = New("actCopyToFolder", "Copy to Folder", RowCommand);
  actCopyToZips = New("actCopyToZips", "Copy to Zips", RowCommand);
  actCopyToSubFolders = New("actCopyToSubFolders", "Copy to Sub Folders", RowCommand);
  actRename = New("actRename", "Rename", RowCommand);
  actDeleteSFVAndFiles = New("actDeleteSFVAndFiles", "Delete", RowCommand);
  actMarkSelected = New("actMarkSelected", "Mark Selected", RowCommand);
  actMarkSelectedAsSkip = New("actMarkSelectedAsSkip", "Skip", RowCommand);
  actMarkSelectedAsHide = New("actMarkSelectedAsHide", "Hide", RowCommand);
  actMarkSelectedAsNormal = New("actMarkSelectedAsNormal", "Normal", RowCommand);
  actMarkGoodSFVs = New("actMarkGoodSFVs", "Mark Good", RowCommand);
  actMarkGoodAsSkip = New("actMarkGoodAsSkip", "Skip", RowCommand);
  actMarkGoodAsHide = New("actMarkGoodAsHide", "Hide", RowCommand);
  actMarkGoodAsNormal = New("actMarkGoodAsNormal", "Normal", RowCommand);
  actRemoveDone = New("actRemoveDone", "Remove Completed Entries", RowCommand);
  actSendToNotepad = New("actSendToNotepad", "Send To Notepad", RowCommand);
  actExplore = New("actExplore", "Explore this path", RowCommand);
  actPaths = New("actPaths", "Paths", Command);
  actConfigureExtensions = New("actConfigureExtensions", "Configure Extensions", Command);
  actOptions = New("actOptions", "Options", Command);
  // Opening a web page or the help starts nothing in the window; everything else
  // would start work, or a dialog's own event loop, inside the running operation.
  actExit = New("actExit", "Exit", Harmless);
  actHelp = New("actHelp", "Checkwell Help", Harmless);
  // Its wait would run inside a frame of the running operation.
  actCheckForNewVersion = New("actCheckForNewVersion", "Check for New Version", Command);
  actHomepage = New("actHomepage", "Home Page", Harmless);
  actDownload = New("actDownload", "Download", Harmless);
  actHistory = New("actHistory", "Revision History", Harmless);
  actDonate = New("actDonate", "Donate", Harmless);
  actFeedback = New("actFeedback", "Feedback", Harmless);
  actAbout = New("actAbout", "About...", Command);

  actStart->setIcon(ManagerToolImage(TManagerTool::Start));
  actStop->setIcon(ManagerToolImage(TManagerTool::Stop));
  actVisualCheckSFV->setIcon(ManagerToolImage(TManagerTool::VisualCheck));
  actMove->setIcon(ManagerToolImage(TManagerTool::Move));
  actCopy->setIcon(ManagerToolImage(TManagerTool::Copy));
  actRename->setIcon(ManagerToolImage(TManagerTool::Rename));
  actDeleteSFVAndFiles->setIcon(ManagerToolImage(TManagerTool::Delete));
  actMarkSelected->setIcon(ManagerToolImage(TManagerTool::MarkSelected));
  actMarkGoodSFVs->setIcon(ManagerToolImage(TManagerTool::MarkGood));
  actSendToNotepad->setIcon(ManagerToolImage(TManagerTool::Notepad));
  actExplore->setIcon(ManagerToolImage(TManagerTool::Explore));
  AssignKeys();
}

// Parented to this object, so the actions are deleted with it; the object name is the one passed
// in.
QAction* TManagerActions::New(const char* name, const char* caption, TActionKind kind) {
  auto* action = new QAction(QString::fromLatin1(caption), this);
  action->setObjectName(QString::fromLatin1(name));
  kinds_.emplace_back(action, kind);
  return action;
}

// Reparenting hands ownership to this object. The action is not checked for an earlier entry, so
// adding it twice puts it in the list twice, which only sets the same state twice.
void TManagerActions::Add(QAction* action, TActionKind kind) {
  action->setParent(this);
  kinds_.emplace_back(action, kind);
}

void TManagerActions::UpdateEnabled(const TActionState& state) {
  // Actions made or added outside New and Add are never touched here.
  for (const auto& [action, kind] : kinds_) action->setEnabled(ActionEnabled(kind, state));
}

void TManagerActions::ApplyDefaultItems(const pugi::xml_document& config) {
  const auto apply = [&config](const TChoiceOption& option, std::initializer_list<QAction*> items,
                               bool needsEnabled) {
    MarkDefaultItem(items, OptionItem(config, option, items, needsEnabled));
  };
  // Only the move and copy groups require the default to be enabled; the start and marking groups
  // bold their configured item even when it is disabled.
  apply(kDefaultMoveAction, {actMoveToFolder, actMoveToZips, actMoveToSubFolders}, true);
  apply(kDefaultCopyAction, {actCopyToFolder, actCopyToZips, actCopyToSubFolders}, true);
  apply(kDefaultStartAction,
        {actStartSearchOnly, actStartSearchAndCheck, actStartCheckWaiting, actStartCheckAll,
         actStartCheckSelected},
        false);
  apply(kDefaultMarkSelectedAction,
        {actMarkSelectedAsSkip, actMarkSelectedAsHide, actMarkSelectedAsNormal}, false);
  apply(kDefaultMarkGoodSFVsAction, {actMarkGoodAsSkip, actMarkGoodAsHide, actMarkGoodAsNormal},
        false);
}

void TManagerActions::AssignKeys() {
  // Enter and Delete count only while the list (or a menu or tool of theirs) has
  // the focus, so the Filter box keeps its own keys. Menus show the keys, tool
  // buttons name them in their tips.
  AssignKey(*actVisualCheckSFV, {Qt::Key_Return, Qt::Key_Enter}, Qt::WidgetWithChildrenShortcut);
  AssignKey(*actDeleteSFVAndFiles, {Qt::Key_Delete}, Qt::WidgetWithChildrenShortcut);
  // F5 works anywhere in the window, the Filter box included.
  AssignKey(*actStart, {Qt::Key_F5}, Qt::WindowShortcut);
}

void TManagerActions::AddListKeys(QWidget& list) {
  // A WidgetWithChildrenShortcut only fires when its action belongs to a widget, so without this
  // call Enter and Delete do nothing.
  list.addAction(actVisualCheckSFV);
  list.addAction(actDeleteSFVAndFiles);
}
