#pragma once

#include <QTextBrowser>

#include <string>

// The help file in a window of the program, for a desktop where no browser opens
// it. Links to other pages of the file's folder follow inside; web addresses go to
// the desktop.
class TfrmHelp : public QTextBrowser {
  Q_OBJECT

 public:
  TfrmHelp(const std::string& file, QWidget* owner);
};

// Shows the help window over owner's window, or the window below owner's dialog
// (one at a time: an open one comes to the front), and returns it.
TfrmHelp* ShowHelpWindow(const std::string& file, QWidget* owner);
