/*
 * Turns file and SFV results into CSV lines or JSON Lines objects, one finished line per record
 * passed to the sink. Each Write call builds the line through Open, then Field, Number and CRC,
 * then Close. Open and Close reset and use the shared line_ buffer and first_ flag. The fixed CSV
 * columns line up by padding each record's unused columns with empty fields.
 */
#include "sfv/resultexport.h"

#include <cstdio>

namespace {

// Eleven columns: file records fill the first seven, SFV records the first two and the last five.
constexpr std::string_view kCSVHeader =
    "record,sfv,file,listed_crc,computed_crc,size,status,files,ok,ignored,failed\n";

// The length of the valid UTF-8 sequence at the start of text, or 0.
std::size_t UTF8SequenceLength(std::string_view text) {
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  std::uint32_t value = 0;
  if (lead < 0x80) return 1;
  // The leads C0 and C1 are left out because they could only start overlong two-byte forms.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    value = value << 6 | (byte(i) & 0x3F);
  }
  // Overlong forms, surrogates and values beyond Unicode.
  if ((length == 3 && value < 0x800) || (length == 4 && value < 0x10000) || value > 0x10FFFF ||
      (value >= 0xD800 && value <= 0xDFFF))
    return 0;
  return length;
}

void AppendJSONString(std::string& out, std::string_view text) {
  out += '"';
  while (!text.empty()) {
    const unsigned char c = static_cast<unsigned char>(text.front());
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", c);
      out += escaped;
    } else if (const std::size_t length = UTF8SequenceLength(text); length > 0) {
      out.append(text.substr(0, length));
      text.remove_prefix(length);
      continue;
    } else {
      // Only the one bad byte is replaced, so the scan continues at the next byte.
      out += "\xEF\xBF\xBD";
    }
    text.remove_prefix(1);
  }
  out += '"';
}

void AppendCSVField(std::string& out, std::string_view text) {
  // Only a comma, quote, CR or LF forces quoting. A quote inside a quoted field is doubled, so a"b
  // becomes "a""b".
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    out.append(text);
    return;
  }
  out += '"';
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace

std::optional<TExportFormat> ExportFormatFromName(std::string_view name) {
  // The match is exact and case-sensitive, so "CSV" gives no format.
  if (name == "csv") return TExportFormat::CSV;
  if (name == "json") return TExportFormat::JSON;
  return std::nullopt;
}

TExportWriter::TExportWriter(TExportFormat format, TSink sink)
    : format_(format), sink_(std::move(sink)) {}

void TExportWriter::Begin() {
  if (format_ == TExportFormat::CSV) sink_(kCSVHeader);
}

void TExportWriter::Open(std::string_view kind) {
  line_.clear();
  first_ = true;
  if (format_ == TExportFormat::JSON) line_ += '{';
  Field("record", kind);
}

void TExportWriter::Close() {
  if (format_ == TExportFormat::JSON) line_ += '}';
  line_ += '\n';
  sink_(line_);
}

void TExportWriter::Field(std::string_view name, std::string_view text) {
  if (format_ == TExportFormat::CSV) {
    if (!first_) line_ += ',';
    AppendCSVField(line_, text);
  } else {
    if (!first_) line_ += ',';
    AppendJSONString(line_, name);
    line_ += ':';
    AppendJSONString(line_, text);
  }
  first_ = false;
}

void TExportWriter::Number(std::string_view name, std::optional<std::int64_t> value) {
  if (!first_) line_ += ',';
  first_ = false;
  if (format_ == TExportFormat::JSON) {
    AppendJSONString(line_, name);
    line_ += ':';
    if (!value) line_ += "null";
  }
  // In CSV an absent number leaves the field empty, and only its separating comma is written.
  if (value) line_ += std::to_string(*value);
}

void TExportWriter::CRC(std::string_view name, std::optional<std::uint32_t> value) {
  if (!value) {
    if (format_ == TExportFormat::JSON) {
      if (!first_) line_ += ',';
      first_ = false;
      AppendJSONString(line_, name);
      line_ += ":null";
    } else {
      Field(name, {});
    }
    return;
  }
  char hex[9];
  // The value is always eight uppercase hex digits, so 0x1A2B becomes "00001A2B". In JSON it is
  // written as a string.
  std::snprintf(hex, sizeof hex, "%08X", *value);
  Field(name, hex);
}

void TExportWriter::Write(const TFileRecord& record) {
  Open("file");
  Field("sfv", record.SFV);
  Field("file", record.File);
  CRC("listedCRC", record.ListedCRC);
  CRC("computedCRC", record.ComputedCRC);
  Number("size", record.Size);
  Field("status", record.Status);
  // These are the empty files, ok, ignored and failed columns.
  if (format_ == TExportFormat::CSV) line_ += ",,,,";
  Close();
}

void TExportWriter::Write(const TSFVRecord& record) {
  Open("sfv");
  Field("sfv", record.SFV);
  // These fill file, listed_crc, computed_crc and size. Field's own comma then puts the result in
  // the status column.
  if (format_ == TExportFormat::CSV) line_ += ",,,,";
  Field("result", record.Result);
  Number("files", record.Files);
  Number("ok", record.OK);
  Number("ignored", record.Ignored);
  Number("failed", record.Failed);
  Close();
}
