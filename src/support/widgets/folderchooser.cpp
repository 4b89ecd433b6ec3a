#include "support/widgets/folderchooser.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

TFolderChooserDialog::TFolderChooserDialog(QWidget* parent, const QString& title,
                                           const QString& startFolder, const QString& presetName)
    : QFileDialog(parent, title, startFolder), preset_(presetName) {
  setObjectName(QStringLiteral("dlgChooseFolder"));
  // The preset is only shown by the dialog Qt draws itself; a desktop's own
  // chooser has no name box to put it in.
  setOption(QFileDialog::DontUseNativeDialog, true);
  setFileMode(QFileDialog::Directory);
  setOption(QFileDialog::ShowDirsOnly, true);
  setAcceptMode(QFileDialog::AcceptOpen);
  name_ = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  if (const auto* box = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox")))
    confirm_ = box->button(QDialogButtonBox::Open);
  if (preset_.isEmpty() || name_ == nullptr || confirm_ == nullptr) return;
  // The dialog greys its button whenever the name box names nothing; it is given
  // back at once while the box holds the preset.
  confirm_->installEventFilter(this);
  connect(name_, &QLineEdit::textChanged, this, &TFolderChooserDialog::KeepConfirmUsable);
  name_->setText(preset_);
  name_->selectAll();
  KeepConfirmUsable();
}

bool TFolderChooserDialog::ShowsPreset() const {
  // A preset that happens to name a folder here is that folder, as typed.
  return name_ != nullptr && !preset_.isEmpty() && name_->text() == preset_ &&
         !QFileInfo(directory().filePath(preset_)).isDir();
}

void TFolderChooserDialog::KeepConfirmUsable() {
  if (ShowsPreset() && confirm_ != nullptr && !confirm_->isEnabled()) confirm_->setEnabled(true);
}

bool TFolderChooserDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == confirm_ && event->type() == QEvent::EnabledChange && ShowsPreset() &&
      !confirm_->isEnabled())
    QTimer::singleShot(0, this, &TFolderChooserDialog::KeepConfirmUsable);
  return QFileDialog::eventFilter(watched, event);
}

void TFolderChooserDialog::accept() {
  if (ShowsPreset()) {
    chosen_ = directory().absolutePath();
    QDialog::accept();
    return;
  }
  QFileDialog::accept();
  if (result() == QDialog::Accepted && !selectedFiles().isEmpty())
    chosen_ = selectedFiles().constFirst();
}
