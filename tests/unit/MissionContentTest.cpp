// Level content: the shipped files of both modes and the checks on broken files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "mission/MissionMode.h"
#include "scenes/LevelContent.h"
#include "scenes/PlaceContent.h"

using namespace vx::scenes;

namespace {

// Matches on a part of a line, so an expected message may be cut short and other errors may stand
// beside it. An empty list gives false.
bool anyContains(const std::vector<std::string>& lines, const std::string& part) {
    for (const auto& l : lines)
        if (l.find(part) != std::string::npos) return true;
    return false;
}

// One shipped mode as a test parameter. The paths are given without the "content/" folder that the
// loader puts in its messages, and the mode is held by address, which the test naming below
// compares.
struct ModeFile {
    const char* levels;
    const char* places;
    const MissionMode* mode;
    bool wavesAllowed;
};

// SetUp loads both files of a mode afresh for each test. The tests then walk the levels and reach
// a level's place through placeOf, since a level holds only the place's id.
class ShippedContent : public ::testing::TestWithParam<ModeFile> {
protected:
    void SetUp() override {
        std::vector<std::string> errors;
        content = loadModeContent(GetParam().levels, errors);
        places = loadPlaces(GetParam().places, errors);
        // Both loaders add to the same list, so one expectation covers the two files. The streamed
        // message is evaluated only on failure, so front() is not called on an empty list.
        EXPECT_TRUE(errors.empty()) << errors.front();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use front(),
        // back() and indexes without checking the size again.
        ASSERT_EQ(content.levels.size(), 30u);
    }
    // An unknown id is recorded as a failure, but the test goes on with an empty place, so one run
    // reports the other levels too.
    const PlaceContent& placeOf(const LevelContent& l) {
        const PlaceContent* p = places.find(l.place);
        EXPECT_TRUE(p) << "level " << l.level << " names place '" << l.place << "'";
        // Static because the function returns a reference: a local object would be gone by the
        // time the caller reads it.
        static const PlaceContent none;
        return p ? *p : none;
    }
    // The distance a level's shots are typically taken at: the median hostile,
    // else the median wave spawn point or helicopter.
    float typicalDistance(const LevelContent& l) {
        const glm::vec3 eye = placeOf(l).sniperPosition;
        std::vector<float> d;
        // Measures over the ground and leaves height out. From an eye at (0, 14, -60) a hostile at
        // (30, 0, -20) is 50 away: 30 across and 40 ahead.
        auto flat = [&](const glm::vec3& p) { return glm::length(glm::vec2(p.x - eye.x, p.z - eye.z)); };
        for (const auto& c : l.characters)
            if (c.enemy) d.push_back(flat(c.position));
        // Each fallback runs only while nothing has been collected, so distances of hostiles,
        // spawn points and helicopters are never mixed in one median.
        if (d.empty() && l.waves)
            for (const auto& p : l.waves->spawnPoints) d.push_back(flat(p));
        if (d.empty())
            for (const auto& h : l.helicopters) d.push_back(flat(h.position));
        return median(d);
    }
    // Takes its list by value because it sorts it. An empty list gives 0, and an even count gives
    // the mean of the middle two: 60, 80, 100, 120 gives 90.
    static float median(std::vector<float> v) {
        if (v.empty()) return 0.f;
        std::sort(v.begin(), v.end());
        const std::size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.f;
    }
    // How many hits the level asks for. A wave level adds up its waves, so counts of 2, 3 and 4
    // make 9; any other level takes the larger of its two targets, so a kill target of 0 and a
    // helicopter target of 3 make 3.
    static int targets(const LevelContent& l) {
        if (l.waves) {
            int n = 0;
            for (const auto& w : l.waves->list) n += w.count;
            return n;
        }
        return std::max(l.killTarget, l.heliTarget);
    }

    ModeContent content;
    PlacesContent places;
};

// A level is won in one of three ways, and the branches are asked in order: helicopter hits if the
// mode counts them for that level number, then waves, then kills. Each branch checks that the goal
// is set and that the level holds what is needed to reach it.
TEST_P(ShippedContent, EveryLevelHasItsTargetsAndCanBeWon) {
    for (const LevelContent& l : content.levels) {
        SCOPED_TRACE("level " + std::to_string(l.level));
        int enemies = 0, civilians = 0;
        // The conditional yields the counter itself, not a copy, so the += lands on whichever of
        // the two was chosen.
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
            // More kills than placed hostiles could not be reached, as this branch has no waves to
            // bring in others.
            EXPECT_LE(l.killTarget, enemies);
        }
        // The clock leaves a decent player time for every shot (the bot's pass proves it).
        EXPECT_GE(l.clock, 20.f + 6.f * static_cast<float>(targets(l)));
    }
    // Compares only the first and last level, so the reward may dip in between.
    EXPECT_LT(content.levels.front().reward, content.levels.back().reward);
}

