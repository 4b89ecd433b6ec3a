/*
 * Converts the entries of an SFV between the fileDetails XML document and typed TSFVEntry values.
 * VisitFileDetails is the only reader of the document's elements. ReadFileDetails builds owned
 * entries through it, and FileDetailsText writes them back with the same element and attribute
 * names, so the two round-trip. The rule-text table links TEntryAction to its stored text, and
 * SortEntriesByName gives readable entries the order of a rewritten list.
 */
#include "sfv/sfventries.h"

#include "config/udfxml.h"
#include "sfv/extensionrules.h"

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

namespace {

struct TActionName {
  TEntryAction action;
  std::string_view text;
};

// None is paired with "", so EntryActionText(None) yields empty text. Lookups by text never reach
// that row, because empty text returns before the loop.
constexpr std::array<TActionName, 4> kActionNames{{
    {TEntryAction::None, ""},
    {TEntryAction::RemoveDelete, kActionIgnoreRemoveDelete},
    {TEntryAction::Standard, kActionIgnoreStandard},
    {TEntryAction::RemoveLeave, kActionIgnoreRemoveLeave},
}};

// A missing or non-numeric attribute leaves line at 0, since from_chars does not touch it on
// failure. "12x" still reads as 12.
int LineOf(const pugi::xml_node& node) {
  const std::string_view text = node.attribute(kLineAttribute).value();
  int line = 0;
  std::from_chars(text.data(), text.data() + text.size(), line);
  return line;
}

// The value goes in with its length, so the whole std::string is stored.
void Set(pugi::xml_node node, const char* attribute, const std::string& value) {
  node.append_attribute(attribute).set_value(value.data(), value.size());
}

}  // namespace

std::string_view EntryActionText(TEntryAction action) {
  for (const TActionName& name : kActionNames) {
    if (name.action == action) return name.text;
  }
  // An enum value outside the table yields an empty view.
  return {};
}

TEntryAction EntryActionFromText(std::string_view text) {
  if (text.empty() || text == kActionNormal) return TEntryAction::None;
  for (const TActionName& name : kActionNames) {
    if (name.text == text) return name.action;
  }
  // Any other text, such as "X", counts as Standard, so an entry with an unknown rule is still
  // ignored when checking.
  return TEntryAction::Standard;
}

std::optional<std::uint32_t> ListedCRC(std::string_view field) {
  // Nine or more digits are refused before the loop, because they could not fit in 32 bits.
  if (field.empty() || field.size() > 8) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : field) {
    std::uint32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<std::uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<std::uint32_t>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    // Each digit shifts the value four bits. For "1a", 1 becomes 0x10 | 0xA = 26.
    value = value << 4 | digit;
  }
  return value;
}

void VisitFileDetails(const pugi::xml_document& document, const TSFVEntryVisit& visit) {
  for (const pugi::xml_node node : document.document_element().children()) {
    const bool unreadable = std::strcmp(node.name(), kUnreadableElement) == 0;
    // Elements other than file and unreadable are skipped and never reach visit.
    if (!unreadable && std::strcmp(node.name(), kFileElement) != 0) continue;
    TSFVEntryView entry;
    entry.Line = LineOf(node);
    // An unreadable line carries only its number and its text, which goes in Name.
    if (unreadable) {
      entry.Readable = false;
      entry.Name = node.attribute(kTextAttribute).value();
    } else {
      entry.Name = node.attribute(kNameAttribute).value();
      entry.Literal = node.attribute(kLiteralAttribute).value();
      entry.CRC = node.attribute(kCRCAttribute).value();
      entry.ActionText = node.attribute(kActionAttribute).value();
      entry.Size = node.attribute(kSizeAttribute).value();
      entry.Timestamp = node.attribute(kTimestampAttribute).value();
    }
    // The views point into the document's attribute storage, so visit must copy whatever it keeps.
    visit(entry);
  }
}

std::vector<TSFVEntry> ReadFileDetails(const std::string& fileDetailsXML) {
  std::vector<TSFVEntry> entries;
  // An empty text is not parsed at all.
  if (fileDetailsXML.empty()) return entries;
  pugi::xml_document document;
  LoadXMLText(document, fileDetailsXML);
  VisitFileDetails(document, [&entries](const TSFVEntryView& view) {
    TSFVEntry& entry = entries.emplace_back();
    entry.Name = view.Name;
    entry.Line = view.Line;
    entry.Readable = view.Readable;
    if (!view.Readable) return;
    entry.Literal = view.Literal;
    entry.CRC = view.CRC;
    // Unknown action text becomes Standard here, so writing these entries back stores "IS".
    entry.Action = view.Action();
    entry.Size = view.Size;
    entry.Timestamp = view.Timestamp;
  });
  return entries;
}

std::string FileDetailsText(const std::vector<TSFVEntry>& entries) {
  pugi::xml_document document;
  pugi::xml_node root = document.append_child("fileDetails");
  // Attributes in the order the parser and then a check set them.
  for (const TSFVEntry& entry : entries) {
    if (!entry.Readable) {
      pugi::xml_node unreadable = root.append_child(kUnreadableElement);
      Set(unreadable, kLineAttribute, std::to_string(entry.Line));
      Set(unreadable, kTextAttribute, entry.Name);
      continue;
    }
    pugi::xml_node file = root.append_child(kFileElement);
    Set(file, kNameAttribute, entry.Name);
    Set(file, kCRCAttribute, entry.CRC);
    // None writes no attribute, which reads back as empty text and so as None.
    if (entry.Action != TEntryAction::None) {
      Set(file, kActionAttribute, std::string(EntryActionText(entry.Action)));
    }
    if (!entry.Literal.empty()) Set(file, kLiteralAttribute, entry.Literal);
    // A line of 0 is omitted, and LineOf reads a missing attribute as 0, so the value round-trips.
    if (entry.Line != 0) Set(file, kLineAttribute, std::to_string(entry.Line));
    if (!entry.Timestamp.empty()) Set(file, kTimestampAttribute, entry.Timestamp);
    if (!entry.Size.empty()) Set(file, kSizeAttribute, entry.Size);
  }
  return XMLText(document);
}

void SortEntriesByName(std::vector<TSFVEntry>& entries) {
  // The original indices of the readable entries are recorded so the sorted entries refill exactly
  // those slots. For [b, unreadable, a], places is {0, 2} and the result is [a, unreadable, b].
  std::vector<std::size_t> places;
  std::vector<TSFVEntry> readable;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!entries[i].Readable) continue;
    places.push_back(i);
    readable.push_back(std::move(entries[i]));
  }
  // Byte by byte as unsigned characters, as std::string compares.
  std::stable_sort(readable.begin(), readable.end(),
                   [](const TSFVEntry& a, const TSFVEntry& b) { return a.Name < b.Name; });
  for (std::size_t i = 0; i < places.size(); ++i) entries[places[i]] = std::move(readable[i]);
}
