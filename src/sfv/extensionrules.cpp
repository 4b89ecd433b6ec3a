#include "sfv/extensionrules.h"

#include "support/strings.h"

#include <string_view>

// A backslash separates folders too: names listed in SFVs made on Windows use it.
std::string FileExtension(const std::string& fileName) {
  const std::size_t dot = fileName.find_last_of("./\\");
  if (dot == std::string::npos || fileName[dot] != '.') return {};
  return LowerCaseASCII(std::string_view(fileName).substr(dot));
}

std::optional<std::string> FindExtensionAction(const pugi::xml_document& config,
                                               const std::string& fileName) {
  // The extension travels as a variable, never spliced into the query text, so an
  // extension holding an apostrophe or a quote matches like any other.
  pugi::xpath_variable_set variables;
  variables.set("extension", FileExtension(fileName).c_str());
  const pugi::xpath_query query("//extension[@value = $extension]", &variables);
  const pugi::xpath_node rule = query.evaluate_node(config);
  if (!rule) return std::nullopt;
  // A rule without an action cannot come from the Extensions dialog; it reads as
  // an empty action, which the parse treats like "N".
  return std::string(rule.node().attribute("action").value());
}

namespace {

// What identifies the rules an `extensions` element holds, piece by piece.
template <typename TPiece>
void FingerprintPieces(const pugi::xml_node& extensions, const TPiece& piece) {
  using namespace std::string_view_literals;
  for (const pugi::xml_node& child : extensions.children()) {
    piece("\0"sv);
    piece(child.name());
    for (const pugi::xml_attribute& attribute : child.attributes()) {
      piece("\1"sv);
      piece(attribute.name());
      piece("="sv);
      piece(attribute.value());
    }
  }
}

}  // namespace

std::string TExtensionRules::Fingerprint(const pugi::xml_node& extensions) {
  std::string fingerprint;
  FingerprintPieces(extensions, [&fingerprint](std::string_view piece) { fingerprint += piece; });
  return fingerprint;
}

// Compared piece by piece: asked once for every row a search adds, building the
// fingerprint each time took a few per cent of that.
bool TExtensionRules::Unchanged(const pugi::xml_node& extensions) const {
  std::size_t at = 0;
  bool same = true;
  FingerprintPieces(extensions, [this, &at, &same](std::string_view piece) {
    same = same && fingerprint_.size() - at >= piece.size() &&
           fingerprint_.compare(at, piece.size(), piece) == 0;
    at += same ? piece.size() : 0;
  });
  return same && at == fingerprint_.size();
}

void TExtensionRules::Refresh(const pugi::xml_document& config) {
  if (document_ == &config) {
    const pugi::xml_node extensions =
        extensions_ ? extensions_ : config.document_element().child("extensions");
    if (extensions == extensions_ && Unchanged(extensions)) return;
  }
  actions_.clear();
  for (const pugi::xpath_node& rule : config.select_nodes("//extension")) {
    actions_.try_emplace(rule.node().attribute("value").value(),
                         rule.node().attribute("action").value());
  }
  document_ = &config;
  extensions_ = config.select_node("//extensions").node();
  fingerprint_ = Fingerprint(extensions_);
}

std::optional<std::string> TExtensionRules::Find(const std::string& fileName) const {
  const auto found = actions_.find(FileExtension(fileName));
  if (found == actions_.end()) return std::nullopt;
  return found->second;
}