// Places that look and play differently, each level at one of them, and no
// two levels in a row at the same one.
TEST_P(ShippedContent, LevelsCycleThroughPlacesOfTheirOwn) {
    ASSERT_GE(places.places.size(), 8u);
    for (std::size_t i = 0; i < places.places.size(); ++i) {
        const PlaceContent& p = places.places[i];
        EXPECT_GE(p.pieces.size(), 20u) << p.id;
        // Compares each place with the ones before it, so a pair is looked at once: 8 places make
        // 28 pairs.
        for (std::size_t k = 0; k < i; ++k) {
            const PlaceContent& q = places.places[k];
            // Both the position and the yaw must be close to count as the same. Two places may
            // share a spot if they face different ways, or share a yaw from different spots.
            const bool sameSniper = glm::length(p.sniperPosition - q.sniperPosition) < 1.f &&
                                    std::abs(p.sniperYaw - q.sniperYaw) < 1.f;
            EXPECT_FALSE(sameSniper) << p.id << " and " << q.id << " share a sniper position";
        }
    }
    std::set<std::string> used;
    for (const LevelContent& l : content.levels) {
        SCOPED_TRACE("level " + std::to_string(l.level));
        const PlaceContent& p = placeOf(l);
        used.insert(l.place);
        // The description names the place the level is played at.
        EXPECT_NE(l.description.find(p.name), std::string::npos) << l.description;
        // Level n sits at index n - 1, so the level before it is at n - 2: level 2 looks at index
        // 0. Level 1 has none before it and is left out.
        if (l.level > 1) {
            EXPECT_NE(l.place, content.levels[static_cast<std::size_t>(l.level - 2)].place);
        }
    }
    // Counts the distinct ids that levels name. A place that is in the file but that no level uses
    // does not help here.
    EXPECT_GE(used.size(), 8u);
}

// The curve a player feels: shots grow from about 60-100 m to 200 m and more,
// the clock gives less time a target, and more hostiles shoot back harder.
TEST_P(ShippedContent, DifficultyRisesWithTheLevel) {
    std::vector<float> early, late;
    float earlyPace = 0, latePace = 0, earlyFire = 0, lateFire = 0;
    for (const LevelContent& l : content.levels) {
        const float d = typicalDistance(l);
        // Clock for each target: 90 with 2 targets is 45. The floor of 1 keeps a level without
        // targets from dividing by zero.
        const float pace = l.clock / static_cast<float>(std::max(1, targets(l)));
        float fire = 0;
        // Only hostiles listed as characters add to the sum; the waves of a level add nothing to
        // it.
        for (const auto& c : l.characters) fire += c.enemy ? c.attackDamage : 0.f;
        if (l.level <= 10) {
            early.push_back(d);
            earlyPace += pace;
            earlyFire += fire;
        } else if (l.level > 20) {
            late.push_back(d);
            latePace += pace;
            lateFire += fire;
        }
    }
    // A median of medians: each level gives one typical distance, so a level crowded with hostiles
    // weighs no more than a sparse one.
    const float e = median(early), t = median(late);
    EXPECT_GE(e, 55.f);
    EXPECT_LE(e, 110.f);
    EXPECT_GE(t, 200.f);
    // Which limit decides depends on the early median. At 60 the fixed 200 is the stricter one; at
    // 105 the late levels must reach 210.
    EXPECT_GE(t, 2.f * e) << "levels 21-30 at " << t << " m against " << e << " m for levels 1-10";
    EXPECT_LT(latePace, earlyPace) << "late levels give less time a target";
    // The comparison is strict, so late levels must deal some damage even if the early sum is 0.
    EXPECT_GT(lateFire, 2.f * earlyFire) << "late hostiles shoot back harder";
}

// Runs each ShippedContent test once for each mode, with the file paths, mode and wave rule taken
// from the same entry.
INSTANTIATE_TEST_SUITE_P(BothModes, ShippedContent,
                         ::testing::Values(ModeFile{"levels/mode1.json", "places/mode1.json", &kMode1, true},
                                           ModeFile{"levels/mode2.json", "places/mode2.json", &kMode2,
                                                    false}),
                         [](const ::testing::TestParamInfo<ModeFile>& info) {
                             // The suffix must be unique within the suite. Every mode other than
                             // kMode1 is named "mode2" here, so a third entry needs a name of its
                             // own.
                             return info.param.mode == &kMode1 ? "mode1" : "mode2";
                         });

