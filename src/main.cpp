// The executable: picks the platform backend, builds the command line the
// engine reads as one text, and runs the program.
#include <cstdio>
#include <string>

#include "app/entry.h"
#include "app/globals.h"
#include "platform/platform.h"
#include "screens/placeholder_screens.h"

int main(int argc, char** argv) {
  std::unique_ptr<plat::Platform> platform = plat::CreateFromEnvironment();
  if (!platform) {
    std::fprintf(stderr, "brisel: no platform backend could be started\n");
    return 1;
  }
  plat::Install(std::move(platform));
  // SIGINT and SIGTERM close the window like its close box.
  plat::InstallCloseSignalHandlers();

  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  gApplication.screenFactory = CreateScreen;
  // The platform stays installed until the global objects are gone; their
  // destructors do not touch it, and it is released after them.
  return BriselMain(commandLine.c_str());
}
