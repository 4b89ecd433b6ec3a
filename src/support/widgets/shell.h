#pragma once

#include <string>

// Hands a document or web page to the desktop, which opens it with the
// program associated with it. Targets with a scheme ("https://...",
// "mailto:...") are URLs; anything else is a local path in file-system bytes.
// False when the desktop has no program for it (no browser installed).

// Qt offers no verbs: every verb, "open" or empty included, opens the target.
bool ShellOpen(const std::string& verb, const std::string& target);
bool ShellOpenDefault(const std::string& target);

class QWidget;

// The program's help file. Help topics are not addressable in a plain HTML
// file opened by the desktop, so every context opens the file at its start.
// Where no browser can open it, it opens in a help window of the program, over
// `over` (the active window when null).
void ShowHelp(int helpContext = 0, QWidget* over = nullptr);
