/*
 * Builds export text for the manager's list through a TExportWriter whose output is appended to
 * one string. Each row's fileDetails entries become file records, followed by the row's set record
 * with its counts.
 */
#include "manager/listexport.h"

#include "manager/managerdisplay.h"
#include "manager/sfvlist.h"
#include "sfv/sfventries.h"
#include "sfv/verify.h"

#include <charconv>
#include <exception>
#include <vector>

namespace {

// Gives no size for empty text or text with anything after the digits; a leading minus sign still
// parses.
std::optional<std::int64_t> SizeOf(std::string_view text) {
  std::int64_t size = 0;
  const auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), size);
  if (text.empty() || code != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return size;
}

}  // namespace

std::string ListExportText(const TSFVList& list, TExportFormat format) {
  std::string text;
  TExportWriter writer(format, [&text](std::string_view line) { text.append(line); });
  writer.Begin();
  for (int row = 0; row < list.RowCount(); ++row) {
    const std::string sfv = list.FullPath(row);
    const std::string status = list.Status(row);
    const bool good = IsGoodStatus(status);
    TSFVRecord set;
    set.SFV = sfv;
    set.Result = status;
    std::vector<TSFVEntry> entries;
    try {
      // A throw leaves entries empty, so the set record is still written with zero files.
      entries = ReadFileDetails(list.FileDetails(row));
    } catch (const std::exception&) {
      // A row whose details are no XML exports the set alone.
    }
    for (const TSFVEntry& entry : entries) {
      // Unreadable entries are neither exported nor counted in the set's Files.
      if (!entry.Readable) continue;
      const bool ignored = entry.Action != TEntryAction::None;
      TFileRecord record;
      record.SFV = sfv;
      record.File = entry.Name;
      record.ListedCRC = ListedCRC(entry.CRC);
      record.Size = SizeOf(entry.Size);
      // For any other set result, the file's status and computed CRC stay unset, and OK and
      // Ignored are not counted.
      if (good) {
        record.Status = FileStatusText(ignored ? TFileStatus::Ignored : TFileStatus::OK);
        // A good set's checked files all gave their listed CRC.
        if (!ignored) record.ComputedCRC = record.ListedCRC;
        ++(ignored ? set.Ignored : set.OK);
      }
      writer.Write(record);
      ++set.Files;
    }
    // The set record follows its file records, carrying the Files, OK and Ignored counts gathered
    // above.
    writer.Write(set);
  }
  return text;
}
