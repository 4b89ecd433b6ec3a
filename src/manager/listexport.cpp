#include "manager/listexport.h"

#include "manager/managerdisplay.h"
#include "manager/sfvlist.h"
#include "sfv/verify.h"

#include <pugixml.hpp>

#include <charconv>

namespace {

std::optional<std::int64_t> SizeOf(const pugi::xml_node& file) {
  const std::string_view text = file.attribute("size").value();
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
  pugi::xml_document details;
  for (int row = 0; row < list.RowCount(); ++row) {
    const std::string sfv = list.FullPath(row);
    const std::string status = list.Status(row);
    const bool good = IsGoodStatus(status);
    TSFVRecord set;
    set.SFV = sfv;
    set.Result = status;
    details.reset();
    if (details.load_string(list.FileDetails(row).c_str())) {
      for (const pugi::xml_node file : details.document_element().children("file")) {
        const bool ignored = static_cast<bool>(file.attribute("action"));
        TFileRecord record;
        record.SFV = sfv;
        record.File = file.attribute("name").value();
        record.ListedCRC = ListedCRCValue(file.attribute("CRC").value());
        record.Size = SizeOf(file);
        if (good) {
          record.Status = FileStatusText(ignored ? TFileStatus::Ignored : TFileStatus::OK);
          // A good set's checked files all gave their listed CRC.
          if (!ignored) record.ComputedCRC = record.ListedCRC;
          ++(ignored ? set.Ignored : set.OK);
        }
        writer.Write(record);
        ++set.Files;
      }
    }
    writer.Write(set);
  }
  return text;
}
