/*
 * Parses checkwell-create's arguments into a TCreateCommandLine and holds its help text.
 * Non-option arguments are collected as paths. -j and -o take a value through the argument reader,
 * and the other options are flags looked up in a table of names. Once every argument is read,
 * CheckCombination rejects settings that contradict each other.
 */
#include "cli/createcommandline.h"

#include "cli/argumentreader.h"

namespace {

// The combinations that say two different things.
bool CheckCombination(const TCreateCommandLine& commandLine, std::string& error) {
  // Help and version are answered before any check, so they work with no paths and alongside any
  // other option.
  if (commandLine.Help || commandLine.Version) return true;
  // The checks run in order and the first failure sets the error. Success is judged by error
  // staying empty, so it must be empty on entry.
  if (commandLine.Paths.empty()) {
    error = "no folder or file given";
  } else if (commandLine.PerFolder && commandLine.Output) {
    error = "--per-folder names each list after its folder; it takes no --output";
  } else if (commandLine.PerFolder && commandLine.Recursive) {
    error = "--per-folder already makes a list for every folder below; drop --recursive";
  } else if (commandLine.Output && commandLine.Output->empty()) {
    error = "--output needs a file name";
  }
  return error.empty();
}

}  // namespace

bool ParseCreateCommandLine(const std::vector<std::string>& arguments,
                            TCreateCommandLine& commandLine, std::string& error) {
  // Resets every field, so values from an earlier parse do not carry over.
  commandLine = {};
  TArgumentReader reader(arguments);
  while (reader.Next()) {
    if (!reader.IsOption()) {
      commandLine.Paths.push_back(reader.Argument());
      continue;
    }
    const std::string& name = reader.Name();
    std::string value;
    if (name == "-j" || name == "--jobs") {
      // ParseJobCount checks the job count's text and writes the error for a bad number.
      if (!reader.TakeValue(value, error) || !ParseJobCount(value, commandLine.Jobs, error))
        return false;
      continue;
    }
    if (name == "-o" || name == "--output") {
      if (!reader.TakeValue(value, error)) return false;
      // A repeated --output keeps the last value; an empty one is caught later by
      // CheckCombination.
      commandLine.Output = value;
      continue;
    }
    // Maps each flag's short and long name to the field it sets; an unknown name yields nullptr.
    bool* const flag = name == "-h" || name == "--help"         ? &commandLine.Help
                       : name == "-V" || name == "--version"    ? &commandLine.Version
                       : name == "-p" || name == "--per-folder" ? &commandLine.PerFolder
                       : name == "-r" || name == "--recursive"  ? &commandLine.Recursive
                       : name == "-f" || name == "--force"      ? &commandLine.Force
                                                                : nullptr;
    if (!flag) {
      error = "unknown option " + reader.Argument();
      return false;
    }
    // A flag must take no value; the reader decides this and supplies the error.
    if (!reader.NoValue(error)) return false;
    *flag = true;
  }
  // The loop checked each option on its own. Combinations are checked only after all are read, so
  // the order of options does not matter.
  return CheckCombination(commandLine, error);
}

std::string CreateUsageText() {
  // The text states the exit statuses and the --jobs range, so it must change together with Run
  // and ParseJobCount.
  return R"(Usage: checkwell-create [OPTION]... PATH...
Writes SFV lists: the CRC-32 of every file, in the layout Checkwell writes.
A folder PATH gets one list of its files, inside it and named after it
(Music/Music.sfv). File PATHs go into one list together, in their folder unless
--output names another. Names are written relative to the list's folder with
"/". Left out: SFV files, files another SFV of their folder lists already, links
leading out of the list's folder, and names no SFV line can hold (a line break,
a backslash, a leading ";"), which are named on standard error.

Options:
  -p, --per-folder  one list for every folder below each folder PATH that holds
                    files (Music/Album/Album.sfv), instead of one for the folder
  -r, --recursive   the folder's list also takes the files of its sub folders
  -o, --output FILE write one list of everything given to FILE; every file must
                    lie in FILE's folder or below it
  -f, --force       replace a file of the list's name; never done otherwise
  -j, --jobs N      hash up to N files at once (1 to 256). Default: the number of
                    processors, or 1 on a rotational disk.
  -h, --help        show this text and exit
  -V, --version     show the version and exit

Output: "Created<tab>LIST<tab>N files" for each list written ("1 file"). Problems go to
standard error, naming the file; a progress line is shown there when it is a
terminal. A list is written whole or not at all: it first exists under a
temporary name in the same folder.

Examples:
  checkwell-create ~/Music/Album              ~/Music/Album/Album.sfv
  checkwell-create --per-folder ~/Music       one list in every folder below
  checkwell-create -o set.sfv *.rar           the chosen files

Exit status: 0 when every list was written, 1 when a list was not written (a
file could not be read, a list of that name exists without --force, nothing
to list, or the list could not be written), 2 for a usage error or an argument
that cannot be read, 130 when interrupted (Ctrl-C; no list is left half done).
)";
}
