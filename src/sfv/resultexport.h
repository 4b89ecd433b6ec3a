#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Verification results as records other tools read: CSV (one header line, then
// one line per record) or JSON Lines (one object per line). Records are written
// as they come, so a report of millions of files never waits in memory.
enum class TExportFormat { CSV, JSON };

// "csv" or "json"; none for any other name.
std::optional<TExportFormat> ExportFormatFromName(std::string_view name);

// One listed file. Absent values are written empty (CSV) or null (JSON).
struct TFileRecord {
  std::string_view SFV;
  std::string_view File;
  std::optional<std::uint32_t> ListedCRC;
  std::optional<std::uint32_t> ComputedCRC;
  std::optional<std::int64_t> Size;
  std::string_view Status;  // a file status text, empty when not known
};

// One SFV with its result and the counts of its files.
struct TSFVRecord {
  std::string_view SFV;
  std::string_view Result;  // "Verified OK", "Failed", ... or the list's status
  int Files = 0;
  int OK = 0;
  int Ignored = 0;
  int Failed = 0;
};

// Formats records and hands each finished line (with its line feed) to a sink.
// Paths are bytes: CSV copies them, quoted where needed; JSON, which must be
// UTF-8, escapes control characters and writes each byte that is not part of
// valid UTF-8 as U+FFFD.
class TExportWriter {
 public:
  using TSink = std::function<void(std::string_view line)>;

  TExportWriter(TExportFormat format, TSink sink);

  // The CSV header; nothing for JSON. Once, before the records.
  void Begin();
  void Write(const TFileRecord& record);
  void Write(const TSFVRecord& record);

 private:
  void Field(std::string_view name, std::string_view text);
  void Number(std::string_view name, std::optional<std::int64_t> value);
  void CRC(std::string_view name, std::optional<std::uint32_t> value);
  void Open(std::string_view kind);
  void Close();

  TExportFormat format_;
  TSink sink_;
  std::string line_;
  bool first_ = true;
};
