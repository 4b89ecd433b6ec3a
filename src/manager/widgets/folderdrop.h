#pragma once

#include <string>
#include <vector>

class QMimeData;

// The local folders among what a drag carries, each ending in "/"; files and
// remote places are not taken.
std::vector<std::string> DroppedFolders(const QMimeData* data);

// The launched paths with the folders added that are not among them yet (same
// text, or the same folder on disk).
std::vector<std::string> WithLaunchedFolders(std::vector<std::string> paths,
                                             const std::vector<std::string>& folders);
