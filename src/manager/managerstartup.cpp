/*
 * Takes the paths another program handed over in a file, one per line, and keeps those that are
 * existing folders. Also reads and writes the main window's startup and closing state in the
 * configuration. Bad lines stay in TakeLaunchPaths' result, so KeepExistingFolders must run before
 * the paths are used as folders.
 */
#include "manager/managerstartup.h"

#include "config/atomicfile.h"
#include "config/config.h"
#include "config/options.h"
#include "support/debug.h"
#include "support/files.h"
#include "support/paths.h"

#include <sys/stat.h>

#include <cstdio>
#include <stdexcept>

std::vector<std::string> TakeLaunchPaths(const std::string& file, const TReportEvent& onReport) {
  std::vector<std::string> paths;
  struct stat st {};
  // An empty name or a missing file gives no paths and no report.
  if (file.empty() || ::stat(file.c_str(), &st) != 0) return paths;
  std::string text;
  try {
    text = ReadRegularFile(file);
  } catch (const std::exception& error) {
    // Another program's hand-over that cannot be taken is worth knowing about.
    DebugError(error);
    // On a failed read, the file is left in place after the error is logged and reported.
    if (onReport) onReport(error.what());
    return paths;
  }
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // Written by a program from the other world, lines may end in CR LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    paths.push_back(std::move(line));
    // A final newline adds no empty path, since start then reaches the end; blank lines in between
    // do become empty strings.
    start = end + 1;
  }
  // The file is removed only after a successful read, and a failed removal is not reported.
  std::remove(file.c_str());
  return paths;
}

void KeepExistingFolders(std::vector<std::string>& paths) {
  // Removes empty paths and paths that are not existing directories, in place and keeping order.
  std::erase_if(paths,
                [](const std::string& path) { return path.empty() || !DirectoryExists(path); });
}

std::string LaunchPathsTip(const std::vector<std::string>& paths) {
  std::string tip = "Launched with the following paths\r\r";
  for (std::size_t i = 0; i < paths.size(); ++i) tip += (i > 0 ? "\r\n" : "") + paths[i];
  return tip;
}

TWindowBounds ReadMainFormBounds(const pugi::xml_node& element, int screenHeight) {
  return ReadWindowBounds(element, {30, 20, screenHeight - 60, 690});
}

std::optional<TRunMode> DefaultLoadRun(const pugi::xml_document& config) {
  switch (ReadOption(config, kDefaultLoadAction)) {
    case 0:
      return TRunMode::SearchOnly;
    case 1:
      return TRunMode::SearchAndCheckAll;
    // Any option value other than 0 or 1 means no run at load.
    default:
      return std::nullopt;
  }
}

void WriteClosingState(pugi::xml_document& config, const std::string& filter,
                       const TWindowBounds& bounds) {
  pugi::xml_node root = ConfigRoot(config);
  // Writes the root's current value of this attribute back to it, so the attribute is present
  // after every close.
  WriteText(root, kCurrentDirAttribute, ReadText(root, kCurrentDirAttribute, ""));
  // An empty filter removes the attribute instead of storing an empty one.
  if (filter.empty())
    root.remove_attribute(kFilterAttribute);
  else
    WriteText(root, kFilterAttribute, filter);
  // The main form element is created when the configuration lacks it.
  WriteWindowBounds(FindOrCreateChild(config, kMainFormElement), bounds);
}
