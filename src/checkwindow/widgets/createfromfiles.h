#pragma once

#include "config/widgets/dialogrunner.h"

#include <QDialog>
#include <QObject>

#include <string>
#include <vector>

class QAction;
class QLineEdit;
class QListWidget;
class TfrmCheckSFV;

// The files of one folder to choose from for a new list, all chosen at first,
// and the list's name.
class TfrmChooseFiles : public QDialog {
  Q_OBJECT

 public:
  TfrmChooseFiles(const std::string& folder, const std::vector<std::string>& files,
                  const std::string& sfvName, QWidget* parent = nullptr);

  // Full paths, in the order shown.
  std::vector<std::string> ChosenFiles() const;
  std::string SFVName() const;

 private:
  std::string folder_;
  QListWidget* lstFiles_;
  QLineEdit* edtName_;
};

// File > "Create SFV from Files...": a folder, the files of it to list, then the
// list is written as the window's long operation.
class TCreateFromFilesCommand : public QObject {
  Q_OBJECT

 public:
  explicit TCreateFromFilesCommand(TfrmCheckSFV& window);

  QAction* Action() const { return action_; }
  // Tests drive the dialog instead of its modal loop.
  void SetDialogRunner(TDialogRunner runner) { runDialog_ = std::move(runner); }
  void Execute();

 private:
  TfrmCheckSFV& window_;
  QAction* action_;
  TDialogRunner runDialog_ = RunDialogModally;
};
