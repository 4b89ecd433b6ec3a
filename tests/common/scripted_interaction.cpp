/*
 * Implements a test responder that answers message boxes, input boxes and folder choosers from a
 * queue of scripted answers and records every question in the order asked. The builder methods
 * append answers to the back of the queue and return *this so they chain. Each question records
 * itself first, then takes the front answer only if its kind fits that question. Otherwise it
 * reports a gtest failure and returns a cautious result without consuming anything, so a
 * mismatched answer stays at the front. InstallStrictDefault installs one process-wide instance
 * that never receives answers, so every question it gets fails.
 */
#include "common/scripted_interaction.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Captions are compared with every '&' removed, so "&Yes" matches "Yes"; a doubled "&&" also
// vanishes entirely, so "A&&B" compares as "AB".
std::string WithoutAccelerator(std::string caption) {
  caption.erase(std::remove(caption.begin(), caption.end(), '&'), caption.end());
  return caption;
}

}  // namespace

// The index is returned as is by MessageBox, without being checked against the buttons the box
// shows.
TScriptedInteraction& TScriptedInteraction::Answer(int buttonIndex) {
  answers_.push_back({TAnswer::Button, buttonIndex, {}, false});
  return *this;
}

TScriptedInteraction& TScriptedInteraction::Press(const std::string& caption) {
  answers_.push_back({TAnswer::Caption, 0, caption, false});
  return *this;
}

TScriptedInteraction& TScriptedInteraction::Input(const std::string& text) {
  answers_.push_back({TAnswer::Text, 0, text, false});
  return *this;
}

TScriptedInteraction& TScriptedInteraction::CancelInput() {
  answers_.push_back({TAnswer::Cancel, 0, {}, false});
  return *this;
}

TScriptedInteraction& TScriptedInteraction::Folder(const std::string& folder) {
  answers_.push_back({TAnswer::FolderPath, 0, folder, false});
  return *this;
}

TScriptedInteraction& TScriptedInteraction::CancelFolder() {
  answers_.push_back({TAnswer::FolderCancel, 0, {}, false});
  return *this;
}

// Same as Press, but the answer carries checked=true, which MessageBox writes into the box's
// check-box flag when the box has one.
TScriptedInteraction& TScriptedInteraction::PressChecked(const std::string& caption) {
  answers_.push_back({TAnswer::Caption, 0, caption, true});
  return *this;
}

int TScriptedInteraction::MessageBox(const TMessageBoxParams& params) {
  TAsked asked;
  asked.kind = TAsked::Message;
  asked.params = params;
  asked_.push_back(asked);
  // The cautious result is the escape result when it is non-negative, else index 0; an
  // EscapeResult of -1 gives 0.
  const int cautious = params.EscapeResult >= 0 ? params.EscapeResult : 0;
  if (answers_.empty() ||
      (answers_.front().kind != TAnswer::Button && answers_.front().kind != TAnswer::Caption)) {
    ADD_FAILURE() << "Unexpected message box \"" << params.Caption << "\": " << params.Text;
    return cautious;
  }
  const TAnswer answer = answers_.front();
  answers_.pop_front();
  // This is written for Button answers too, so any answer clears a present check box unless it
  // came from PressChecked.
  if (params.CheckBoxChecked != nullptr) *params.CheckBoxChecked = answer.checked;
  if (answer.kind == TAnswer::Button) return answer.button;
  // A box without captions is treated as a single "OK" button, so Press("OK") yields 0.
  const std::vector<std::string>& buttons =
      params.Buttons.empty() ? std::vector<std::string>{"OK"} : params.Buttons;
  for (size_t i = 0; i < buttons.size(); ++i) {
    if (WithoutAccelerator(buttons[i]) == WithoutAccelerator(answer.text)) {
      return static_cast<int>(i);
    }
  }
  // The answer has already been popped here, so a caption that matches no button still uses up its
  // place in the script.
  ADD_FAILURE() << "No button \"" << answer.text << "\" in message box: " << params.Text;
  return cautious;
}

bool TScriptedInteraction::InputBox(const std::string& title, const std::string& prompt,
                                    std::string& value) {
  TAsked asked;
  asked.kind = TAsked::Input;
  asked.title = title;
  asked.prompt = prompt;
  // initial keeps the value passed in, before a Text answer overwrites it.
  asked.initial = value;
  asked_.push_back(asked);
  if (answers_.empty() ||
      (answers_.front().kind != TAnswer::Text && answers_.front().kind != TAnswer::Cancel)) {
    ADD_FAILURE() << "Unexpected input box \"" << title << "\": " << prompt;
    return false;
  }
  const TAnswer answer = answers_.front();
  answers_.pop_front();
  // On a scripted cancel, value is left untouched.
  if (answer.kind == TAnswer::Cancel) return false;
  value = answer.text;
  return true;
}

bool TScriptedInteraction::ChooseFolder(const std::string& title, const std::string& startFolder,
                                        const std::string& presetName, std::string& folder) {
  TAsked asked;
  asked.kind = TAsked::Folder;
  asked.title = title;
  // For folder choosers the preset name is kept in prompt and the start folder in initial.
  asked.prompt = presetName;
  asked.initial = startFolder;
  asked_.push_back(asked);
  if (answers_.empty() || (answers_.front().kind != TAnswer::FolderPath &&
                           answers_.front().kind != TAnswer::FolderCancel)) {
    ADD_FAILURE() << "Unexpected folder chooser \"" << title << "\"";
    return false;
  }
  const TAnswer answer = answers_.front();
  answers_.pop_front();
  if (answer.kind == TAnswer::FolderCancel) return false;
  folder = answer.text;
  // Ensures a trailing slash: "/tmp/x" becomes "/tmp/x/", and an empty answer becomes "/".
  if (folder.empty() || folder.back() != '/') folder += '/';
  return true;
}

// Only message texts are collected, in the order shown; input boxes and folder choosers are
// skipped.
std::vector<std::string> TScriptedInteraction::Texts() const {
  std::vector<std::string> texts;
  for (const TAsked& a : asked_) {
    if (a.kind == TAsked::Message) texts.push_back(a.params.Text);
  }
  return texts;
}

void TScriptedInteraction::InstallStrictDefault() {
  // A function-local static gives one instance for the whole process, created on the first call;
  // it is never given answers, so every question reaches the failure branch.
  static TScriptedInteraction strict;
  SetUserInteraction(&strict);
}
