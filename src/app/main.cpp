// Entry point of the vantorax binary: the desktop shell by default, the
// automation console with --headless.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/DesktopShell.h"
#include "app/ShellOptions.h"
#include "console/Bot.h"
#include "console/CommandLine.h"
#include "console/Console.h"
#include "console/Recorder.h"
#include "console/Replayer.h"
#include "platform/engine/ContentFiles.h"
#include "scenes/GameRuntime.h"

namespace {

// Picks one mode by precedence: a replay wins over a bot, and a bot wins over the console, which
// then runs interactively or from a script file. The return value becomes the process exit code.
int runHeadless(const vx::console::LaunchOptions& options) {
    std::ios::sync_with_stdio(false);
    // With a replay set, only its path, the check flag and the content path are passed on; the
    // record and script settings have no effect.
    if (!options.replay.empty()) {
        vx::console::ReplayOptions replay;
        replay.path = options.replay;
        replay.check = options.check;
        replay.contentPath = options.runtime.contentPath;
        return vx::console::replay(replay, std::cout).exitCode();
    }
    if (!options.bot.empty()) return vx::console::runBotFromCommandLine(options, std::cout);
    // Declared before the console and the recorder, which are both built on it, so it is destroyed
    // after them.
    vx::GameRuntime runtime(options.runtime);
    vx::console::Console console(runtime);
    vx::console::Recorder recorder(runtime);
    std::string error;
    if (!options.record.empty() &&
        !recorder.start(options.record,
                        {options.interactive ? "console" : "script " + options.script, false, false},
                        error)) {
        std::fprintf(stderr, "vantorax: %s\n", error.c_str());
        return 2;
    }
    const int rc = options.interactive ? console.runInteractive(std::cin, std::cout)
                                       : console.runScriptFile(options.script, std::cout);
    // A failure to finish the recording only replaces a successful code: rc 0 becomes 1, while rc
    // 3 stays 3.
    if (recorder.recording() && !recorder.finish(error)) {
        std::fprintf(stderr, "vantorax: %s\n", error.c_str());
        return rc == 0 ? 1 : rc;
    }
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    // The shell's own options first; the console's parser reads the rest.
    std::vector<std::string> args(argv, argv + argc);
    vx::shell::ShellOptions shell;
    std::string error;
    if (!vx::shell::takeShellOptions(args, shell, error)) {
        std::fprintf(stderr, "vantorax: %s\n%s%s", error.c_str(), vx::console::usageText(),
                     vx::shell::shellUsageText());
        return 2;
    }
    std::vector<const char*> rest;
    // These pointers refer into the strings of args, so args must stay unchanged until parsing is
    // done.
    for (const std::string& a : args) rest.push_back(a.c_str());
    vx::console::LaunchOptions options;
    if (!vx::console::parseCommandLine(static_cast<int>(rest.size()), rest.data(), options, error)) {
        std::fprintf(stderr, "vantorax: %s\n%s%s", error.c_str(), vx::console::usageText(),
                     vx::shell::shellUsageText());
        return 2;
    }
    // Help is answered before any content is opened, so an unreadable --content path does not stop
    // it.
    if (options.help) {
        std::fputs(vx::console::usageText(), stdout);
        std::fputs(vx::shell::shellUsageText(), stdout);
        return 0;
    }
    // Done before the mode is chosen, so it covers desktop and headless runs alike; an empty path
    // skips it.
    if (!options.runtime.contentPath.empty()) {
        // A content folder or archive that cannot be read is a bad command line.
        if (!vx::openContent(options.runtime.contentPath, error)) {
            std::fprintf(stderr, "vantorax: --content: %s\n", error.c_str());
            return 2;
        }
    }
    if (options.headless) return runHeadless(options);
    return vx::shell::runDesktop(shell, options);
}
