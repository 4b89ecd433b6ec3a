#pragma once

#include <QDialog>

#include <string>

class QCheckBox;
class QRadioButton;

// How the lists of a chosen folder are made: one for the folder (with or without
// its sub folders) or one for each folder below it; and whether lists already
// there are replaced.
class TfrmCreateSFV : public QDialog {
  Q_OBJECT

 public:
  TfrmCreateSFV(const std::string& folder, QWidget* parent = nullptr);

  bool EachFolder() const;
  bool IncludeSubFolders() const;
  bool ReplaceExisting() const;

 private:
  QRadioButton* rbOneList_;
  QRadioButton* rbEachFolder_;
  QCheckBox* chkSubFolders_;
  QCheckBox* chkReplace_;
};
