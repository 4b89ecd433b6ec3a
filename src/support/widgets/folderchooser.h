#pragma once

#include <QFileDialog>
#include <QString>

class QLineEdit;
class QPushButton;

// A folder chooser whose name box may hold a preset text ("Choose Folder") that
// names no folder. While the box holds it, the confirm button stays usable and
// confirms the folder being shown; any other text is taken as the dialog always
// takes it.
class TFolderChooserDialog : public QFileDialog {
  Q_OBJECT

 public:
  TFolderChooserDialog(QWidget* parent, const QString& title, const QString& startFolder,
                       const QString& presetName);

  // The confirmed folder (without a trailing "/"); empty before a confirmation.
  QString ChosenFolder() const { return chosen_; }
  // The name box holds the preset (naming no folder here): confirming takes the
  // folder being shown.
  bool ShowsPreset() const;

 public slots:
  void accept() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void KeepConfirmUsable();

  QString preset_;
  QString chosen_;
  QLineEdit* name_ = nullptr;
  QPushButton* confirm_ = nullptr;
};
