#include "support/widgets/dialoginteraction.h"

#include "support/paths.h"
#include "support/widgets/folderchooser.h"
#include "support/widgets/qelmessagebox.h"

#include <dirent.h>
#include <sys/stat.h>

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

// The length of the valid UTF-8 sequence at text[at], or 0.
std::size_t ValidSequence(const std::string& text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no UTF-16 surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  return length;
}

QString FromPath(const std::string& path) {
  return NameToText(path);
}

// A folder the chooser returns as text it could not read back: each part that is
// not there is looked up among the raw names of its parent that show as that text.
std::string ToPath(const QString& path) {
  std::string bytes = TextToName(path);
  struct stat st {};
  if (bytes.empty() || ::stat(bytes.c_str(), &st) == 0) return bytes;
  const QStringList parts = path.split(QLatin1Char('/'));
  std::string found = path.startsWith(QLatin1Char('/')) ? "/" : "";
  for (const QString& part : parts) {
    if (part.isEmpty()) continue;
    std::string name = TextToName(part);
    if (::lstat((found + name).c_str(), &st) != 0) {
      if (DIR* dir = ::opendir(found.empty() ? "." : found.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
          if (QFile::decodeName(QByteArray(entry->d_name)) == part) {
            name = entry->d_name;
            break;
          }
        }
        ::closedir(dir);
      }
    }
    found += name + "/";
  }
  if (!path.endsWith(QLatin1Char('/')) && !found.empty()) found.pop_back();
  return found;
}

}  // namespace

QString NameToText(const std::string& name) {
  QString text;
  std::size_t at = 0;
  while (at < name.size()) {
    std::size_t run = at;
    while (run < name.size()) {
      const std::size_t length = ValidSequence(name, run);
      if (length == 0) break;
      run += length;
    }
    text += QString::fromUtf8(name.data() + at, static_cast<qsizetype>(run - at));
    if (run < name.size()) {
      text += QChar(static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(name[run])));
      ++run;
    }
    at = run;
  }
  return text;
}

std::string TextToName(const QString& text) {
  std::string name;
  QString run;
  const auto flush = [&] {
    name += run.toUtf8().toStdString();
    run.clear();
  };
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t unit = text.at(i).unicode();
    const bool lowSurrogate = unit >= 0xDC80 && unit <= 0xDCFF;
    const bool paired = i > 0 && text.at(i - 1).isHighSurrogate();
    if (lowSurrogate && !paired) {
      flush();
      name += static_cast<char>(unit - 0xDC00);
    } else {
      run += text.at(i);
    }
  }
  flush();
  return name;
}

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
  if (dialog.textValue() != FromPath(value)) value = TextToName(dialog.textValue());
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
