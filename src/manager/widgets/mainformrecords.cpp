/*
 * Takes the configuration lock, asks how many days back sets marked Skip must have verified good
 * before a Check All, and writes the list to a file. LockConfig returns false only when the lock
 * is held elsewhere, which stops the window from opening. The recheck parses the entered days
 * through ParseDays and hands a cut-off date to the run controller. Export picks JSON Lines or CSV
 * from the file extension and writes the file in one atomic step.
 */
#include "manager/widgets/mainform.h"

#include "config/atomicfile.h"
#include "config/config.h"
#include "config/configlock.h"
#include "config/options.h"
#include "manager/listexport.h"
#include "manager/sfvlist.h"
#include "manager/widgets/runcontroller.h"
#include "support/datetime.h"
#include "support/guard.h"
#include "support/messages.h"
#include "support/paths.h"
#include "support/strings.h"

#include <QDir>

#include <charconv>

// The configuration lock, the recheck of sets verified long ago and the export
// of the list.

namespace {

constexpr int kMaxRecheckDays = 100000;
constexpr const char* kDefaultRecheckDays = "180";
constexpr const char* kExportFileName = "checkwell-list.csv";

// The whole text must be a number from 0 to 100000: "180" gives 180, while "", "18x", "-1" and
// "100001" give nullopt.
std::optional<int> ParseDays(const std::string& text) {
  int days = 0;
  const auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), days);
  if (code != std::errc() || end != text.data() + text.size() || days < 0 || days > kMaxRecheckDays)
    return std::nullopt;
  return days;
}

}  // namespace

bool TMainForm::LockConfig() {
  try {
    // A lock that is held elsewhere gives an empty result, which is handled below; a thrown error
    // is not treated as held.
    configLock_ = TConfigLock::Acquire(configPath_);
  } catch (const std::exception&) {
    // A folder that takes no lock file takes no saved configuration either; the
    // window opens and its saves report the problem.
    return true;
  }
  if (configLock_) return true;
  ShowWarning("An unattended check (checkwell-verify --manager) is recording its results in " +
              configPath_ +
              " now.\rCheckwell would overwrite them when it closes; start it again once the "
              "check has ended.");
  return false;
}

void TMainForm::actRecheckVerifiedBeforeExecute() {
  std::string days = kDefaultRecheckDays;
  if (!InputBox("Recheck Sets Verified Before",
                "Check All, and also the sets marked Skip that have not verified good for "
                "this many days:",
                days))
    return;
  const std::optional<int> count = ParseDays(days);
  if (!count) {
    ShowWarning("\"" + days + "\" is not a number of days from 0 to " +
                std::to_string(kMaxRecheckDays) + ".");
    return;
  }
  // The cut-off is Now less the entered count; with the default "180" it is Now less 180.
  runs_->Run(TRunMode::CheckAll, TDateTime(Now().Value - *count));
}

void TMainForm::actExportListExecute() {
  // With no stored current folder, the home folder is used.
  std::string folder = ReadText(ConfigRoot(*config_), kCurrentDirAttribute, "");
  if (folder.empty()) folder = QDir::homePath().toStdString();
  std::string file = IncludeTrailingPathDelimiter(folder) + kExportFileName;
  if (!InputBox("Export List",
                "Write the list to this file (a name ending in \".json\" gives JSON Lines, any "
                "other CSV):",
                file))
    return;
  // The extension is compared without regard to case: "list.JSON" gives JSON, "list.jsonl" gives
  // CSV.
  const TExportFormat format =
      SameTextASCII(ExtractFileExt(file), ".json") ? TExportFormat::JSON : TExportFormat::CSV;
  // Any error while building or writing the file shows the message instead of leaving a
  // half-written file.
  GuardedCommand("The list could not be exported.",
                 [&] { WriteFileAtomically(file, ListExportText(*list_, format)); });
}
