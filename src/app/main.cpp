// Entry point of the vantorax binary: the desktop shell by default, the
// automation console with --headless.
#include <cstdio>
#include <iostream>
#include <string>

#include "console/CommandLine.h"
#include "console/Console.h"
#include "scenes/GameRuntime.h"

namespace {

// The windowed game. The desktop shell replaces this function.
int runDesktopShell(const vx::console::LaunchOptions& options) {
    (void)options;
    std::fprintf(stderr, "vantorax: the desktop shell is not built yet; use --headless\n");
    return 2;
}

int runHeadless(const vx::console::LaunchOptions& options) {
    std::ios::sync_with_stdio(false);
    vx::GameRuntime runtime(options.runtime);
    vx::console::Console console(runtime);
    if (options.interactive) return console.runInteractive(std::cin, std::cout);
    return console.runScriptFile(options.script, std::cout);
}

}  // namespace

int main(int argc, char** argv) {
    vx::console::LaunchOptions options;
    std::string error;
    if (!vx::console::parseCommandLine(argc, argv, options, error)) {
        std::fprintf(stderr, "vantorax: %s\n%s", error.c_str(), vx::console::usageText());
        return 2;
    }
    if (options.help) {
        std::fputs(vx::console::usageText(), stdout);
        return 0;
    }
    return options.headless ? runHeadless(options) : runDesktopShell(options);
}
