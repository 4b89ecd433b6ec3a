/*
 * Reads and writes the list's column widths and sort list as `column` children and a `sort`
 * attribute of a configuration node. It also cuts a stored sort list down to the keys that name
 * existing columns. Writing first removes every `column` child, so widths from earlier writes
 * never pile up.
 */
#include "manager/columnlayout.h"

#include "support/strings.h"

#include <algorithm>
#include <charconv>
#include <set>

namespace {

constexpr const char* kColumnElement = "column";
constexpr const char* kSortAttribute = "sort";
// Wider than any screen is a hand-edited mistake, not a width.
constexpr int kWidestColumn = 10000;

// Only spaces are trimmed, not tabs: "  a b " gives "a b", and text of spaces alone gives empty.
std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

TColumnLayout ReadColumnLayout(const pugi::xml_node& mainForm) {
  TColumnLayout layout;
  std::set<std::string> seen;
  for (const pugi::xml_node column : mainForm.children(kColumnElement)) {
    const std::string name = column.attribute("name").value();
    const std::string text = column.attribute("width").value();
    int width = 0;
    // The whole text must be the number, since from_chars stops at the first non-digit: "80px"
    // leaves end short and is skipped, while "-5" parses but then fails width <= 0.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), width);
    // The name goes into seen last, so a rejected entry does not claim its name: a first "Size"
    // with a bad width still lets a later valid "Size" in.
    if (name.empty() || error != std::errc() || end != text.data() + text.size() || width <= 0 ||
        width > kWidestColumn || !seen.insert(name).second)
      continue;
    layout.Widths.push_back({name, width});
  }
  layout.Sort = mainForm.attribute(kSortAttribute).value();
  return layout;
}

void WriteColumnLayout(pugi::xml_node mainForm, const TColumnLayout& layout) {
  while (const pugi::xml_node old = mainForm.child(kColumnElement)) mainForm.remove_child(old);
  for (const TColumnWidth& width : layout.Widths) {
    pugi::xml_node column = mainForm.append_child(kColumnElement);
    column.append_attribute("name") = width.Name.c_str();
    column.append_attribute("width") = width.Width;
  }
  mainForm.remove_attribute(kSortAttribute);
  // An empty sort leaves no attribute at all rather than an empty one.
  if (!layout.Sort.empty()) mainForm.append_attribute(kSortAttribute) = layout.Sort.c_str();
}

std::string KnownSortKeys(const std::string& sort, const std::vector<std::string>& columns) {
  std::string known;
  std::string rest = sort, item;
  while (NextToken(rest, ",", item)) {
    const std::string key = Trimmed(item);
    // The lookup drops one leading '*', but the key keeps it: "Name, *Size,Foo" with columns Name
    // and Size gives "Name,*Size", and repeated keys are kept.
    const std::string name = key.starts_with('*') ? key.substr(1) : key;
    if (name.empty() || std::find(columns.begin(), columns.end(), name) == columns.end()) continue;
    known += (known.empty() ? "" : ",") + key;
  }
  return known;
}
