/*
 * Picks the report for a run: an export when --format names a known export format, otherwise
 * console lines, which an unknown format name also gets.
 */
#include "cli/verifyreport.h"

#include "cli/commandline.h"
#include "cli/consolereport.h"
#include "cli/exportreport.h"

std::unique_ptr<TVerifyReport> MakeVerifyReport(const TVerifyCommandLine& commandLine,
                                                std::FILE* out, TProgressLine* progress) {
  if (commandLine.Format)
    if (const std::optional<TExportFormat> format = ExportFormatFromName(*commandLine.Format))
      return std::make_unique<TExportReport>(out, *format);
  return std::make_unique<TConsoleReport>(out, commandLine.Quiet, progress);
}