// One level 1 that is complete; the cases below break one thing at a time.
std::string levelOne(const std::string& extra = "", const std::string& drop = "") {
    std::string fields[] = {R"("place": "farm")",
                            R"("killTarget": 2)",
                            R"("heliTarget": 0)",
                            R"("reward": 500)",
                            R"("clock": 90)",
                            R"("description": "Two hostiles")",
                            R"("spawn": {"position": [0, 14, -60]})"};
    std::string out = R"({"level": 1)";
    // The name to drop is searched for in the whole field, value included, so it must occur in the
    // one field that is meant to go.
    for (const std::string& f : fields)
        if (drop.empty() || f.find(drop) == std::string::npos) out += ", " + f;
    // The text is pasted in as it stands, so one extra can carry several fields, as the case with
    // both characters and rules does.
    if (!extra.empty()) out += ", " + extra;
    return out + "}";
}

// The text goes between the list's brackets unchanged, so several levels can be passed when joined
// by commas, as the duplicate case does.
std::string fileWith(const std::string& level) {
    return R"({"levels": [)" + level + "]}";
}

// Each case is a whole file with one thing wrong and the message it must lead to. The other levels
// are absent from these files, which is reported as well, so the message is looked for among all
// errors and not expected to stand alone.
TEST(MissionContent, BrokenValuesNameFileLevelAndField) {
    struct Case {
        std::string text;
        std::string message;
    };
    // Messages count characters and waves from 1, but groups and members from 0, as the rules
    // write them. Group 0 is level 1, so with two characters there the members are 0 and 1, and
    // member 4 is refused with "holds 2". The stillFirst case names neither group nor member and
    // is checked as member 0 of group 0.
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
        {fileWith(levelOne(R"("characters": [{"role": "enemy", "position": [0, 0, 0], "hitPionts": 100}])")),
         "test.json: level 1, character 1: unknown key 'hitPionts'"},
        {fileWith(levelOne(R"("rewrad": 5)")), "test.json: level 1: unknown key 'rewrad'"},
        {fileWith(
             levelOne(R"("characters": [{"role": "enemy", "position": [0, 0, 0], "route": [[1, 0, 1]]}])")),
         "test.json: level 1, character 1: field 'route' needs at least 2 points"},
        {fileWith(
             levelOne(R"("waves": {"spawnPoints": [[0,0,0],[1,0,0],[2,0,0]], "list": [{"count": 2, "rate": 1,
             "hp": 9}]})")),
         "test.json: level 1, waves, wave 1: unknown key 'hp'"},
        {fileWith(levelOne("", "place")), "test.json: level 1: field 'place' is missing"},
        // The rules: unknown keys and actions, and members the group does not have.
        {fileWith(levelOne(R"("rules": {"returnFire": true})")),
         "test.json: level 1, rules: unknown key 'returnFire'"},
        {fileWith(levelOne(R"("rules": {"finalShot": {"AttackBody": {"action": "explode", "group": 0}}})")),
         "test.json: level 1, rules, finalShot AttackBody: field 'action' is 'explode', not a level action"},
        {fileWith(levelOne(R"("rules": {"finalShot": {"Flesh": {"action": "slow", "group": 0}}})")),
         "test.json: level 1, rules, finalShot: unknown key 'Flesh'"},
        {fileWith(levelOne(R"("rules": {"finalShot": {"AttackBody": {"action": "haltOne", "group": 0}}})")),
         "test.json: level 1, rules, finalShot AttackBody: field 'member' is missing"},
        {fileWith(levelOne(R"("rules": {"finalShot": {"AttackHead": {"action": "halt", "group": 30}}})")),
         "test.json: level 1, rules, finalShot AttackHead: field 'group' is 30, outside 0..29"},
        {fileWith(levelOne(R"("characters": [{"role": "enemy", "position": [0, 0, 0]},
                                             {"role": "civilian", "position": [2, 0, 0]}],
                           "rules": {"finalShot": {"AttackBody": {"action": "haltOne", "group": 0, "member": 4}}})")),
         "test.json: level 1, rules, finalShot AttackBody: 'haltOne' names member 4 of group 0, which holds "
         "2 "
         "(level 1's characters and helicopters)"},
        {fileWith(levelOne(R"("rules": {"finalShot": {"AttackHead": {"action": "stillFirst"}}})")),
         "test.json: level 1, rules, finalShot AttackHead: 'stillFirst' names member 0 of group 0, which "
         "holds 0"},
        {fileWith(levelOne(R"("rules": {"heliArrival": {"effect": "perMember"}})")),
         "test.json: level 1, rules, heliArrival: field 'group' is missing"},
        {fileWith(levelOne() + "," + levelOne()), "test.json: level 1 appears twice"},
        {fileWith(R"({"level": 31})"), "test.json: entry 1: field 'level' is 31, outside 1..30"},
        {fileWith(levelOne()), "test.json: level 30 is missing"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> errors;
        const ModeContent content = parseModeContent(c.text, "test.json", errors);
        EXPECT_TRUE(anyContains(errors, c.message))
            << c.text << "\nfirst error: " << (errors.empty() ? "(none)" : errors.front());
        // Holds for every case, even text that is not JSON: the caller gets thirty levels whatever
        // the errors are.
        EXPECT_EQ(content.levels.size(), 30u);
    }
}

