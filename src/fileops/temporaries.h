#pragma once

#include "support/filedescriptor.h"

#include <string>

// The temporary files that copies and archives are written under, beside their
// targets. Their names carry a mark (".cw-" and six characters after the hidden
// name) and the writer holds an exclusive flock(2) on them while it writes, so
// that a later operation into the same folder can tell one still being written
// (locked) from one whose writer was killed (unlocked), and remove the latter.

// Creates a fresh marked temporary beside target and locks it; path receives its
// name. An invalid descriptor (errno set) when it cannot be created.
TFileDescriptor CreateMarkedTemporary(const std::string& target, std::string& path);

// The marked name for target with the X's still to be filled in (for mkdtemp and
// symlinks, which cannot be locked and are removed by their writers only).
std::string MarkedTemporaryTemplate(const std::string& target);

// Removes the marked regular files in folder whose writer is gone: no lock is
// held on them. Returns how many were removed; nothing else is touched.
int RemoveDeadTemporaries(const std::string& folder);
