/*
 * Maps a row's status string to its glyphs, colour and summary counts, and builds the tip that
 * lists a set's files. IsGoodStatus and IsRunningStatus are shared by the glyph, colour and export
 * code, so a status counts as good or running in the same way everywhere.
 */
#include "manager/managerdisplay.h"

#include "manager/sfvlist.h"
#include "sfv/sfventries.h"
#include "support/strings.h"

#include <algorithm>
#include <stdexcept>

namespace {

constexpr std::string_view kPad = "   ";

}  // namespace

bool IsRunningStatus(std::string_view status) {
  return StartsText(status, "Running");
}

bool IsGoodStatus(std::string_view status) {
  // Only Verified OK and Accepted count as good; a failed, waiting or running set does not.
  return status == kStatusVerifiedOK || status == kStatusAccepted;
}

std::vector<TGlyphPlace> RowGlyphs(std::string_view status, char mark, bool mine,
                                   bool indicateMine) {
  std::vector<TGlyphPlace> glyphs;
  int slot = 0;
  // With indicateMine, slot 0 holds the mine glyph, the mark goes in slot 1 and the status in slot
  // 2; without it they are slots 0 and 1.
  if (indicateMine) glyphs.push_back({slot++, mine ? mgMine : mgNotMine});
  if (mark == kMarkSkip) glyphs.push_back({slot, mgSkip});
  if (mark == kMarkHide) glyphs.push_back({slot, mgHide});
  // The status slot moves on even when no mark glyph was added, so status glyphs stay in one
  // column.
  ++slot;
  int index = -1;
  if (status == kStatusVerifiedOK)
    index = mgVerifiedOK;
  else if (status == kStatusFailed)
    index = mgFailed;
  else if (status == kStatusAccepted)
    index = mgAccepted;
  else if (IsRunningStatus(status))
    index = mgRunning;
  else if (status == kStatusWaiting || status == kStatusAborted)
    index = mgWaiting;
  // A status not named above gets no status glyph, leaving its slot empty.
  if (index >= 0) glyphs.push_back({slot, index});
  return glyphs;
}

TRowLook RowLook(std::string_view status, bool movedOrDeleted, bool selected) {
  // A moved or deleted row is grey whatever its status, and only this case sets the second member.
  if (movedOrDeleted) return {TRowColour::Grey, true};
  // Selection changes the colour only for good rows.
  if (IsGoodStatus(status)) return {selected ? TRowColour::BrightGreen : TRowColour::Green, false};
  if (status == kStatusFailed) return {TRowColour::Red, false};
  if (IsRunningStatus(status)) return {TRowColour::Normal, false};
  return {TRowColour::Grey, false};
}

TSummaryCounts CountSummary(const TSFVList& list) {
  TSummaryCounts counts;
  for (int row = 0; row < list.RowCount(); ++row) {
    // Moved or deleted rows are left out of every count.
    if (list.MovedOrDeleted(row)) continue;
    // Files counts each remaining row, including running or unknown statuses, so the four status
    // counts can add up to less than Files.
    ++counts.Files;
    const std::string status = list.Status(row);
    if (status == kStatusWaiting)
      ++counts.Waiting;
    else if (status == kStatusVerifiedOK)
      ++counts.VerifiedOK;
    else if (status == kStatusAccepted)
      ++counts.Accepted;
    else if (status == kStatusFailed)
      ++counts.Failed;
  }
  return counts;
}

std::string SummaryText(const TSummaryCounts& counts) {
  // Only "file" takes a plural; the status labels stay fixed.
  return std::to_string(counts.Files) + " file" + (counts.Files == 1 ? "" : "s") + ", " +
         std::to_string(counts.Waiting) + " Waiting, " + std::to_string(counts.VerifiedOK) +
         " Verified OK, " + std::to_string(counts.Accepted) + " Accepted, " +
         std::to_string(counts.Failed) + " Failed";
}

std::string FileDetailsTipText(const std::string& fileDetailsXML, const std::string& path) {
  std::vector<TSFVEntry> entries;
  try {
    entries = ReadFileDetails(fileDetailsXML);
  } catch (const std::runtime_error&) {
    // Text that does not parse gives no tip, just as an empty entry list does.
    return {};
  }
  if (entries.empty()) return {};
  std::vector<std::string> lines;
  for (const TSFVEntry& entry : entries) {
    std::string_view name = entry.Name;
    std::string unreadable;
    if (!entry.Readable) {
      // An unreadable entry shows its line number and raw name, and the path is never stripped
      // from it.
      unreadable = "Line " + std::to_string(entry.Line) + ": " + entry.Name;
      name = unreadable;
    } else if (StartsText(name, path)) {
      // Names under the SFV's path are shown relative to it.
      name.remove_prefix(path.size());
    }
    lines.push_back(std::string(kPad) + std::string(name) + std::string(kPad));
  }
  // The sort compares padded lines without regard to ASCII case, and the stable sort keeps equal
  // lines in entry order.
  std::stable_sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
    return UpperCaseASCII(a) < UpperCaseASCII(b);
  });
  std::string joined;
  for (const std::string& line : lines) {
    if (!joined.empty()) joined += '\n';
    joined += line;
  }
  return std::string(kPad) + TrimBlanks(joined) + std::string(kPad);
}
