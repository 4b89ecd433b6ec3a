// Any bytes as an SFV: the reader must not crash, must always succeed with a
// sound configuration, and what the writer makes of the result must read back
// as the same entries.

#include "config/udfxml.h"
#include "sfv/sfvformat.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const char* kFolder = "/sets/";

const pugi::xml_document& Config() {
  static const pugi::xml_document* config = [] {
    auto* document = new pugi::xml_document;
    LoadXMLText(*document,
                "<config><extensions><extension value='.nfo' action='IRD'/>"
                "<extension value='.txt' action='IRL'/><extension value='.jpg' action='IS'/>"
                "<extension value=\".it's\" action='IS'/><extension value='.rar' action='N'/>"
                "</extensions></config>");
    return document;
  }();
  return *config;
}

using TEntries = std::vector<std::pair<std::string, std::string>>;

TEntries Entries(const std::vector<TSFVEntry>& listed, bool writtenOnly) {
  TEntries entries;
  for (const TSFVEntry& entry : listed) {
    if (!entry.Readable) continue;
    const bool dropped =
        entry.Action == TEntryAction::RemoveDelete || entry.Action == TEntryAction::RemoveLeave;
    if (writtenOnly && dropped) continue;
    entries.emplace_back(entry.Name, entry.CRC);
  }
  return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string xml;
  bool mine = false;
  if (!ParseSFV(text, kFolder, Config(), xml, mine)) {
    // Refusing a NUL inside the text is the only failure a parse may have.
    if (HoldsNULBeforeEnd(text)) return 0;
    __builtin_trap();
  }

  std::vector<TSFVEntry> parsed = ReadFileDetails(xml);
  SortEntriesByName(parsed);
  const std::string written = FormatSFV(parsed, kFolder, TDateTime(38053.879));

  std::string again;
  bool writtenIsMine = false;
  if (!ParseSFV(written, kFolder, Config(), again, writtenIsMine) || !writtenIsMine) {
    __builtin_trap();
  }
  if (Entries(ReadFileDetails(again), false) != Entries(parsed, true)) __builtin_trap();
  return 0;
}
