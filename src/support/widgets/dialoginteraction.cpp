#include "support/widgets/dialoginteraction.h"

#include "support/paths.h"
#include "support/widgets/folderchooser.h"
#include "support/widgets/qelmessagebox.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QMainWindow>
#include <QScreen>

#include <algorithm>

namespace {

// Dialogs belong to whatever the user is looking at, so that they stay above it
// and block it; with no window yet they stand alone.
QWidget* DialogParent() {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  if (QWidget* active = QApplication::activeWindow()) return active;
  // The program is not the active one (a long job in the background): the
  // dialog still opens over its main window rather than alone mid-screen.
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->isVisible() && qobject_cast<QMainWindow*>(window) != nullptr) return window;
  return nullptr;
}

// Room for the title with the window's own buttons beside it, and for the text.
int InputBoxWidth(const QInputDialog& dialog, const QString& title, const QString& value) {
  constexpr int kTitleDecoration = 160;
  constexpr int kEditMargins = 80;
  const QFontMetrics metrics = dialog.fontMetrics();
  const int wanted = std::max(metrics.horizontalAdvance(title) + kTitleDecoration,
                              metrics.horizontalAdvance(value) + kEditMargins);
  const QScreen* screen = dialog.screen();
  const int most = screen != nullptr ? screen->availableGeometry().width() * 9 / 10 : wanted;
  return std::min(wanted, most);
}

QString FromPath(const std::string& path) {
  return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string ToPath(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

}  // namespace

int TDialogInteraction::MessageBox(const TMessageBoxParams& params) {
  TfrmQelMessageBox dialog(params, DialogParent());
  return dialog.Execute();
}

bool TDialogInteraction::InputBox(const std::string& title, const std::string& prompt,
                                  std::string& value) {
  QInputDialog dialog(DialogParent());
  dialog.setObjectName(QStringLiteral("dlgInputBox"));
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setWindowTitle(QString::fromUtf8(title));
  dialog.setLabelText(QString::fromUtf8(prompt));
  dialog.setTextValue(FromPath(value));
  dialog.setOkButtonText(QStringLiteral("OK"));
  dialog.setCancelButtonText(QStringLiteral("Cancel"));
  dialog.setMinimumWidth(InputBoxWidth(dialog, dialog.windowTitle(), dialog.textValue()));
  if (dialog.exec() != QDialog::Accepted) return false;
  value = ToPath(dialog.textValue());
  return true;
}

bool TDialogInteraction::ChooseFolder(const std::string& title, const std::string& startFolder,
                                      const std::string& presetName, std::string& folder) {
  TFolderChooserDialog dialog(DialogParent(), QString::fromUtf8(title), FromPath(startFolder),
                              FromPath(presetName));
  if (dialog.exec() != QDialog::Accepted || dialog.ChosenFolder().isEmpty()) return false;
  folder = IncludeTrailingPathDelimiter(ToPath(dialog.ChosenFolder()));
  return true;
}
