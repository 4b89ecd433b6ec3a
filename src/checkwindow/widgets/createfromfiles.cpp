/*
 * Lets the user pick a folder, tick which of its files an SFV should list and name that SFV, then
 * hashes those files and writes the SFV as the check window's long operation. TfrmChooseFiles
 * shows each file relative to the folder with a tick box and keeps its full path as raw bytes,
 * which ChosenFiles hands back unchanged. TCreateFromFilesCommand runs Execute through the
 * window's RunCommand. During hashing it reports progress in the status bar, yields through the
 * window's pacer and polls the window, so closing the window can cut the creation short.
 */
#include "checkwindow/widgets/createfromfiles.h"

#include "checkwindow/widgets/checksfvwindow.h"
#include "sfv/crcsourcepool.h"
#include "sfv/sfvcreate.h"
#include "support/files.h"
#include "support/messages.h"
#include "support/pacer.h"
#include "support/paths.h"
#include "support/strings.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

// File names are bytes; the screen shows them as the system would.
QString Shown(const std::string& bytes) {
  return QFile::decodeName(QByteArray::fromStdString(bytes));
}

// Item data slot holding the full path as bytes, so a name the screen cannot show exactly still
// comes back as given.
constexpr int kPathRole = Qt::UserRole;

}  // namespace

TfrmChooseFiles::TfrmChooseFiles(const std::string& folder, const std::vector<std::string>& files,
                                 const std::string& sfvName, QWidget* parent)
    : QDialog(parent), folder_(folder) {
  setObjectName(QStringLiteral("frmChooseFiles"));
  setWindowTitle(QStringLiteral("Create SFV from Files"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(Shown(folder), this));
  lstFiles_ = new QListWidget(this);
  lstFiles_->setObjectName(QStringLiteral("lstFiles"));
  for (const std::string& file : files) {
    // The shown name drops the folder's length from the front, so each file is expected to start
    // with folder; e.g. folder "/d/" and file "/d/a.bin" show "a.bin".
    auto* item = new QListWidgetItem(Shown(file.substr(folder.size())), lstFiles_);
    item->setData(kPathRole, QByteArray::fromStdString(file));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
  }
  layout->addWidget(lstFiles_, 1);
  auto* nameLabel = new QLabel(QStringLiteral("SFV file name"), this);
  edtName_ = new QLineEdit(Shown(sfvName), this);
  edtName_->setObjectName(QStringLiteral("edtName"));
  nameLabel->setBuddy(edtName_);
  layout->addWidget(nameLabel);
  layout->addWidget(edtName_);
  QPushButton* ok = nullptr;
  QPushButton* cancel = nullptr;
  layout->addWidget(AddOKCancel(*this, ok, cancel));
}

std::vector<std::string> TfrmChooseFiles::ChosenFiles() const {
  std::vector<std::string> chosen;
  for (int i = 0; i < lstFiles_->count(); ++i) {
    const QListWidgetItem* item = lstFiles_->item(i);
    if (item->checkState() == Qt::Checked)
      chosen.push_back(item->data(kPathRole).toByteArray().toStdString());
  }
  return chosen;
}

std::string TfrmChooseFiles::SFVName() const {
  // Blanks around the name are dropped before it is turned back into file-name bytes, so a name
  // made only of blanks comes back empty and is refused in Execute.
  return QFile::encodeName(edtName_->text().trimmed()).toStdString();
}

TCreateFromFilesCommand::TCreateFromFilesCommand(TfrmCheckSFV& window)
    : QObject(&window), window_(window) {
  setObjectName(QStringLiteral("createFromFiles"));
  action_ = new QAction(QStringLiteral("Create SFV from Files..."), &window);
  action_->setObjectName(QStringLiteral("actCreateSFVFromFiles"));
  // Because it goes through RunCommand, Execute is skipped while another command or a verification
  // runs, or once the window is closing.
  connect(action_, &QAction::triggered, this,
          [this] { window_.RunCommand([this] { Execute(); }); });
  // Off with the window's other commands while one of them or a verification runs.
  action_->setEnabled(window.actLaunch->isEnabled());
  connect(window.actLaunch, &QAction::enabledChanged, action_, &QAction::setEnabled);
}

void TCreateFromFilesCommand::Execute() {
  std::string folder;
  if (!ChooseFolder("Create SFV from Files", "", "", folder)) return;
  TPlanNotes notes;
  const TSFVPlan offered = PlanFolder(folder, false, DefaultSFVPathFor(folder), notes);
  TfrmChooseFiles dialog(folder, offered.Files, ExtractFileName(offered.SFVPath), &window_);
  if (runDialog_(dialog) != QDialog::Accepted) return;
  std::string name = dialog.SFVName();
  if (name.empty() || !IsValidFileName(name)) {
    ShowWarning("\"" + name + "\" cannot name an SFV file.");
    return;
  }
  // Only an ASCII case-insensitive match counts: "set" becomes "set.sfv", while "set.SFV" stays as
  // it is.
  if (!SameTextASCII(ExtractFileExt(name), ".sfv")) name += ".sfv";
  const TSFVPlan plan = PlanFiles(folder + name, dialog.ChosenFiles(), notes);

  int done = 0;
  const int total = static_cast<int>(plan.Files.size());
  TCRCSourcePool sources;
  TCreateOptions options;
  options.Sources = &sources;
  // Each poll goes through the window, which yields to its events and reports whether it is
  // closing.
  options.Poll = [this] { return window_.YieldAndQueryClosing(); };
  options.OnFileDone = [&](const std::string&) {
    // done counts finished files, so the third of ten files shows "Hashing 3 of 10".
    window_.statusBar()->showMessage(QStringLiteral("Hashing %1 of %2").arg(++done).arg(total));
    window_.Pacer().Yield();
  };
  const TCreatedSFV created = CreateSFV(plan, options);
  window_.Pacer().Flush();
  window_.statusBar()->clearMessage();
  // Nothing is reported for an aborted creation; the planning notes are shown only with a written
  // or a failed result.
  if (created.Result == TCreateResult::Aborted) return;
  std::string more;
  for (const std::string& note : notes) more += note + "\n";
  if (created.Result == TCreateResult::Written) {
    const std::string text =
        "Created " + plan.SFVPath + " listing " + std::to_string(created.FileCount) + " files.";
    if (more.empty()) {
      ShowInformation(text);
    } else {
      ShowInformationMore(text, more);
    }
    return;
  }
  ShowWarningMore(NotWrittenReason(plan, created), more);
}
