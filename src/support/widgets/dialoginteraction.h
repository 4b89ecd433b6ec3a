#pragma once

#include "support/messages.h"

#include <QString>

// The answers of the person at the screen: the program's message dialog, a
// one-line input box and the folder chooser, each modal over the active window.
// The window program installs one at start:
//
//   TDialogInteraction dialogs;
//   TScopedUserInteraction scope(dialogs);
class TDialogInteraction : public TUserInteraction {
 public:
  int MessageBox(const TMessageBoxParams& params) override;
  bool InputBox(const std::string& title, const std::string& prompt, std::string& value) override;
  bool ChooseFolder(const std::string& title, const std::string& startFolder,
                    const std::string& presetName, std::string& folder) override;
};

// File names are bytes; text boxes hold text. A name's valid UTF-8 is shown as
// text and each byte that is not valid UTF-8 as a lone surrogate U+DC80 to
// U+DCFF, which the way back turns into that byte again, so a name keeps every
// byte through a dialog whether the user edits it or not.
QString NameToText(const std::string& name);
std::string TextToName(const QString& text);
