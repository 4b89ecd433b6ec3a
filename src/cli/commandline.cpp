/*
 * Turns the arguments of the verify program into a TVerifyCommandLine and checks the options
 * against each other; UsageText holds the help text. Each argument is either a path or an option,
 * and an option is split into a name and an optional value. An option that needs a value takes it
 * from that split or by consuming the next argument. Flag options refuse any value given with
 * them. After the loop, the manager-only options and the need for a path are checked.
 */
#include "cli/commandline.h"

#include "cli/argumentreader.h"

#include <charconv>

namespace {

// A whole number from 0 to limit.
bool ParseCount(const std::string& name, const std::string& text, int limit, int& count,
                std::string& error) {
  // Shared by --recheck-older-than and --wait: the whole text must parse, so "", " 3" and "3d"
  // fail, and "-1" parses but is out of range.
  int value = 0;
  const auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (code != std::errc() || end != text.data() + text.size() || value < 0 || value > limit) {
    error = name + " needs a whole number from 0 to " + std::to_string(limit) + ", not \"" + text +
            "\"";
    return false;
  }
  count = value;
  return true;
}

constexpr int kMaxDays = 100000;
// One week: 7 × 24 × 3600 = 604800 seconds.
constexpr int kMaxWaitSeconds = 7 * 24 * 3600;

}  // namespace

bool ParseCommandLine(const std::vector<std::string>& arguments, TVerifyCommandLine& commandLine,
                      std::string& error) {
  // Starts from default values so nothing from an earlier call remains.
  commandLine = {};
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Paths are everything after "--", anything shorter than two characters (so "-" and an empty
    // argument), and anything not starting with '-'.
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      commandLine.Paths.push_back(argument);
      continue;
    }
    // Options that take a value accept it as the next argument or after "=";
    // the short forms also directly attached ("-j4").
    std::string name = argument;
    std::optional<std::string> value;
    // rfind from position 0 matches only at the start, so this tests for a "--" prefix; "--jobs=4"
    // gives "--jobs" and "4", while "--jobs" alone has no value yet.
    if (argument.rfind("--", 0) == 0) {
      if (const std::size_t equals = argument.find('='); equals != std::string::npos) {
        name = argument.substr(0, equals);
        value = argument.substr(equals + 1);
      }
    } else if (argument.size() > 2) {
      name = argument.substr(0, 2);
      value = argument.substr(2);
    }
    // Consuming the next argument advances i, so the loop's own increment steps past the value: in
    // "-j 4", "4" is read as the value, not as a path.
    const auto takeValue = [&]() -> bool {
      if (value) return true;
      if (i + 1 >= arguments.size()) {
        error = name + " needs a value";
        return false;
      }
      value = arguments[++i];
      return true;
    };
    // An option whose value is one of two words.
    const auto takeChoice = [&](const char* first, const char* second, auto& choice) -> bool {
      if (!takeValue()) return false;
      // A missing value has already failed in takeValue; here only the two words pass.
      if (*value != first && *value != second) {
        error = name + " is " + first + " or " + second + ", not \"" + *value + "\"";
        return false;
      }
      choice = *value;
      return true;
    };

    // "--=x" splits into name "--" and value "x", and so fails the no-value check below.
    if (name == "--") {
      optionsEnded = true;
    } else if (name == "-h" || name == "--help") {
      // Help, version and quiet are flags; they fall through to the no-value check.
      commandLine.Help = true;
    } else if (name == "-V" || name == "--version") {
      commandLine.Version = true;
    } else if (name == "-q" || name == "--quiet") {
      commandLine.Quiet = true;
    } else if (name == "-j" || name == "--jobs") {
      // Options that took a value continue past the no-value check.
      if (!takeValue() || !ParseJobCount(*value, commandLine.Jobs, error)) return false;
      continue;
    } else if (name == "-c" || name == "--config") {
      if (!takeValue()) return false;
      // An empty value, as in "--config=" or an empty next argument, is refused.
      if (value->empty()) {
        error = "--config needs a file name";
        return false;
      }
      commandLine.ConfigPath = *value;
      continue;
    } else if (name == "--format") {
      if (!takeChoice("csv", "json", commandLine.Format)) return false;
      continue;
    } else if (name == "--manager") {
      commandLine.Manager = true;
    } else if (name == "--mode") {
      if (!takeChoice("all", "waiting", commandLine.ManagerMode)) return false;
      continue;
    } else if (name == "--recheck-older-than") {
      int days = 0;
      if (!takeValue() || !ParseCount(name, *value, kMaxDays, days, error)) return false;
      commandLine.RecheckOlderThanDays = days;
      continue;
    } else if (name == "--wait") {
      if (!takeValue() ||
          !ParseCount(name, *value, kMaxWaitSeconds, commandLine.WaitSeconds, error))
        return false;
      continue;
    } else {
      // Any other name ends parsing with an error that quotes the whole argument, e.g. "unknown
      // option --jobz=3".
      error = "unknown option " + argument;
      return false;
    }
    // Reached only by the flag options and "--", none of which accept an attached value, e.g.
    // "--help=x".
    if (value) {
      error = name + " takes no value";
      return false;
    }
  }
  // These options count only with --manager; "--wait 0" alone passes, because only a positive wait
  // is checked.
  if (!commandLine.Manager && (commandLine.RecheckOlderThanDays || commandLine.WaitSeconds > 0 ||
                               commandLine.ManagerMode != "all")) {
    error = "--mode, --recheck-older-than and --wait belong to --manager";
    return false;
  }
  // Without paths the run needs --manager, --help or --version; "-h" alone is accepted.
  if (commandLine.Paths.empty() && !commandLine.Manager && !commandLine.Help &&
      !commandLine.Version) {
    error = "no SFV file or folder given";
    return false;
  }
  return true;
}

