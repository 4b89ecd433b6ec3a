#pragma once

#include <pugixml.hpp>

#include <string>
#include <vector>

// The list's column widths and sort order as the user left them, kept in the
// configuration beside the window's bounds: `column` children of `mainForm`
// (name, width) and its `sort` attribute (the dataset's sort list, "*" before a
// descending column).
struct TColumnWidth {
  std::string Name;
  int Width = 0;
};

struct TColumnLayout {
  std::vector<TColumnWidth> Widths;
  std::string Sort;
};

// Widths that are not positive numbers, and duplicate names, are left out.
TColumnLayout ReadColumnLayout(const pugi::xml_node& mainForm);
// Replaces what an earlier write stored.
void WriteColumnLayout(pugi::xml_node mainForm, const TColumnLayout& layout);

// The sort list with only the keys that name one of the columns, in order; empty
// when none does.
std::string KnownSortKeys(const std::string& sort, const std::vector<std::string>& columns);
