// The outside pages' configuration file, and values that must survive a
// restart of the binary: the volumes and the privacy acceptance.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "RunCommand.h"
#include "menus/Links.h"

namespace fs = std::filesystem;

namespace {

// Checks the loader of the outside pages' links against good, partial and broken files, then
// checks that saved values outlive the process by launching the real program twice. The scratch
// directory holds the test's files; runScript writes a console script there, runs the binary
// headless on a store file beside it and hands back the output and exit code. The store's path is
// the same for each call in a test, so a second call starts from what the first one saved.
struct TempDir : vx::testing::ScratchDir {
    const char* prefix() const override { return "vx-menus-"; }
    // Runs a console script against the store in `dir`; returns its output.
    std::string runScript(const std::string& script, int& code) {
        const std::string path = write("run.vxs", script);
        // The quotes keep a path with spaces in one piece for the shell. The error stream is
        // dropped so that it cannot mix with the script's results, which one test compares as a
        // whole.
        const vx::testing::CommandResult r =
            vx::testing::runCommand(std::string("'") + VX_BINARY + "' --headless --script '" + path +
                                    "' --store '" + (dir / "store.db").string() + "' 2>/dev/null");
        code = r.code;
        return r.out;
    }
};

TEST_F(TempDir, LinksFileGivesEveryPageOrSaysWhichIsMissing) {
    Links l;
    std::string errors;
    EXPECT_TRUE(loadLinks(std::string(VX_CONTENT_DIR) + "/config/links.json", l, errors));
    EXPECT_EQ(errors, "");
    // rfind from position 0 can match only at the start, so this is a prefix test.
    for (const std::string* page : {&l.storePage, &l.developerPage, &l.privacyPolicy, &l.carStunt,
                                    &l.shooting, &l.bikeStunt, &l.busSimulator, &l.parkingGame})
        EXPECT_EQ(page->rfind("https://", 0), 0u) << *page;
    EXPECT_NE(l.storePage, l.carStunt);

    // Three kinds of fault in one file: "shooting" has the wrong type, "developerPage" is empty
    // and "parkingGame" is absent. The other five fields are valid.
    const std::string partial = write("partial.json", R"({"storePage": "https://a.example/x", "shooting": 5,
        "developerPage": "", "privacyPolicy": "https://a.example/p", "carStunt": "https://a.example/c",
        "bikeStunt": "https://a.example/b", "busSimulator": "https://a.example/bus"})");
    errors.clear();
    // A faulty field does not fail the load; it is reported in the errors. The struct still holds
    // the pages of the first load, so the empty texts below also show that old values are cleared.
    EXPECT_TRUE(loadLinks(partial, l, errors));
    EXPECT_EQ(l.storePage, "https://a.example/x");
    EXPECT_EQ(l.shooting, "");
    EXPECT_EQ(l.parkingGame, "");
    EXPECT_NE(errors.find("field \"shooting\" must be a non-empty text"), std::string::npos) << errors;
    EXPECT_NE(errors.find("field \"developerPage\" must be a non-empty text"), std::string::npos) << errors;
    EXPECT_NE(errors.find("field \"parkingGame\" is missing"), std::string::npos) << errors;

    // The first text does not parse and the second parses to an array; both give the same message.
    for (const char* bad : {"{not json", "[1, 2]"}) {
        errors.clear();
        EXPECT_FALSE(loadLinks(write("bad.json", bad), l, errors)) << bad;
        EXPECT_NE(errors.find("not a JSON object"), std::string::npos) << errors;
    }
    errors.clear();
    EXPECT_FALSE(loadLinks((dir / "absent.json").string(), l, errors));
    EXPECT_NE(errors.find("cannot open"), std::string::npos) << errors;
}

// The sound volume is set to 0 on purpose: a saved zero must not be taken for a missing value,
// which would bring back the default of 1.
TEST_F(TempDir, VolumesAndAcceptanceSurviveARestart) {
    int code = -1;
    // First run: fresh install, accept, set the volumes in the menu's settings.
    std::string out = runScript(
        "boot\n"
        "press object.PrivacyAcceptButton\n"
        "run 9.1\n"
        "expect scene.active == MainMenu\n"
        "expect SoundManager.Sound.value == 1\n"
        "press object.SettingsButton\n"
        "set object.SoundSlider.Slider.value 0\n"
        "set object.MusicSlider.Slider.value 0.25\n"
        "expect pref.float.Sound == 0\n"
        "expect SoundManager.General_GamePlaySound.volume ~= 0.25\n",
        code);
    EXPECT_EQ(code, 0) << out;
    // Second run on the same store: no notice, no cash, the volumes as left.
    out = runScript(
        "boot\n"
        "expect object.PrivacyPanel.active == false\n"
        "expect object.SplashLoading.active == true\n"
        "expect pref.int.TotalCurrency == 1000\n"
        "expect pref.float.Sound == 0\n"
        "expect pref.float.Music ~= 0.25\n"
        "expect SoundManager.Clicksound.volume == 0\n"
        "run 9.1\n"
        "expect SoundManager.Sound.value == 0\n"
        "expect SoundManager.Music.value ~= 0.25\n"
        "expect SoundManager.Clicksound.volume == 0\n"
        "expect SoundManager.General_GamePlaySound.volume ~= 0.25\n",
        code);
    EXPECT_EQ(code, 0) << out;
    // Matches the ten expect lines of the second script, so a script that stopped early cannot
    // pass. Adding or removing an expect there means changing this number.
    EXPECT_EQ(out, "10 passed, 0 failed\n");
}

}  // namespace