// Fixed help text; its range for --jobs, 1 to 256, is the one ParseJobCount enforces.
std::string UsageText() {
  return R"usage(Usage: checkwell-verify [OPTION]... PATH...
  or:  checkwell-verify --manager [--config FILE] [--mode all|waiting]
                        [--recheck-older-than DAYS] [OPTION]... [PATH...]
Verifies the files listed in SFV files by their CRC-32.
Each PATH is an SFV file, or a folder searched with all its sub folders for files
whose names end in ".sfv" (in any letter case); those are verified in byte order
of their paths.

Options:
  -j, --jobs N      hash up to N files at once (1 to 256). Default: the number of
                    processors, or 1 for SFVs on a rotational disk.
  -q, --quiet       print only the files and SFVs that failed, and the summary
  -c, --config FILE take the extension rules from this configuration file instead
                    of Checkwell's own (an absent file of Checkwell's means no rules)
      --format F    write records for other programs instead of the lines below:
                    "csv" (a header line, then one line per record) or "json"
                    (JSON Lines: one object per line). A "file" record per listed
                    file (sfv, file, listedCRC, computedCRC, size, status) and an
                    "sfv" record per SFV after its files (sfv, result, files, ok,
                    ignored, failed). Written as the check goes, in constant memory.
  -h, --help        show this text and exit
  -V, --version     show the version and exit

Output: one line per record, its fields separated by one tab. The last field is a
path exactly as the SFV names it (carriage returns and line feeds in it are shown
as "?"; on a terminal every control character is shown escaped, e.g. "\x1B"), so
splitting a line at its first tab always works.
  STATUS<tab>FILE       one per file listed, in the order of its SFV; STATUS is one of
                        "OK", "CRC Failed (listed 1234ABCD, computed 89ABCDEF)",
                        "File not found", "Unable to generate CRC", "Invalid CRC"
                        (the listed CRC is not one to eight hex digits) or "Ignored"
                        (an extension rule leaves the file alone)
  Can't parse line N<tab>SFV
                        one per line of the SFV that is neither an entry, a comment
                        nor blank (N counts from 1); such an SFV fails
  SFV RESULT<tab>SFV    one per SFV after its files; RESULT is one of "Verified OK",
                        "Failed", "Accepted" (nothing failed, some files ignored) or
                        "Aborted"
  Summary<tab>COUNTS    the last line, every count always present, e.g.
                        "SFV 2,  Verified OK 1,  Accepted 0,  Failed 1,  Aborted 0;
                        Files 7,  OK 5,  Ignored 0,  Failed 2" (on one line); files
                        whose SFV was aborted before they were done are not counted
Problems with the SFV files themselves go to standard error, naming the file.
A progress line is shown on standard error when it is a terminal.

Unattended manager run (--manager): what Checkwell's "Search and Check All" does,
without a window. The configuration's active folders (or the PATHs) are searched
with its filter; Skip- and Hide-marked sets are left alone, the others checked,
good sets marked Skip when the option says so, and the results recorded in the
configuration, where Checkwell shows them when it opens next. The sets checked
are reported as above (or as --format records) on standard output.
      --mode M      "all" (the default) or "waiting": only the sets that show
                    "Waiting" or "Aborted" after the search
      --recheck-older-than DAYS
                    also check Skip-marked sets not verified good for DAYS days
                    (or never dated); one that fails now shows "Failed"
      --wait SECS   while Checkwell has the configuration open, wait for it to
                    close this long (default 0: end at once with status 2)

Examples:
  checkwell-verify -q ~/Downloads           failures only, below a folder
  checkwell-verify set.sfv | grep -v '^OK'  everything that is not OK
  checkwell-verify --manager --recheck-older-than 180
                                            the weekly check, with a recheck

Exit status: 0 when every SFV verified OK or was accepted, 1 when any failed,
2 for a usage error, an argument that cannot be read or a report that cannot be
written, 130 when interrupted (Ctrl-C; the SFV being verified then shows
"Aborted").
)usage";
}
