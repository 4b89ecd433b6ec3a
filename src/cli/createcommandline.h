#pragma once

#include <optional>
#include <string>
#include <vector>

// What checkwell-create was asked to do.
struct TCreateCommandLine {
  std::vector<std::string> Paths;
  bool PerFolder = false;
  bool Recursive = false;
  std::optional<std::string> Output;
  int Jobs = 0;  // 0: decide per disk
  bool Force = false;
  bool Help = false;
  bool Version = false;
};

// Fills commandLine from the arguments (argv[0] excluded). On a usage error returns
// false with a one-line reason.
bool ParseCreateCommandLine(const std::vector<std::string>& arguments,
                            TCreateCommandLine& commandLine, std::string& error);

// The --help text.
std::string CreateUsageText();
