#pragma once

#include <QObject>

#include <utility>
#include <vector>

class QAction;
class QWidget;

namespace pugi {
class xml_document;
}

// How an action takes part in enabling.
enum class TActionKind {
  // Starts work or a dialog: off while an operation runs.
  Command,
  // As Command, and acts on rows: off while the list is empty as well.
  RowCommand,
  // Starts nothing in the window (a web page, the help, Exit): always on.
  Harmless,
  // "Stop": on only while a run or a set command can be stopped.
  Stop,
};

// What the enabling looks at.
struct TActionState {
  // A long operation holds the window.
  bool Busy = false;
  // That operation is a run or a set command, which "Stop" ends.
  bool Stoppable = false;
  bool HasRows = false;
};

// The manager's commands: toolbar, menus and pop-up share these actions, so
// their texts, icons and keys are set here once, and which of them are on is
// decided here from the window's state. The window builds its menus from them
// and connects them to its handlers.
class TManagerActions : public QObject {
  Q_OBJECT

 public:
  explicit TManagerActions(QObject* parent = nullptr);

  // Takes an action made elsewhere into the enabling, as a child of this.
  void Add(QAction* action, TActionKind kind);
  void UpdateEnabled(const TActionState& state);
  // Shows the default item of each drop-down, as the options name it, in bold.
  void ApplyDefaultItems(const pugi::xml_document& config);
  // Enter (Visual Check) and Delete belong to the list: with the focus in the
  // Filter box they stay the box's own keys.
  void AddListKeys(QWidget& list);

  QAction* actStart;
  QAction* actStartSearchOnly;
  QAction* actStartSearchAndCheck;
  QAction* actStartCheckWaiting;
  QAction* actStartCheckAll;
  QAction* actStartCheckSelected;
  QAction* actRecheckVerifiedBefore;
  QAction* actStop;
  QAction* actExportList;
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

 private:
  QAction* New(const char* name, const char* caption, TActionKind kind);
  void AssignKeys();

  std::vector<std::pair<QAction*, TActionKind>> kinds_;
};
