/*
 * Turns what a drag carries into folder paths and merges such folders into the launched paths so
 * that none appears twice.
 */
#include "manager/widgets/folderdrop.h"

#include "support/paths.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <filesystem>

namespace {

// Compares the text first, after both get a trailing delimiter, so "x/y" matches "x/y/" without
// touching the disk. Otherwise it asks the file system, passing an error_code so a missing path
// counts as different instead of throwing.
bool SameFolder(const std::string& a, const std::string& b) {
  if (IncludeTrailingPathDelimiter(a) == IncludeTrailingPathDelimiter(b)) return true;
  std::error_code error;
  return std::filesystem::equivalent(a, b, error);
}

}  // namespace

std::vector<std::string> DroppedFolders(const QMimeData* data) {
  std::vector<std::string> folders;
  if (data == nullptr || !data->hasUrls()) return folders;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) continue;
    const QString path = url.toLocalFile();
    // isDir drops files and missing paths. encodeName gives the local 8-bit file name before the
    // delimiter is added.
    if (QFileInfo(path).isDir())
      folders.push_back(IncludeTrailingPathDelimiter(QFile::encodeName(path).toStdString()));
  }
  return folders;
}

std::vector<std::string> WithLaunchedFolders(std::vector<std::string> paths,
                                             const std::vector<std::string>& folders) {
  for (const std::string& folder : folders) {
    // Each folder is compared with paths that already includes folders added earlier in this loop,
    // so repeats within folders are dropped too.
    if (std::none_of(paths.begin(), paths.end(),
                     [&](const std::string& path) { return SameFolder(path, folder); }))
      paths.push_back(folder);
  }
  return paths;
}
