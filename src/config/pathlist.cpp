/*
 * Keeps the search folder list as `path` children of a `paths` element in the configuration
 * document. LoadPathList turns those children into TSearchPath entries. WritePathList sorts the
 * caller's vector in place and rebuilds the children from it, so the caller ends up holding the
 * order that was written. SetPathActive and CountDuplicatePaths match one folder by its exact
 * text.
 */
#include "config/pathlist.h"

#include "config/config.h"
#include "support/strings.h"

#include <algorithm>
#include <stdexcept>

namespace {

constexpr const char* kPathsElement = "paths";
constexpr const char* kPathElement = "path";
constexpr const char* kValueAttribute = "value";
constexpr const char* kActiveAttribute = "active";

}  // namespace

pugi::xml_node FindOrCreatePaths(pugi::xml_document& config) {
  // The XPath "//paths" matches at any depth, so a `paths` element found anywhere is used as it
  // stands. A new one is added under the root only when the document has none.
  if (const pugi::xpath_node found = config.select_node("//paths")) return found.node();
  return ConfigRoot(config).append_child(kPathsElement);
}

std::vector<TSearchPath> LoadPathList(const pugi::xml_node& paths) {
  std::vector<TSearchPath> entries;
  for (const pugi::xml_node child : paths.children()) {
    if (child.type() != pugi::node_element) {
      throw std::runtime_error("The search folders hold a node that is not an element");
    }
    // A `path` without a `value` attribute gives an empty folder, since pugixml returns an empty
    // string for an absent attribute.
    entries.push_back(
        {child.attribute(kValueAttribute).value(), ReadFlag(child, kActiveAttribute, false)});
  }
  return entries;
}

void WritePathList(pugi::xml_node paths, std::vector<TSearchPath>& entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const TSearchPath& a, const TSearchPath& b) {
    return CompareTextASCII(a.Folder, b.Folder) < 0;
  });
  while (pugi::xml_node child = paths.first_child()) paths.remove_child(child);
  for (const TSearchPath& entry : entries) {
    pugi::xml_node path = paths.append_child(kPathElement);
    WriteText(path, kValueAttribute, entry.Folder);
    WriteFlag(path, kActiveAttribute, entry.Active);
  }
}

// Example: with entries "a/", "b/", "a/" and folder "a/", except 0 gives 1 and except -1 gives 2.
int CountDuplicatePaths(const std::vector<TSearchPath>& entries, const std::string& folder,
                        int except) {
  int count = 0;
  for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
    // Exact: on Linux folders that differ in letter case only are two folders.
    if (i != except && entries[static_cast<size_t>(i)].Folder == folder) ++count;
  }
  return count;
}

bool SetPathActive(pugi::xml_node paths, const std::string& folder, bool active) {
  // Only `path` children are searched, and the first match wins, so a second entry with the same
  // folder keeps its flag.
  for (pugi::xml_node child : paths.children(kPathElement)) {
    if (folder == child.attribute(kValueAttribute).value()) {
      WriteFlag(child, kActiveAttribute, active);
      return true;
    }
  }
  return false;
}
