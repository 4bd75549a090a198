// The vantorax binary as scripts and drivers see it: arguments, exit codes,
// the script runner and the interactive console over a pipe.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "RunCommand.h"
#include "console/CommandLine.h"

namespace fs = std::filesystem;
using vx::console::LaunchOptions;
using vx::console::parseCommandLine;

namespace {

using RunResult = vx::testing::CommandResult;

// Runs the binary through the shell with stdout captured (stderr, the game's
// log, is dropped).
RunResult runBinary(const std::string& args, const std::string& stdinFile = {}) {
    // The program and file names are wrapped in single quotes so that spaces in a path survive the
    // shell. The arguments go in as they are, which leaves quoting the paths inside them to the
    // caller.
    std::string cmd = std::string("'") + VX_BINARY + "' " + args;
    if (!stdinFile.empty()) cmd += " < '" + stdinFile + "'";
    cmd += " 2>/dev/null";
    return vx::testing::runCommand(cmd);
}

// Gives each test a scratch folder through its base, which also supplies write() for the script
// files used below.
struct BinaryFixture : vx::testing::ScratchDir {
    const char* prefix() const override { return "vx-console-"; }
    // Starts with a space so that it can be appended straight to other arguments. Runs that pass
    // the same name share their saved values, and a different name starts with an empty store.
    std::string store(const char* name = "store.db") const {
        return " --store '" + (dir / name).string() + "'";
    }
};

// First runs a table of launches through the parser in-process, then checks on one full command
// line that the values land in the right options.
TEST(ConsoleCommandLine, ParsesTheLaunchForms) {
    struct Case {
        std::vector<const char*> args;
        bool ok;
        // Matched as a part of the message, so the words around it are free to change.
        const char* error;  // part of the message when !ok
    };
    // No arguments at all is a valid launch, while --headless alone is not, as nothing would drive
    // the run. Script, console and bot exclude one another. Numbers are checked for range as well
    // as form: a seed of -1 and a screen of 0x600 are refused.
    const Case cases[] = {
        {{"--headless", "--script", "a.vxs"}, true, ""},
        {{"--headless", "--console", "--store", "s.db", "--seed", "7", "--screen", "800x600"}, true, ""},
        {{}, true, ""},
        {{"--headless"}, false, "needs --script FILE, --console or --bot"},
        {{"--headless", "--bot", "careful", "--console"}, false, "cannot go together"},
        {{"--headless", "--bot", "reckless"}, false, "--bot 'reckless' is not careful or naive"},
        {{"--bot", "careful"}, false, "--bot needs --headless"},
        {{"--headless", "--console", "--script", "a"}, false, "cannot go together"},
        {{"--script", "a.vxs"}, false, "--script needs --headless"},
        {{"--headless", "--script"}, false, "--script needs a value"},
        {{"--headless", "--console", "--seed", "x"}, false, "--seed 'x'"},
        {{"--headless", "--console", "--seed", "-1"}, false, "--seed '-1'"},
        {{"--headless", "--console", "--screen", "800"}, false, "--screen '800'"},
        {{"--headless", "--console", "--screen", "0x600"}, false, "--screen '0x600'"},
        {{"--headless", "--console", "--fast"}, false, "unknown argument '--fast'"},
        {{"--headless", "--script", "/"}, false, "--script '/' is a folder"},
    };
    for (const Case& c : cases) {
        // The parser expects the program's name in front, as main receives it; the rows leave it
        // out.
        std::vector<const char*> argv{"vantorax"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        // Fresh options and an empty message for each row, so that nothing carries over from the
        // row before.
        LaunchOptions o;
        std::string error;
        EXPECT_EQ(parseCommandLine(static_cast<int>(argv.size()), argv.data(), o, error), c.ok) << error;
        if (!c.ok) {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
    // Nine entries with the program's name, which is the count passed to the parser below.
    const char* argv[] = {"vantorax", "--headless", "--console", "--store", "s.db",
                          "--seed",   "7",          "--screen",  "800x600"};
    LaunchOptions o;
    std::string error;
    ASSERT_TRUE(parseCommandLine(9, argv, o, error));
    EXPECT_TRUE(o.interactive);
    EXPECT_EQ(o.runtime.storePath, "s.db");
    EXPECT_EQ(o.runtime.seed, 7u);
    EXPECT_EQ(o.runtime.screenWidth, 800);
    EXPECT_EQ(o.runtime.screenHeight, 600);
    // Not on the command line: this is the default the options keep.
    EXPECT_EQ(o.runtime.platform, "android");
}

// Exit code 2 is for a launch that is refused, as opposed to 1 for a script that ran and failed.
TEST_F(BinaryFixture, BadArgumentsExitTwo) {
    EXPECT_EQ(runBinary("--headless").code, 2);
    EXPECT_EQ(runBinary("--headless --console --seed nope").code, 2);
    EXPECT_EQ(runBinary("--headless --console --screen 10").code, 2);
    // A folder is turned down while the arguments are read, so no script starts and no closing
    // "passed" line may appear.
    const RunResult folder = runBinary("--headless --script '" + dir.string() + "'" + store());
    EXPECT_EQ(folder.code, 2);
    EXPECT_EQ(folder.out.find("passed"), std::string::npos) << folder.out;
}

// Three runs, three endings: all pass gives 0, failures give 1, and a script that cannot be opened
// also gives 1.
TEST_F(BinaryFixture, ScriptExitCodesFollowTheClosingLine) {
    const std::string pass =
        write("pass.vxs", "set pref.int.a 3\nexpect pref.int.a == 3\nexpect screen.width == 800\n");
    RunResult r = runBinary("--headless --script '" + pass + "' --screen 800x600" + store());
    EXPECT_EQ(r.out, "2 passed, 0 failed\n");
    EXPECT_EQ(r.code, 0);

    // The failed expect on the first line does not stop the script, but the unknown command does:
    // the second get prints nothing. The closing line counts both as failures, 0 passed and 2
    // failed.
    const std::string fail =
        write("fail.vxs", "expect pref.int.a == 3\nget pref.int.a\nnonsense\nget pref.int.a\n");
    // Uses another store, because the first script saved pref.int.a as 3 in the default one and
    // the expect would then hold.
    r = runBinary("--headless --script '" + fail + "'" + store("other.db"));
    EXPECT_EQ(r.out,
              "FAIL line 1: pref.int.a = 0, expected == 3\n"
              "pref.int.a = 0\n"
              "ERROR line 3: unknown command 'nonsense' (commands: boot, load, frames, run, until, dt, seed, "
              "get, set, call, press, expect, input, look, aim, find, ray, touch, screenshot, quit)\n"
              "0 passed, 2 failed\n");
    EXPECT_EQ(r.code, 1);

    r = runBinary("--headless --script '" + (dir / "absent.vxs").string() + "'" + store());
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out.rfind("ERROR line 0: cannot open script", 0), 0u) << r.out;
}

// Two separate processes share one store file, so the second can see the values just through what
// the first saved. The string holds a space to show that it comes back whole.
TEST_F(BinaryFixture, ValuesSurviveARestartOnTheSameStore) {
    const std::string first =
        write("first.vxs", "set pref.int.TotalCurrency 1500\nset pref.string.who \"a b\"\n");
    ASSERT_EQ(runBinary("--headless --script '" + first + "'" + store()).code, 0);
    const std::string second =
        write("second.vxs", "expect pref.int.TotalCurrency == 1500\nexpect pref.string.who == \"a b\"\n");
    RunResult r = runBinary("--headless --script '" + second + "'" + store());
    EXPECT_EQ(r.out, "2 passed, 0 failed\n");
}

TEST_F(BinaryFixture, InteractiveConsoleOverAPipe) {
    const std::string in = write("in.txt",
                                 "set pref.int.x 5\n"
                                 "get pref.int.x\n"
                                 "\n"
                                 "get nowhere.x\n"
                                 "expect pref.int.x > 4\n"
                                 "quit\n");
    RunResult r = runBinary("--headless --console" + store(), in);
    EXPECT_EQ(
        r.out,
        "ok\n"
        "pref.int.x = 5\n"
        "ERROR line 4: get: unknown path root 'nowhere' in 'nowhere.x': not a component type, nor one of "
        "object, pref, time, scene, ray, analytics, toasts, log, os, quality, screen, state, sdk, mission\n"
        "ok\n"
        "1 passed, 1 failed\n");
    EXPECT_EQ(r.code, 1);
}

}  // namespace
