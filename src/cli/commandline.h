#pragma once

#include <optional>
#include <string>
#include <vector>

// What checkwell-verify was asked to do.
struct TVerifyCommandLine {
  std::vector<std::string> Paths;
  int Jobs = 0;  // 0: decide per disk
  bool Quiet = false;
  std::optional<std::string> ConfigPath;
  // --format: none for the console lines, else "csv" or "json".
  std::optional<std::string> Format;
  // --manager: the manager's search and check, recorded in its configuration.
  bool Manager = false;
  std::string ManagerMode = "all";  // --mode: "all" or "waiting"
  std::optional<int> RecheckOlderThanDays;
  int WaitSeconds = 0;  // --wait: for a manager that has the configuration open
  bool Help = false;
  bool Version = false;
};

// Fills commandLine from the arguments (argv[0] excluded). On a usage error returns
// false with a one-line reason.
bool ParseCommandLine(const std::vector<std::string>& arguments, TVerifyCommandLine& commandLine,
                      std::string& error);

// The --help text, which also documents the output format.
std::string UsageText();
