#pragma once

#include "config/widgets/dialogrunner.h"
#include "sfv/sfvcreate.h"

#include <string>
#include <vector>

class QAction;
class TMainForm;

// File > "Create SFV...": a folder chooser, then how to list it, then the lists
// are written as the window's long operation, with progress and Stop. Each list
// written becomes a row already "Verified OK": its files were just hashed.
class TCreateSFVCommand {
 public:
  // runDialog is read when the command runs, so tests may set it later.
  TCreateSFVCommand(TMainForm& form, const TDialogRunner& runDialog);

  void Execute();

 private:
  // False when the user cancelled.
  bool Ask(std::vector<TSFVPlan>& plans, bool& replace, TPlanNotes& notes) const;
  void CreateAll(const std::vector<TSFVPlan>& plans, bool replace, TPlanNotes& notes);
  // The row of the list: the one already showing it, or a new one (added true).
  int RowFor(const TSFVPlan& plan, bool& added) const;

  TMainForm& form_;
  const TDialogRunner& runDialog_;
  bool stopped_ = false;
};

// The menu item named "actCreateSFV", a child of the form until its actions take it.
QAction* NewCreateSFVAction(TMainForm& form, const TDialogRunner& runDialog);
