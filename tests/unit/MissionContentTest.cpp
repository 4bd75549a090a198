// Level content: the shipped files of both modes and the checks on broken files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mission/MissionMode.h"
#include "scenes/LevelContent.h"

using namespace vx::scenes;

namespace {

bool anyContains(const std::vector<std::string>& lines, const std::string& part) {
    for (const auto& l : lines)
        if (l.find(part) != std::string::npos) return true;
    return false;
}

struct ModeFile {
    const char* name;
    const char* path;
    const MissionMode* mode;
    bool wavesAllowed;
};

class ShippedContent : public ::testing::TestWithParam<ModeFile> {};

TEST_P(ShippedContent, ParsesCleanlyAndEveryLevelCanBeWon) {
    std::vector<std::string> errors;
    const ModeContent content = loadModeContent(GetParam().path, errors);
    EXPECT_TRUE(errors.empty()) << errors.front();
    ASSERT_EQ(content.levels.size(), 30u);
    for (const LevelContent& l : content.levels) {
        SCOPED_TRACE("level " + std::to_string(l.level));
        int enemies = 0, civilians = 0;
        for (const auto& c : l.characters) (c.enemy ? enemies : civilians) += 1;
        EXPECT_GT(l.reward, 0);
        EXPECT_FALSE(l.description.empty());
        if (GetParam().mode->countsHelicopterHits(l.level)) {
            EXPECT_GT(l.heliTarget, 0);
            EXPECT_FALSE(l.helicopters.empty());
        } else if (l.waves) {
            EXPECT_TRUE(GetParam().wavesAllowed) << "only the mode-1 controller completes wave levels";
            // The survivor check looks for anything tagged "Flesh": civilians would never clear.
            EXPECT_EQ(civilians, 0);
            EXPECT_GE(l.waves->spawnPoints.size(), 3u);
            EXPECT_EQ(l.killTarget, 0) << "a kill target would launch the bullet camera and complete twice";
        } else {
            EXPECT_GT(l.killTarget, 0);
            EXPECT_LE(l.killTarget, enemies);
        }
        // Time to make the shots: at least 20 s per required kill or hit.
        EXPECT_GE(l.clock, 20.f * static_cast<float>(std::max(l.killTarget, l.heliTarget)));
    }
    EXPECT_LT(content.levels.front().reward, content.levels.back().reward);
}

INSTANTIATE_TEST_SUITE_P(BothModes, ShippedContent,
                         ::testing::Values(ModeFile{"mode1", "levels/mode1.json", &kMode1, true},
                                           ModeFile{"mode2", "levels/mode2.json", &kMode2, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// One level 1 that is complete; the cases below break one thing at a time.
std::string levelOne(const std::string& extra = "", const std::string& drop = "") {
    std::string fields[] = {R"("killTarget": 2)",
                            R"("heliTarget": 0)",
                            R"("reward": 500)",
                            R"("clock": 90)",
                            R"("description": "Two hostiles")",
                            R"("spawn": {"position": [0, 14, -60]})"};
    std::string out = R"({"level": 1)";
    for (const std::string& f : fields)
        if (drop.empty() || f.find(drop) == std::string::npos) out += ", " + f;
    if (!extra.empty()) out += ", " + extra;
    return out + "}";
}

std::string fileWith(const std::string& level) {
    return R"({"levels": [)" + level + "]}";
}

TEST(MissionContent, BrokenValuesNameFileLevelAndField) {
    struct Case {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"{ not json", "test.json: not valid JSON"},
        {R"({"level": []})", "test.json: field 'levels' is missing or not a list"},
        {fileWith(levelOne("", "killTarget")), "test.json: level 1: field 'killTarget' is missing"},
        {fileWith(levelOne(R"("clock": "soon")", "clock")),
         "test.json: level 1: field 'clock' is not a number"},
        {fileWith(levelOne(R"("reward": 1.5)", "reward")),
         "test.json: level 1: field 'reward' is not a whole number"},
        {fileWith(levelOne(R"("clock": -4)", "clock")),
         "test.json: level 1: field 'clock' is -4, outside 1..3600"},
        {fileWith(levelOne(R"("characters": [{"role": "tourist", "position": [0, 0, 0]}])")),
         "test.json: level 1, character 1: field 'role' is 'tourist', not enemy or civilian"},
        {fileWith(levelOne(R"("characters": [{"role": "enemy", "position": [0, 0]}])")),
         "test.json: level 1, character 1: field 'position' is not a list of 3 numbers"},
        {fileWith(levelOne(
             R"("characters": [{"role": "civilian", "position": [0, 0, 0], "animation": ["IsDancing"]}])")),
         "test.json: level 1, character 1: field 'animation' names 'IsDancing', not a LevelController flag"},
        {fileWith(levelOne(R"("waves": {"spawnPoints": [[0,0,0]], "list": [{"count": 2, "rate": 1}]})")),
         "test.json: level 1, waves: field 'spawnPoints' needs at least 3 points"},
        {fileWith(levelOne(R"("waves": {"spawnPoints": [[0,0,0],[1,0,0],[2,0,0]], "list": [{"count": 2}]})")),
         "test.json: level 1, waves, wave 1: field 'rate' is missing"},
        {fileWith(levelOne() + "," + levelOne()), "test.json: level 1 appears twice"},
        {fileWith(R"({"level": 31})"), "test.json: entry 1: field 'level' is 31, outside 1..30"},
        {fileWith(levelOne()), "test.json: level 30 is missing"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> errors;
        const ModeContent content = parseModeContent(c.text, "test.json", errors);
        EXPECT_TRUE(anyContains(errors, c.message))
            << c.text << "\nfirst error: " << (errors.empty() ? "(none)" : errors.front());
        EXPECT_EQ(content.levels.size(), 30u);
    }
}

TEST(MissionContent, ALevelKeepsItsGoodValuesBesideABrokenOne) {
    std::vector<std::string> errors;
    const std::string broken = levelOne("", "killTarget");
    const ModeContent content = parseModeContent(fileWith(broken), "test.json", errors);
    const LevelContent& l = content.levels[0];
    EXPECT_EQ(l.killTarget, 0);
    EXPECT_EQ(l.reward, 500);
    EXPECT_FLOAT_EQ(l.clock, 90.f);
    EXPECT_EQ(l.spawnPosition, glm::vec3(0.f, 14.f, -60.f));
}

TEST(MissionContent, MissingFileIsAnErrorWithThirtyEmptyLevels) {
    std::vector<std::string> errors;
    const ModeContent content = loadModeContent("levels/no-such-mode.json", errors);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "content/levels/no-such-mode.json: cannot be read");
    EXPECT_EQ(content.levels.size(), 30u);
}

}  // namespace