// First shows that the sample place parses without errors, so that an error in a later case comes
// from what that case adds.
TEST(PlaceContent, BrokenPlacesNameFileThePlaceAndTheKey) {
    // Left without its closing brace on purpose of use: each caller adds "}" itself, which lets a
    // case put more keys at the end of the place first.
    const std::string good =
        R"({"id": "farm", "name": "the farm road", "kind": "countryside",
            "environment": {"timeOfDay": "morning", "sky": [0.5, 0.6, 0.9], "horizon": [0.8, 0.8, 0.8],
                            "fog": [0.8, 0.8, 0.8], "fogStart": 100, "fogEnd": 800, "sunPitch": 30, "sunYaw": 10,
                            "sunColor": [1, 1, 1], "sunIntensity": 1},
            "sniper": {"position": [0, 10, 0], "yaw": 15, "perch": "hayloft"},
            "ground": {"kind": "grass", "center": [0, -0.5, 150], "size": [200, 1, 300], "color": [0.3, 0.4, 0.2]},
            "pieces": [{"kind": "barn", "shape": "building", "center": [20, 4, 80], "size": [10, 8, 12]}])";
    {
        std::vector<std::string> errors;
        const PlacesContent p = parsePlaces(R"({"places": [)" + good + "}]}", "p.json", errors);
        EXPECT_TRUE(errors.empty()) << errors.front();
        // Fatal, because the next lines read through the pointer that find returns.
        ASSERT_TRUE(p.find("farm"));
        EXPECT_EQ(p.find("farm")->pieces.size(), 1u);
        EXPECT_FLOAT_EQ(p.find("farm")->sniperYaw, 15.f);
    }
    struct Case {
        std::string extra, message;
    };
    // Each extra starts with a comma, as it follows the last field of the sample. Where it repeats
    // a key such as "kind" or "pieces", the expected message shows that the later value is the one
    // read: "moon" and not "countryside".
    const Case cases[] = {
        {R"(, "weather": "rain")", "p.json: place 'farm': unknown key 'weather'"},
        {R"(, "kind": "moon")", "p.json: place 'farm': field 'kind' is 'moon', not one of countryside, city"},
        {R"(, "pieces": [{"kind": "barn", "shape": "dome", "center": [0, 0, 0], "size": [1, 1, 1]}])",
         "p.json: place 'farm', piece 1: field 'shape' is 'dome'"},
        {R"(, "pieces": [{"kind": "barn", "shape": "box", "center": [0, 0, 0], "size": [1, 0, 1]}])",
         "p.json: place 'farm', piece 1: field 'size' needs three sizes above 0"},
        {R"(, "pieces": [{"kind": "barn", "shape": "box", "center": [0, 0, 0], "size": [1, 1, 1], "mass": 3}])",
         "p.json: place 'farm', piece 1: unknown key 'mass'"},
        {R"(, "sniper": {"position": [0, 10, 0], "perch": "roof", "height": 3})",
         "p.json: place 'farm', sniper: unknown key 'height'"},
        {R"(, "looks": {"barn": {"mesh": "castle"}})",
         "p.json: place 'farm', look 'barn': field 'mesh' names no mesh ('castle')"},
        {R"(, "looks": {"barn": {"surface": "planks", "paint": "red"}})",
         "p.json: place 'farm', look 'barn': unknown key 'paint'"},
        {R"(, "looks": {"barn": 3})", "p.json: place 'farm', look 'barn' is not an object"},
        {R"(, "pieces": [{"kind": "barn", "shape": "box", "center": [0, 0, 0], "size": [1, 1, 1], "look": "hut"}])",
         "p.json: place 'farm', piece 1: field 'look' names no look ('hut')"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> errors;
        parsePlaces(R"({"places": [)" + good + c.extra + "}]}", "p.json", errors);
        EXPECT_TRUE(anyContains(errors, c.message))
            << c.extra << "\nfirst error: " << (errors.empty() ? "(none)" : errors.front());
    }
    std::vector<std::string> errors;
    // The first place is closed and followed by the same text again. The error names the second by
    // its position, since the id alone would fit both.
    parsePlaces(R"({"places": [)" + good + "}, " + good + "}]}", "p.json", errors);
    EXPECT_TRUE(anyContains(errors, "p.json: place 2: id 'farm' is used twice"));
}

