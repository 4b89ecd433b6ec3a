/*
 * Shows the help file in the program's own browser window, one per owning window. ShowHelpWindow
 * climbs past dialogs to the window below them, reuses a help window that is a direct child of it,
 * or creates one centred over it, then brings it to the front.
 */
#include "support/widgets/helpwindow.h"

#include <QDialog>
#include <QFile>
#include <QUrl>

namespace {

constexpr int kWidth = 760;
constexpr int kHeight = 560;

}  // namespace

TfrmHelp::TfrmHelp(const std::string& file, QWidget* owner)
    : QTextBrowser(owner != nullptr ? owner->window() : nullptr) {
  setObjectName(QStringLiteral("frmHelp"));
  setWindowFlags(Qt::Window);
  // Deleting on close means a closed help window is no longer found as a child, so the next call
  // builds a fresh one.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Checkwell Help"));
  setOpenExternalLinks(true);
  resize(kWidth, kHeight);
  setSource(QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(file))));
}

TfrmHelp* ShowHelpWindow(const std::string& file, QWidget* owner) {
  QWidget* window = owner != nullptr ? owner->window() : nullptr;
  // A dialog that asked for help closes soon: the window below it owns the help.
  while (qobject_cast<QDialog*>(window) != nullptr)
    window = window->parentWidget() != nullptr ? window->parentWidget()->window() : nullptr;
  TfrmHelp* help = window != nullptr
                       ? window->findChild<TfrmHelp*>(QString(), Qt::FindDirectChildrenOnly)
                       : nullptr;
  if (help == nullptr) {
    help = new TfrmHelp(file, window);
    // Without an owning window the help opens wherever the window system puts it.
    if (window != nullptr) help->move(window->geometry().center() - help->rect().center());
  }
  help->show();
  help->raise();
  help->activateWindow();
  return help;
}
