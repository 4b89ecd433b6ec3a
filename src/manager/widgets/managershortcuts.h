#pragma once

class TMainForm;

// The manager's keys: Enter runs Visual Check on the current row, F5 runs Start
// and Delete runs Delete. Enter and Delete count only while the list (or a menu
// or tool of theirs) has the focus, so the Filter box keeps its own keys. Menus
// show the keys, tool buttons name them in their tips.
void AssignManagerShortcuts(TMainForm& form);
