// Picks the backend for the real executable: BRISEL_PLATFORM=headless gives
// the headless one (configured from its own environment variables), anything
// else the SDL one.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/headless/headless_platform.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_platform.h"

namespace plat {

std::unique_ptr<Platform> CreateFromEnvironment() {
  const char* which = std::getenv("BRISEL_PLATFORM");
  if (which && std::strcmp(which, "headless") == 0) {
    auto headless = std::make_unique<HeadlessPlatform>();
    std::string error;
    if (!headless->ConfigureFromEnvironment(&error)) {
      std::fprintf(stderr, "brisel: %s\n", error.c_str());
      return nullptr;
    }
    return headless;
  }
  return CreateSdlPlatform();
}

}  // namespace plat
