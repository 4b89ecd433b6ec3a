#include "cli/createcommand.h"
#include "cli/createcommandline.h"
#include "cli/interruptwatcher.h"
#include "cli/verifycommand.h"

#include "checkwell_version.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  // Unset, TZ makes the C library look at /etc/localtime again for every time it
  // converts; naming that same file keeps the meaning and converts once.
  if (!std::getenv("TZ")) ::setenv("TZ", ":/etc/localtime", 1);

  TCreateCommandLine commandLine;
  std::string error;
  if (!ParseCreateCommandLine(std::vector<std::string>(argv + 1, argv + argc), commandLine,
                              error)) {
    std::fprintf(stderr, "checkwell-create: %s\nTry 'checkwell-create --help'.\n", error.c_str());
    return kExitUsage;
  }
  if (commandLine.Help) {
    std::fputs(CreateUsageText().c_str(), stdout);
    return kExitVerified;
  }
  if (commandLine.Version) {
    std::printf("checkwell-create %s\n", CHECKWELL_FILE_VERSION);
    return kExitVerified;
  }
  const TInterruptWatcher interrupts;
  TCreateCommand command(commandLine, stdout, stderr, &interrupts);
  return command.Run();
}