// A place's own look of a kind stands before the file's; other kinds keep the file's.
TEST(PlaceContent, APlacesOwnLooksStandBeforeTheFilesLooks) {
    // "barn" has a look in the file and another in the place, while "tree" has one only in the
    // file. The piece is a barn that asks for the look "tree", so a piece's look need not match
    // its kind.
    const std::string text =
        R"({"looks": {"barn": {"mesh": "house", "variant": 1, "surface": "facade_planks"},
                      "tree": {"mesh": "tree", "surface": "leaves"}},
            "places": [{"id": "farm", "name": "the farm road", "kind": "countryside",
            "environment": {"timeOfDay": "morning", "sky": [0.5, 0.6, 0.9], "horizon": [0.8, 0.8, 0.8],
                            "fog": [0.8, 0.8, 0.8], "fogStart": 100, "fogEnd": 800, "sunPitch": 30, "sunYaw": 10,
                            "sunColor": [1, 1, 1], "sunIntensity": 1},
            "sniper": {"position": [0, 10, 0], "yaw": 15, "perch": "hayloft"},
            "ground": {"kind": "grass", "center": [0, -0.5, 150], "size": [200, 1, 300], "color": [0.3, 0.4, 0.2]},
            "pieces": [{"kind": "barn", "shape": "building", "center": [20, 4, 80], "size": [10, 8, 12],
                        "look": "tree"}],
            "looks": {"barn": {"surface": "corrugated", "roof": "metal"}}}]})";
    std::vector<std::string> errors;
    const PlacesContent p = parsePlaces(text, "p.json", errors);
    // Fatal, since the place is dereferenced right after and would not be there if it had failed
    // to parse.
    ASSERT_TRUE(errors.empty()) << errors.front();
    const PlaceContent& farm = *p.find("farm");
    ASSERT_TRUE(farm.look("barn"));
    EXPECT_EQ(farm.look("barn")->surface, "corrugated");
    EXPECT_EQ(farm.look("barn")->roof, "metal");
    // The file's barn has variant 1 and the place's barn sets none. Getting -1 shows that the
    // place's look replaces the file's as a whole and that unset fields are not filled in from it.
    EXPECT_EQ(farm.look("barn")->variant, -1);
    ASSERT_TRUE(farm.look("tree"));
    EXPECT_EQ(farm.look("tree")->mesh, "tree");
    // A kind with no look in either list gives null, so callers must check before reading through
    // the result.
    EXPECT_EQ(farm.look("silo"), nullptr);
    // The piece keeps the look's name, and the name is accepted although only the file's list
    // defines it.
    EXPECT_EQ(farm.pieces.front().look, "tree");
}

// An error in one field does not discard the level: the missing kill target stays at 0 while the
// fields around it are still read.
TEST(MissionContent, ALevelKeepsItsGoodValuesBesideABrokenOne) {
    std::vector<std::string> errors;
    const std::string broken = levelOne("", "killTarget");
    const ModeContent content = parseModeContent(fileWith(broken), "test.json", errors);
    const LevelContent& l = content.levels[0];
    EXPECT_EQ(l.killTarget, 0);
    EXPECT_EQ(l.reward, 500);
    EXPECT_FLOAT_EQ(l.clock, 90.f);
    // Fatal, because a spawn position may be absent and the next line dereferences it.
    ASSERT_TRUE(l.spawnPosition);
    EXPECT_EQ(*l.spawnPosition, glm::vec3(0.f, 14.f, -60.f));
}

// An unreadable file gives exactly one error, without a further one for each missing level, and
// still the thirty levels that callers index.
TEST(MissionContent, MissingFileIsAnErrorWithThirtyEmptyLevels) {
    std::vector<std::string> errors;
    const ModeContent content = loadModeContent("levels/no-such-mode.json", errors);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "content/levels/no-such-mode.json: cannot be read");
    EXPECT_EQ(content.levels.size(), 30u);
}

}  // namespace
