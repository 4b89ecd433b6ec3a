#include "support/widgets/shell.h"

#include "support/system.h"
#include "support/widgets/helpwindow.h"

#include <QApplication>

#include <QDesktopServices>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

namespace {

// A scheme of two or more letters: "c:" would be a drive, not a scheme.
bool HasScheme(const QString& target) {
  static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
  return scheme.match(target).hasMatch();
}

QUrl TargetUrl(const std::string& target) {
  const QString text = QFile::decodeName(QByteArray::fromStdString(target));
  return HasScheme(text) ? QUrl(text, QUrl::TolerantMode) : QUrl::fromLocalFile(text);
}

// The desktop's opener starts whatever program the desktop names for a type, and
// where it names none it only writes a line on stderr; so the desktop is asked
// first whether a program opens web pages.
bool DesktopOpensWebPages() {
  constexpr int kQueryMilliseconds = 3000;
  QProcess query;
  query.start(QStringLiteral("xdg-mime"),
              {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("text/html")});
  if (!query.waitForFinished(kQueryMilliseconds)) {
    query.kill();
    query.waitForFinished();
    return false;
  }
  return query.exitCode() == 0 && !query.readAllStandardOutput().trimmed().isEmpty();
}

}  // namespace

bool ShellOpen(const std::string& /*verb*/, const std::string& target) {
  if (target.empty()) return false;
  return QDesktopServices::openUrl(TargetUrl(target));
}

bool ShellOpenDefault(const std::string& target) {
  return ShellOpen("open", target);
}

void ShowHelp(int /*helpContext*/, QWidget* over) {
  const std::string file = HelpFilePath();
  if (DesktopOpensWebPages() && ShellOpenDefault(file)) return;
  ShowHelpWindow(file, over != nullptr ? over : QApplication::activeWindow());
}
