/*
 * Feeds argument lists to ParseCreateCommandLine and compares the jobs count and paths it yields
 * with each case. The cases cover the three spellings of a jobs value and "--" turning later dash
 * arguments into paths. They also cover four refused lines: a value on a flag, an option missing
 * its value, an unknown option, and no path.
 */
#include "cli/createcommandline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct TParseCase {
  const char* name;
  std::vector<std::string> arguments;
  bool parses;
  int jobs;
  std::vector<std::string> paths;
};

class CreateCommandLine : public ::testing::TestWithParam<TParseCase> {};

TEST_P(CreateCommandLine, ReadsOptionsAsTheVerifierDoes) {
  TCreateCommandLine commandLine;
  std::string error;
  EXPECT_EQ(ParseCreateCommandLine(GetParam().arguments, commandLine, error), GetParam().parses)
      << error;
  if (!GetParam().parses) return;
  EXPECT_EQ(commandLine.Jobs, GetParam().jobs);
  EXPECT_EQ(commandLine.Paths, GetParam().paths);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CreateCommandLine,
    ::testing::Values(TParseCase{"attached_short", {"-j4", "a"}, true, 4, {"a"}},
                      TParseCase{"after_equals", {"--jobs=3", "a"}, true, 3, {"a"}},
                      TParseCase{"next_argument", {"--jobs", "2", "a"}, true, 2, {"a"}},
                      TParseCase{"end_of_options", {"--", "-r", "-"}, true, 0, {"-r", "-"}},
                      TParseCase{"value_on_a_flag", {"--force=yes", "a"}, false, 0, {}},
                      TParseCase{"value_missing", {"a", "-o"}, false, 0, {}},
                      TParseCase{"unknown", {"--fast", "a"}, false, 0, {}},
                      TParseCase{"no_path", {"-f"}, false, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
