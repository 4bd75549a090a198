// Record and replay through the vantorax binary: the command line, a script
// recorded and played again, a rule changed in a copy of the content, and
// recordings that cannot be played.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "RunCommand.h"
#include "console/CommandLine.h"
#include "console/Replayer.h"
#include "platform/engine/Log.h"
#include "scenes/GameRuntime.h"

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;
using vx::console::LaunchOptions;

namespace {

// Relative file names would depend on the directory the tests start in, so the path is built from
// VX_TESTS_DIR. The content test and the refusal test both read this recording and must leave it
// unchanged; altered versions go into the scratch folder.
const std::string kHeadShot = std::string(VX_TESTS_DIR) + "/recordings/mode1_headshot.vxr";

// The arguments reach the shell as they are, so callers must quote paths themselves. Error output
// is discarded, which means the out checked by the tests holds only what the binary prints to
// standard output.
vx::testing::CommandResult run(const std::string& args) {
    return vx::testing::runCommand(std::string("'") + VX_BINARY + "' " + args + " 2>/dev/null");
}

// Single quotes keep spaces and shell characters in the path literal. The path itself must not
// contain a single quote, as that would end the quoting early.
std::string quoted(const fs::path& p) {
    std::string s = "'";
    return s.append(p.string()).append("'");  // appends: GCC 12 misreads "'" + string
}

struct ReplayFixture : vx::testing::ScratchDir {
    const char* prefix() const override { return "vx-replay-"; }
};

TEST(ReplayCommandLine, RecordAndReplayFormsAndTheirClashes) {
    struct Case {
        std::vector<const char*> args;
        // Matched as a substring of the parser's message, so a row may give only the telling part,
        // as "drop --seed" does.
        const char* error;  // empty: accepted
    };
    const Case cases[] = {
        {{"--record", "game.vxr"}, ""},
        {{"--headless", "--script", "a.vxs", "--record", "a.vxr", "--seed", "3"}, ""},
        {{"--headless", "--console", "--record", "a.vxr"}, ""},
        {{"--headless", "--replay", "a.vxr"}, ""},
        {{"--headless", "--replay", "a.vxr", "--check", "--content", "copy"}, ""},
        {{"--replay", "a.vxr"}, "--replay needs --headless"},
        {{"--headless", "--replay", "a.vxr", "--script", "a.vxs"}, "--replay cannot go with --script"},
        {{"--headless", "--replay", "a.vxr", "--console"}, "--replay cannot go with --console"},
        {{"--headless", "--replay", "a.vxr", "--record", "b.vxr"}, "--replay cannot go with --record"},
        {{"--headless", "--replay", "a.vxr", "--store", "s.db"}, "drop --store"},
        {{"--headless", "--replay", "a.vxr", "--seed", "2"}, "drop --seed, --screen and --safe-area"},
        {{"--headless", "--replay", "a.vxr", "--screen", "800x600"}, "drop --seed"},
        {{"--headless", "--script", "a.vxs", "--check"}, "--check needs --replay FILE"},
        {{"--headless", "--replay", "a.vxr", "--bot", "careful"}, "--replay cannot go with --bot"},
        {{"--headless", "--bot", "careful", "--record", "b.vxr"}, "--record cannot go with --bot"},
        {{"--headless", "--replay"}, "--replay needs a value"},
        {{"--record", ""}, "--record needs a file name"},
        {{"--record", "/"}, "--record '/' is a folder"},
    };
    for (const Case& c : cases) {
        // The parser expects the program name at index 0, as main receives it. Each row has at
        // least one argument, so argv[1] in the failure messages is valid.
        std::vector<const char*> argv{"vantorax"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        // Fresh options and a fresh error for each row, so nothing set by one command line leaks
        // into the next.
        LaunchOptions o;
        std::string error;
        const bool ok = vx::console::parseCommandLine(static_cast<int>(argv.size()), argv.data(), o, error);
        // Looks at the first character: an empty string is an accepted row, so the pointer must
        // never be null.
        if (*c.error == 0) {
            EXPECT_TRUE(ok) << argv[1] << ": " << error;
        } else {
            EXPECT_FALSE(ok) << argv[1];
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
}

TEST_F(ReplayFixture, AScriptRecordedHeadlessReplaysToTheSameFinalState) {
    const fs::path script = dir / "tour.vxs";
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // script before the binary is started to read it. The closing "get state.hash" prints the hash
    // that is later compared with the replay's.
    std::ofstream(script) << "boot\n"
                             "until object.PrivacyAcceptButton.active == true 10\n"
                             "press object.PrivacyAcceptButton\n"
                             "until scene.active == MainMenu 20\n"
                             "dt 0.02\n"
                             "run 1\n"
                             "press object.PlayButton\n"
                             "run 0.5\n"
                             "set sdk.primary.user close\n"
                             "press object.FreeCashButton\n"
                             "run 1\n"
                             "expect pref.int.TotalCurrency == 1000\n"
                             "set pref.int.TotalCurrency 250\n"
                             "get state.hash\n";
    const fs::path rec = dir / "tour.vxr";
    const auto made = run("--headless --script " + quoted(script) + " --store " + quoted(dir / "s.db") +
                          " --record " + quoted(rec));
    // A hard stop, because everything below replays the file this run should have written.
    ASSERT_EQ(made.code, 0) << made.out;
    ASSERT_TRUE(fs::exists(rec));

    const auto checked = run("--headless --replay " + quoted(rec) + " --check");
    EXPECT_EQ(checked.code, 0) << checked.out;
    EXPECT_NE(checked.out.find("replay ok: "), std::string::npos) << checked.out;
    const auto plain = run("--headless --replay " + quoted(rec));
    EXPECT_EQ(plain.code, 0) << plain.out;
    const std::size_t at = plain.out.find("state.hash = ");
    ASSERT_NE(at, std::string::npos) << plain.out;
    // "state.hash = " is 13 characters long, so 29 characters take the label plus 16 characters of
    // value. Searching for both together ties the match to the hash line and not to the same
    // digits elsewhere in the output.
    EXPECT_NE(checked.out.find(plain.out.substr(at, 29)), std::string::npos) << "the same final hash";
    // One hash: the console's at the end of the run is the one the replay ends on.
    EXPECT_NE(made.out.find(plain.out.substr(at, 29)), std::string::npos) << made.out << plain.out;
    // The store the recording keeps is the one at launch: the run's own file moved on.
    const auto again = run("--headless --replay " + quoted(rec) + " --check");
    // Comparing the whole output means a repeated check must agree in every printed detail, not
    // just in its verdict.
    EXPECT_EQ(again.out, checked.out);
}

TEST_F(ReplayFixture, AScriptRecordedWithTheRendererPresentReplaysHeadless) {
    // Drawing the game (and taking its picture) changes nothing the replay sees.
    const fs::path script = dir / "drawn.vxs";
    std::ofstream(script) << "boot\n"
                             "until object.PrivacyAcceptButton.active == true 10\n"
                             "screenshot "
                          << (dir / "privacy.png").string()
                          << "\n"
                             "press object.PrivacyAcceptButton\n"
                             "until scene.active == MainMenu 20\n"
                             "run 1\n"
                             "screenshot "
                          << (dir / "menu.png").string()
                          << "\n"
                             "press object.PlayButton\n"
                             "run 1\n";
    const fs::path rec = dir / "drawn.vxr";
    // Bypasses run() because the environment settings must stand before the binary's name. The
    // offscreen and dummy SDL drivers let the game start without --headless on a machine that has
    // no display or sound device.
    const auto made = vx::testing::runCommand(
        "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy '" + std::string(VX_BINARY) + "' --script " +
        quoted(script) + " --store " + quoted(dir / "s.db") + " --record " + quoted(rec) + " 2>/dev/null");
    ASSERT_EQ(made.code, 0) << made.out;
    // Shows that the run really drew a picture; without it a passing replay would say nothing
    // about rendering.
    ASSERT_TRUE(fs::exists(dir / "menu.png"));
    const auto checked = run("--headless --replay " + quoted(rec) + " --check");
    EXPECT_EQ(checked.code, 0) << checked.out;
    EXPECT_NE(checked.out.find("replay ok: "), std::string::npos) << checked.out;
}

TEST_F(ReplayFixture, ARuleChangedInACopyOfTheContentIsFoundAtTheFrameItTakesEffect) {
    // Where level 1 begins in the kept recording: the first frame after which
    // the gameplay scene is up.
    long long loaded = 0;
    {
        vx::log::setEcho(false);
        // This replay runs inside the test process, since the per-frame hook cannot be reached
        // through the binary.
        vx::console::ReplayOptions o;
        o.path = kHeadShot;
        // The hook runs before a frame, so a scene first seen before frame 120 came up during
        // frame 119, and 119 is stored. Zero means not found yet, which keeps later frames from
        // overwriting the first hit.
        o.beforeFrame = [&](vx::GameRuntime& rt, long long frame) {
            if (loaded == 0 && rt.engine().activeScene() == "VantoraxGameplay") loaded = frame - 1;
        };
        std::ostringstream out;
        ASSERT_EQ(vx::console::replay(o, out).outcome, vx::console::ReplayResult::Outcome::Ok) << out.str();
        ASSERT_GT(loaded, 0);
    }
    // The designer moves the sniper's perch at level 1's place one metre.
    const fs::path copy = dir / "content";
    // The recursive option is needed because the files edited and read below sit in subfolders,
    // levels and places.
    fs::copy(std::string(VX_TESTS_DIR) + "/../content", copy, fs::copy_options::recursive);
    const std::string place =
        nlohmann::json::parse(std::ifstream(copy / "levels" / "mode1.json"))["levels"][0]["place"];
    const fs::path places = copy / "places" / "mode1.json";
    // The file is parsed completely into memory here, before the write further down reopens the
    // same path and truncates it.
    nlohmann::json j = nlohmann::json::parse(std::ifstream(places));
    bool moved = false;
    for (nlohmann::json& p : j["places"])
        if (p["id"] == place) {
            // Reading the value as a double works whether the file stores a whole number or a
            // fraction: 12 becomes 13.0.
            p["sniper"]["position"][0] = p["sniper"]["position"][0].get<double>() + 1.0;
            moved = true;
        }
    ASSERT_TRUE(moved) << "no place " << place;
    std::ofstream(places) << j.dump(1);

    // The control run: with the content unchanged the recording passes, so the divergence below
    // comes from the edited copy.
    const auto same = run("--headless --replay '" + kHeadShot + "' --check");
    ASSERT_EQ(same.code, 0) << same.out;
    const auto changed = run("--headless --replay '" + kHeadShot + "' --check --content " + quoted(copy));
    EXPECT_EQ(changed.code, 1) << changed.out;
    EXPECT_NE(changed.out.find("note: the game's content"), std::string::npos) << changed.out;
    // The trailing " (" pins the whole number; without it, an expected frame 119 would also match
    // a divergence at frame 1190.
    EXPECT_NE(changed.out.find("replay diverged at frame " + std::to_string(loaded) + " ("),
              std::string::npos)
        << changed.out;
    EXPECT_NE(changed.out.find("the content differs from the recording's"), std::string::npos) << changed.out;
    // Without --check it plays on until the game can no longer take a recorded
    // input (here the completion panel's tap: the shot from one metre aside
    // misses) or the end differs; never to a quiet finish.
    const auto plain = run("--headless --replay '" + kHeadShot + "' --content " + quoted(copy));
    EXPECT_EQ(plain.code, 1) << plain.out;
    EXPECT_NE(plain.out.find("replay diverged "), std::string::npos) << plain.out;
}

TEST_F(ReplayFixture, RecordingsThatCannotBePlayedAreRefusedAndACutOnePlaysWhatItHolds) {
    const std::string kept = vx::testing::readBytes(kHeadShot);
    std::string newer = kept;
    // Only the byte at offset 8 changes, and the refusal quotes its value as the format. The rest
    // stays intact, so the refusal is down to that byte alone.
    newer[8] = 7;
    vx::testing::writeBytes(dir / "newer.vxr", newer);
    vx::testing::writeBytes(dir / "text.vxr", "boot\n");
    struct Case {
        std::string file;
        const char* says;
    };
    // The last row names a file that is never written, to reach the failure to open.
    const Case cases[] = {
        {(dir / "newer.vxr").string(), "is a recording of format 7 (made by vantorax "},
        {(dir / "text.vxr").string(), "is not a vantorax recording"},
        {(dir / "none.vxr").string(), "cannot open the recording"},
    };
    for (const Case& c : cases) {
        const auto r = run("--headless --replay " + quoted(fs::path(c.file)) + " --check");
        EXPECT_EQ(r.code, 2) << c.file << ": " << r.out;
        // Searching backwards from position 0 can only match at the very start, so this is a
        // starts-with test.
        EXPECT_EQ(r.out.rfind("replay refused: ", 0), 0u) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    }
    // A run that stopped without closing its file: the frames it holds, checked.
    vx::testing::writeBytes(dir / "cut.vxr", kept.substr(0, kept.size() * 3 / 4));
    const auto cut = run("--headless --replay " + quoted(dir / "cut.vxr") + " --check");
    EXPECT_EQ(cut.code, 0) << cut.out;
    EXPECT_NE(cut.out.find("ends without its closing record"), std::string::npos) << cut.out;
    EXPECT_NE(cut.out.find("replay ok: "), std::string::npos) << cut.out;
    // A recording that cannot be written is a bad start, not a silent run.
    const auto unwritable = run("--headless --script " + quoted(dir / "none.vxs") + " --record " +
                                quoted(dir / "no" / "such" / "folder.vxr"));
    // The same exit code as a refused recording, distinct from the 1 that reports a divergence.
    EXPECT_EQ(unwritable.code, 2) << unwritable.out;
}

}  // namespace
