/*
 * Builds the Create SFV dialog: the chosen folder as a label, two radio buttons choosing one list
 * or one list per folder, a sub-folder check box indented under the first, and a Replace box. The
 * three getters read the controls once the dialog has closed.
 */
#include "manager/widgets/createsfvdialog.h"

#include "config/widgets/dialogrunner.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

TfrmCreateSFV::TfrmCreateSFV(const std::string& folder, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmCreateSFV"));
  setWindowTitle(QStringLiteral("Create SFV"));
  auto* layout = new QVBoxLayout(this);
  // PlainText keeps characters in a folder name from being taken as markup.
  auto* where = new QLabel(QString::fromLocal8Bit(folder.c_str()), this);
  where->setTextFormat(Qt::PlainText);
  layout->addWidget(where);
  // Both radio buttons have this dialog as their parent, so they act as one exclusive group; one
  // list is the default.
  rbOneList_ = new QRadioButton(QStringLiteral("One list for the folder"), this);
  rbOneList_->setObjectName(QStringLiteral("rbOneList"));
  rbOneList_->setChecked(true);
  chkSubFolders_ = new QCheckBox(QStringLiteral("Include sub folders"), this);
  chkSubFolders_->setObjectName(QStringLiteral("chkSubFolders"));
  rbEachFolder_ = new QRadioButton(QStringLiteral("One list per folder below it"), this);
  rbEachFolder_->setObjectName(QStringLiteral("rbEachFolder"));
  chkReplace_ = new QCheckBox(QStringLiteral("Replace lists already there"), this);
  chkReplace_->setObjectName(QStringLiteral("chkReplace"));
  layout->addWidget(rbOneList_);
  auto* indented = new QHBoxLayout;
  indented->addSpacing(20);
  indented->addWidget(chkSubFolders_);
  layout->addLayout(indented);
  layout->addWidget(rbEachFolder_);
  layout->addSpacing(8);
  layout->addWidget(chkReplace_);
  // Each folder's list holds only that folder's files.
  connect(rbOneList_, &QRadioButton::toggled, chkSubFolders_, &QCheckBox::setEnabled);
  QPushButton* ok = nullptr;
  QPushButton* cancel = nullptr;
  layout->addWidget(AddOKCancel(*this, ok, cancel));
}

bool TfrmCreateSFV::EachFolder() const {
  return rbEachFolder_->isChecked();
}

bool TfrmCreateSFV::IncludeSubFolders() const {
  // A box ticked before switching to one list per folder stays checked while disabled, so the
  // radio button is tested as well.
  return rbOneList_->isChecked() && chkSubFolders_->isChecked();
}

bool TfrmCreateSFV::ReplaceExisting() const {
  return chkReplace_->isChecked();
}
