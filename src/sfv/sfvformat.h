#pragma once

#include "sfv/extensionrules.h"
#include "sfv/sfventries.h"
#include "support/datetime.h"
#include "support/files.h"
#include "support/report.h"

#include <pugixml.hpp>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// SFV text is bytes in and bytes out; names stay raw bytes. A backslash in a
// listed name is a folder separator: `name` has "/" in its place, and the name as
// listed is kept in `listedAs` (a file of that literal name is checked when no
// such folder exists) and written back as listed.
//
// A line that is neither blank, nor a comment, nor an entry is kept in the
// document as an `unreadable` element with its line number and text: such a list
// cannot be verified. The CRC field is kept whole, so that a damaged one (longer
// than eight characters, or holding other than hex digits) is seen as such.

// Parses SFV text. folder ends with "/". Returns false (and leaves fileDetailsXML
// empty) on any failure, such as a NUL byte before the end of the text, but one:
// running out of memory throws std::bad_alloc, since it says nothing about the
// list. mine is true when the first line (after a byte-order mark) contains
// "Checkwell".
bool ParseSFV(const std::string& text, const std::string& folder, const pugi::xml_document& config,
              std::string& fileDetailsXML, bool& mine);
// The same into a document (emptied first), for callers that go on working on it:
// they save writing the text and reading it back.
bool ParseSFV(const std::string& text, const std::string& folder, const pugi::xml_document& config,
              pugi::xml_document& fileDetails, bool& mine);

// The same with the rules read beforehand, for callers that parse many SFVs.
bool ParseSFV(const std::string& text, const std::string& folder, const TExtensionRules& rules,
              std::string& fileDetailsXML, bool& mine);
bool ParseSFV(const std::string& text, const std::string& folder, const TExtensionRules& rules,
              pugi::xml_document& fileDetails, bool& mine);

// One line of an SFV that is neither blank nor a comment, as ReadSFV reads it. The
// views last until the callback returns.
struct TSFVLine {
  int Number = 0;        // 1-based
  bool Readable = true;  // false: no blank or tab parts a name from a CRC
  // The full path with "/" between folders; for an unreadable line its text.
  std::string_view Name;
  // The full path as listed, when it holds a backslash; else empty.
  std::string_view Literal;
  std::string_view CRC;         // the whole field after the separator, as listed
  std::string_view ActionText;  // the extension rule's action; empty when none applies
};
using TSFVEntryEvent = std::function<void(const TSFVLine& line)>;
// ParseSFV without a document, for callers that keep only what they need of each
// entry: a list of millions of entries then costs little more than its text.
bool ReadSFV(const std::string& text, const std::string& folder, const pugi::xml_document& config,
             bool& mine, const TSFVEntryEvent& onEntry);
bool ReadSFV(const std::string& text, const std::string& folder, const TExtensionRules& rules,
             bool& mine, const TSFVEntryEvent& onEntry);

// True when a NUL byte is followed by anything but NULs, blanks and line ends.
// Such text fails to parse rather than lose the entries after the NUL; trailing
// NUL padding is harmless.
bool HoldsNULBeforeEnd(std::string_view text);

// The moment written into the header of a rewritten SFV.
using TSFVClock = std::function<TDateTime()>;

// Rewrites the SFV at sfvPath from a fileDetails text: sorted, with the program's
// header. Written atomically (see WriteFileAtomically); throws std::runtime_error
// on failure, and the old SFV is then intact. Returns the identity of the new SFV.
// Only once it is written do the files of "IRD" entries go to the trash, so a
// failed write costs no file. An "IRD" file that does not lie inside the SFV's
// folder tree is left where it is (and still dropped from the SFV), and so is one
// the trash refuses. Such files are listed in one warning to onReport: the trash
// goes through TSHFileOperation like every bulk change.
TFileIdentity WriteSFV(const std::string& fileDetailsXML, const std::string& sfvPath,
                       const TReportEvent& onReport);
TFileIdentity WriteSFV(const std::string& fileDetailsXML, const std::string& sfvPath,
                       const TSFVClock& clock, const TReportEvent& onReport);

// The text WriteSFV writes for entries (already sorted), without touching any
// file: unreadable lines and "IRD" and "IRL" entries are left out.
std::string FormatSFV(const std::vector<TSFVEntry>& entries, const std::string& folder,
                      TDateTime generatedAt);
