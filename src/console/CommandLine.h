#pragma once
// The vantorax command line:
//   vantorax [--store PATH] [--seed N] [--screen WxH] [--safe-area N] [--content PATH]                 the
//   desktop shell vantorax --headless --script FILE [--store PATH] [--seed N] [--screen WxH] [--safe-area N]
//   [--content PATH] vantorax --headless --console     [--store PATH] [--seed N] [--screen WxH] [--safe-area
//   N] [--content PATH] vantorax --headless --bot careful|naive [--levels 1:1-30,2:1-30] [--store PATH]
//   [--seed N] [--content PATH]
//   --record FILE with the shell, --script or --console writes a recording of the run;
//   vantorax --headless --replay FILE [--check] [--content PATH] plays one again.

#include <string>

#include "scenes/GameRuntime.h"

namespace vx::console {

struct LaunchOptions {
    bool headless = false;
    bool interactive = false;                 // --console
    std::string script;                       // --script FILE
    std::string bot;                          // --bot careful|naive: the autoplay bot
    std::string botLevels = "1:1-30,2:1-30";  // --levels: what the bot plays
    bool help = false;                        // --help: print the usage, exit 0
    std::string record;                       // --record FILE
    std::string replay;                       // --replay FILE
    bool check = false;                       // --check (with --replay)
    RuntimeOptions runtime;
};

// False with `error` naming the bad argument. Headless runs report the
// Android platform; the desktop shell reports "desktop".
bool parseCommandLine(int argc, const char* const* argv, LaunchOptions& out, std::string& error);

// The usage text, one command line a line.
const char* usageText();

}  // namespace vx::console
