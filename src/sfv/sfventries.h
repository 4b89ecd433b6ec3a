#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pugi {
class xml_document;
}

// What an SFV lists, typed: the one form in which every part of the program looks
// at the entries of a list, whether it reads the SFV itself or the fileDetails
// text kept of it.

// What an extension rule tells the program to do with a listed file.
enum class TEntryAction : std::uint8_t {
  None,          // checked like any file ("N", or no rule)
  RemoveDelete,  // "IRD": ignored when checking, dropped from a rewritten list and trashed
  Standard,      // "IS": ignored when checking, handled like any file otherwise
  RemoveLeave,   // "IRL": ignored when checking, dropped from a rewritten list, left alone
};

// "", "IRD", "IS", "IRL".
std::string_view EntryActionText(TEntryAction action);
// The action a rule's text stands for: "N" and "" are None, and a text no rule
// editor writes is ignored when checking like "IS".
TEntryAction EntryActionFromText(std::string_view text);

// One line of an SFV that is neither blank nor a comment.
struct TSFVEntry {
  // The full path, folders separated by "/"; for an unreadable line its text.
  std::string Name;
  // The full path exactly as listed, when it holds a backslash (then Name has "/"
  // in its place): lists made on Windows separate folders so, but on Linux a
  // backslash is also a legal character of a file name.
  std::string Literal;
  std::string CRC;  // the field as listed, not validated
  TEntryAction Action = TEntryAction::None;
  int Line = 0;  // 1-based line of the SFV; 0 when the fileDetails text does not say
  bool Readable = true;
  // Set by a check that found the file: the `size` and `timestamp` texts.
  std::string Size, Timestamp;
};

// The value of a listed CRC field: one to eight hexadecimal digits in any letter
// case, fewer standing for leading zeros. Anything else (empty, longer, a stray
// character) is no CRC, and the entry it belongs to cannot pass.
std::optional<std::uint32_t> ListedCRC(std::string_view field);

// One entry of a parsed fileDetails document, seen in place: the views stay valid
// while the document lives. What a pass over many thousands of entries reads
// without copying a name.
struct TSFVEntryView {
  std::string_view Name;  // for an unreadable line its text
  std::string_view Literal;
  std::string_view CRC;
  std::string_view ActionText;  // as stored; empty when no rule applies
  std::string_view Size, Timestamp;
  int Line = 0;
  bool Readable = true;

  TEntryAction Action() const { return EntryActionFromText(ActionText); }
};
using TSFVEntryVisit = std::function<void(const TSFVEntryView& entry)>;

// Calls visit for each entry of a fileDetails document, in document order,
// unreadable lines included: the one place that knows the document's shape.
void VisitFileDetails(const pugi::xml_document& document, const TSFVEntryVisit& visit);
// The entries of a fileDetails text in document order, unreadable lines included.
// Empty when the text is empty; throws std::runtime_error when it is not XML.
std::vector<TSFVEntry> ReadFileDetails(const std::string& fileDetailsXML);
// The fileDetails text of entries, which ReadFileDetails reads back as they are:
// what a change to a list's entries keeps as its working copy.
std::string FileDetailsText(const std::vector<TSFVEntry>& entries);
// Orders the readable entries by name, bytewise and stable; unreadable lines keep
// their places. The order in which a rewritten list is read again.
void SortEntriesByName(std::vector<TSFVEntry>& entries);

// The element and attribute names of the fileDetails document.
inline constexpr const char* kFileElement = "file";
inline constexpr const char* kUnreadableElement = "unreadable";
inline constexpr const char* kNameAttribute = "name";
inline constexpr const char* kLiteralAttribute = "listedAs";
inline constexpr const char* kCRCAttribute = "CRC";
inline constexpr const char* kActionAttribute = "action";
inline constexpr const char* kLineAttribute = "line";
inline constexpr const char* kTextAttribute = "text";
inline constexpr const char* kSizeAttribute = "size";
inline constexpr const char* kTimestampAttribute = "timestamp";
