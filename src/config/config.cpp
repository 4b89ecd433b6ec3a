/*
 * Locates, loads and saves the XML configuration, and reads and writes its root's attributes. The
 * file lies beside the program when it is already there or that folder is writable, else in the
 * user's configuration folder. LoadConfig gives a missing file an empty "config" root, and
 * SaveConfig writes the whole document atomically after creating its folder. Every option helper
 * works on the root element from ConfigRoot, which throws when there is none. Flags are stored as
 * "Y" or "N".
 */
#include "config/config.h"

#include "config/atomicfile.h"
#include "config/options.h"
#include "config/udfxml.h"
#include "support/files.h"
#include "support/paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace {

constexpr const char* kProgramFolderName = "checkwell";
constexpr const char* kLaunchPathsFileName = "LaunchPaths.txt";

// stat follows links, so a link to a missing file counts as absent.
bool PathExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// An empty folder stands for the current directory.
bool IsWritableFolder(const std::string& folder) {
  return ::access(folder.empty() ? "." : folder.c_str(), W_OK) == 0;
}

// An unset or empty HOME falls back to the password entry, and without one to "/".
std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir != nullptr) {
    return user->pw_dir;
  }
  return "/";
}

// $XDG_CONFIG_HOME/checkwell/; a relative XDG_CONFIG_HOME is ignored, as the
// freedesktop base directory rules ask.
std::string UserConfigFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const std::string base = xdg != nullptr && xdg[0] == '/'
                               ? std::string(xdg)
                               : IncludeTrailingPathDelimiter(HomeFolder()) + ".config";
  // The result always ends in a slash, for example "~/.config/checkwell/" when XDG_CONFIG_HOME is
  // unset.
  return IncludeTrailingPathDelimiter(base) + kProgramFolderName + "/";
}

// Beside the program when the file is already there or could be written there
// (portable use), else in the user's configuration folder.
std::string BesideProgramOrUserFolder(const std::string& programPath, const std::string& fileName) {
  const std::string programFolder = ExtractFilePath(programPath);
  const std::string beside = programFolder + fileName;
  // A file already beside the program is used even when that folder cannot be written.
  if (PathExists(beside) || IsWritableFolder(programFolder)) return beside;
  return UserConfigFolder() + fileName;
}

void CreateFolderOf(const std::string& path) {
  const std::string folder = ExtractFilePath(path);
  // A bare file name lives in the current directory, which needs no creating.
  if (folder.empty()) return;
  std::error_code error;
  // create_directories succeeds without change when the folder already exists.
  std::filesystem::create_directories(folder, error);
  if (error) {
    throw std::runtime_error("Cannot create the folder " + folder + ": " + error.message());
  }
}

}  // namespace

pugi::xml_node ConfigRoot(const pugi::xml_document& config) {
  const pugi::xml_node root = config.document_element();
  if (!root) throw std::runtime_error("The configuration document has no root element");
  return root;
}

pugi::xml_node FindOrCreateChild(pugi::xml_document& config, const char* name) {
  pugi::xml_node root = ConfigRoot(config);
  pugi::xml_node child = root.child(name);
  // Reuses the first child of that name; only when there is none is one appended.
  return child ? child : root.append_child(name);
}

bool ReadFlag(const pugi::xml_node& node, const char* name, bool defaultValue) {
  const pugi::xml_attribute attribute = node.attribute(name);
  // Only exactly "Y" reads true; "y", "N" or an empty value read false, and only an absent
  // attribute gets the default.
  return attribute ? std::strcmp(attribute.value(), "Y") == 0 : defaultValue;
}

// A hand-edited value that is not a whole number (or does not fit) reads as if
// the attribute were absent: a window bound or option code always has a
// meaningful default, whereas 0 might put a window off screen or pick a choice.
int ReadInt(const pugi::xml_node& node, const char* name, int defaultValue) {
  const pugi::xml_attribute attribute = node.attribute(name);
  if (!attribute) return defaultValue;
  std::string_view text = attribute.value();
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  // from_chars takes no leading plus, so it is dropped here; for example " +42 " reads 42, while
  // "42px" or "" read as the default.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return defaultValue;
  return value;
}

std::string ReadText(const pugi::xml_node& node, const char* name,
                     const std::string& defaultValue) {
  const pugi::xml_attribute attribute = node.attribute(name);
  // A present but empty attribute gives "", not the default.
  return attribute ? std::string(attribute.value()) : defaultValue;
}

// Unlike ReadText, this tells an absent attribute from an empty one.
std::optional<std::string> ReadAttribute(const pugi::xml_node& node, const char* name) {
  const pugi::xml_attribute attribute = node.attribute(name);
  if (!attribute) return std::nullopt;
  return std::string(attribute.value());
}

void WriteFlag(pugi::xml_node node, const char* name, bool value) {
  SetAttribute(node, name, value ? "Y" : "N");
}

void WriteInt(pugi::xml_node node, const char* name, int value) {
  SetAttribute(node, name, std::to_string(value));
}

void WriteText(pugi::xml_node node, const char* name, const std::string& value) {
  SetAttribute(node, name, value);
}

// The file is named after the program with its extension changed to ".xml".
std::string ConfigFilePath(const std::string& programPath) {
  return BesideProgramOrUserFolder(programPath,
                                   ChangeFileExt(ExtractFileName(programPath), ".xml"));
}

std::string LaunchPathsFilePath(const std::string& programPath) {
  return BesideProgramOrUserFolder(programPath, kLaunchPathsFileName);
}

void LoadConfig(pugi::xml_document& config, const std::string& path) {
  struct stat st {};
  // Only a missing file counts as the first start; any other stat failure goes on to the read,
  // which reports it.
  if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) {
    // The first start.
    config.reset();
    config.append_child("config");
    return;
  }
  LoadXMLText(config, ReadRegularFile(path));
  // Rejects a file that parsed but has no root element.
  ConfigRoot(config);
}

std::string ConfigText(const pugi::xml_document& config) {
  std::ostringstream text;
  // Written as UTF-8 with two-space indentation.
  config.save(text, "  ", pugi::format_default, pugi::encoding_utf8);
  return text.str();
}

void SaveConfig(const pugi::xml_document& config, const std::string& path) {
  // Checked before anything touches the disk, so a document without a root never replaces the
  // file.
  ConfigRoot(config);
  const std::string text = ConfigText(config);
  CreateFolderOf(path);
  WriteFileAtomically(path, text);
}

bool ReadOption(const pugi::xml_document& config, const TFlagOption& option) {
  return ReadFlag(ConfigRoot(config), option.Name, option.Default);
}

int ReadOption(const pugi::xml_document& config, const TChoiceOption& option) {
  // NoDefault is returned when the attribute is absent or not a whole number.
  return ReadInt(ConfigRoot(config), option.Name, option.NoDefault);
}

void WriteOption(pugi::xml_document& config, const TFlagOption& option, bool value) {
  WriteFlag(ConfigRoot(config), option.Name, value);
}

void WriteOption(pugi::xml_document& config, const TChoiceOption& option, int value) {
  WriteInt(ConfigRoot(config), option.Name, value);
}
