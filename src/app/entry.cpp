/*
 * Starts the program once QApplication exists: it installs dialog-based answers and file progress
 * for the whole run, checks that XML documents can be created, then builds the window chosen from
 * the first argument and runs the event loop. The choice from ChooseEntry feeds CreateMainWindow,
 * and RunCheckwell returns 1 without entering the loop whenever the check fails or no window comes
 * back.
 */
#include "app/entry.h"

#include "checkwindow/widgets/checkicons.h"
#include "checkwindow/widgets/checksfvwindow.h"
#include "config/config.h"
#include "config/udfxml.h"
#include "fileops/widgets/fileprogressdialog.h"
#include "manager/widgets/mainform.h"
#include "support/debug.h"
#include "support/messages.h"
#include "support/paths.h"
#include "support/productinfo.h"
#include "support/system.h"
#include "support/widgets/dialoginteraction.h"
#include "support/widgets/shell.h"

#include <QApplication>

#include <stdexcept>

TEntryChoice ChooseEntry(const std::vector<std::string>& arguments) {
  TEntryChoice choice;
  // No arguments, or an empty first one, keep the defaults: the manager with no folder to search.
  if (arguments.empty() || arguments.front().empty()) return choice;
  if (DirectoryExists(arguments.front())) {
    choice.Folder = IncludeTrailingPathDelimiter(arguments.front());
    return choice;
  }
  // Anything but an existing folder, even a path that does not exist, goes to the check window as
  // its launch file.
  choice.OpenManager = false;
  choice.SFVPath = arguments.front();
  return choice;
}

bool CheckXMLParser(const TDocumentFactory& createDocument, const TURLOpener& openURL) {
  constexpr int kHomePageButton = 1;
  try {
    // A null document and a thrown exception both fall through to the warning; only a created
    // document passes.
    if (createDocument() != nullptr) return true;
    throw std::runtime_error("The XML document could not be created");
  } catch (const std::exception& error) {
    DebugError(error);
  }
  TMessageBoxParams params;
  params.Caption = "Warning";
  params.IconKind = TMessageIcon::Exclamation;
  params.BeepKind = TMessageBeep::Exclamation;
  params.Stacked = false;
  params.MinButtonWidth = 80;
  params.Buttons = {"OK", "Home Page"};
  // Both Enter and Escape answer Home Page (index 1), so dismissing the box still opens the links
  // page.
  params.DefaultButton = kHomePageButton;
  params.EscapeResult = kHomePageButton;
  params.Text =
      "Checkwell requires Microsoft XML Parser\rversion 4 to be installed on your "
      "computer.\r\rEither visit the Microsoft website or click the\r'Home Page' button and "
      "follow the link from\rthe Checkwell Home Page on the Qel website.";
  if (ShowMessageBox(params) == kHomePageButton)
    openURL(ProductPageURL("/shareware/links.asp?cat=Microsoft"));
  return false;
}

std::unique_ptr<QWidget> CreateMainWindow(const TEntryChoice& choice,
                                          const std::string& configPath) {
  if (choice.OpenManager) {
    auto manager =
        std::make_unique<TMainForm>(configPath, LaunchPathsFilePath(ApplicationFilePath()));
    if (!manager->Created()) return nullptr;
    if (!choice.Folder.empty()) manager->SearchAndCheckFolders({choice.Folder});
    return manager;
  }
  auto window = std::make_unique<TfrmCheckSFV>();
  if (!window->InitStandAlone(configPath)) return nullptr;
  window->SetLaunchFile(choice.SFVPath);
  return window;
}

int RunCheckwell(QApplication& application, const std::vector<std::string>& arguments) {
  return RunCheckwell(application, arguments, ConfigFilePath(ApplicationFilePath()));
}

int RunCheckwell(QApplication& application, const std::vector<std::string>& arguments,
                 const std::string& configPath) {
  application.setApplicationName(QStringLiteral("Checkwell"));
  application.setWindowIcon(ApplicationIcon());
  TDialogInteraction dialogs;
  // These scoped objects are declared before the window, so they are destroyed after it and stay
  // in place through exec.
  const TScopedUserInteraction answers(dialogs);
  TFileProgressDialogFactory progressDialogs;
  const TScopedFileOperationProgressFactory fileProgress(progressDialogs);

  if (!CheckXMLParser(&CreateXMLDocument, &ShellOpenDefault)) return 1;
  const std::unique_ptr<QWidget> window = CreateMainWindow(ChooseEntry(arguments), configPath);
  if (window == nullptr) return 1;
  window->show();
  return application.exec();
}
