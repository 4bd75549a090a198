// The rules of a hit: final kill and helicopter hit, and the per-level rules
// that live in the levels' content: the bullet camera's level actions, the
// pedestrians' flight, the helicopter arrival, return fire, the path stop and
// the walking speeds. The tables below are the game's design, written out
// here; the shipped level files must hold exactly these.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "scenes/LevelContent.h"
#include "weapons/HitRules.h"

namespace w = vx::weapons;
using vx::scenes::LevelContent;
using vx::scenes::LevelRulesContent;
using vx::scenes::ModeContent;
using w::HitTag;

namespace {

// Tags match by exact spelling and case, and unknown names become None. The final checks take the
// number needed, the number already made and the tag of the current hit.
TEST(WeaponHitRulesTest, TagsAndFinalHits) {
    EXPECT_EQ(w::hitTagOf("AttackBody"), HitTag::AttackBody);
    EXPECT_EQ(w::hitTagOf("AttackHead"), HitTag::AttackHead);
    EXPECT_EQ(w::hitTagOf("NewAttackHead"), HitTag::NewAttackHead);
    EXPECT_EQ(w::hitTagOf("heli"), HitTag::Heli);
    EXPECT_EQ(w::hitTagOf("Flesh"), HitTag::None);
    EXPECT_EQ(w::hitTagOf("attackhead"), HitTag::None);

    // Two of three kills are done and this hit makes the third. With one done, as in the third
    // check, it would make only two, so the answer is no.
    EXPECT_TRUE(w::isFinalKill(3, 2, HitTag::AttackHead));
    EXPECT_TRUE(w::isFinalKill(1, 0, HitTag::NewAttackHead));
    EXPECT_FALSE(w::isFinalKill(3, 1, HitTag::AttackHead));
    EXPECT_FALSE(w::isFinalKill(3, 2, HitTag::None));        // a civilian never launches the camera
    EXPECT_FALSE(w::isFinalKill(0, 0, HitTag::AttackBody));  // helicopter levels need no kills
    EXPECT_FALSE(w::isFinalKill(3, 2, HitTag::Heli));
    // Helicopter hits are counted apart from kills: one of two done, and this one completes them.
    // A body hit does not count here, just as a Heli tag does not count as a final kill.
    EXPECT_TRUE(w::isFinalHeliHit(2, 1, HitTag::Heli));
    EXPECT_FALSE(w::isFinalHeliHit(2, 0, HitTag::Heli));
    EXPECT_FALSE(w::isFinalHeliHit(2, 1, HitTag::AttackBody));
}

// The lookups read a level's rules: a level without rules has none of them.
TEST(WeaponHitRulesTest, LookupsReadTheLevelsRules) {
    LevelRules rules;
    // The order is hit tag, action, group, member. Only AttackHead gets an entry, so AttackBody
    // must find nothing.
    rules.finalShot.push_back({"AttackHead", LevelActionKind::HaltOne, 3, 4});
    rules.fleeOnArrival = false;
    rules.heliArrival = HeliArrivalKind::PerMember;
    rules.heliGroup = 28;
    rules.heliSearchDescendants = true;
    // The result points to an entry found by tag. The ASSERT guards the reads through it.
    const LevelAction* a = w::levelAction(&rules, HitTag::AttackHead);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->action, LevelActionKind::HaltOne);
    EXPECT_EQ(a->member, 4);
    EXPECT_EQ(w::levelAction(&rules, HitTag::AttackBody), nullptr);
    EXPECT_EQ(w::levelAction(&rules, HitTag::None), nullptr);
    EXPECT_FALSE(w::pedestriansFlee(&rules));
    EXPECT_EQ(w::heliEffect(&rules).kind, HeliArrivalKind::PerMember);
    EXPECT_EQ(w::heliEffect(&rules).group, 28);
    EXPECT_TRUE(w::heliEffect(&rules).searchDescendants);

    // Null stands for a level without rules. It is accepted by all three lookups and gives the
    // defaults: no action, pedestrians flee, no helicopter effect.
    EXPECT_EQ(w::levelAction(nullptr, HitTag::AttackHead), nullptr);
    EXPECT_TRUE(w::pedestriansFlee(nullptr));
    EXPECT_EQ(w::heliEffect(nullptr).kind, HeliArrivalKind::None);
}

// ---- the design, level by level -----------------------------------------------------

struct Shot {
    // Together with level this is the lookup key. A pair may appear once per table, since the
    // search keeps the last match and the final count would then come out wrong.
    const char* hit;
    int level;
    const char* action;
    // In each row that has a group it is the level number less one. The member is compared for
    // "haltOne" only, so the 0 in other rows is a filler.
    int group, member;
};

// Level actions of the final shot (group -1: the action takes none).
const Shot kMode2Shots[] = {
    {"AttackBody", 1, "stillFirst", 0, 0},
    {"AttackBody", 2, "slowAll", 1, 0},
    {"AttackBody", 4, "disarm", 3, 0},
    {"AttackBody", 5, "slow", 4, 0},
    {"AttackBody", 6, "pose", 5, 0},
    {"AttackBody", 9, "halt", 8, 0},
    {"AttackBody", 10, "slow", 9, 0},
    {"AttackBody", 13, "slow", 12, 0},
    {"AttackBody", 15, "slow", 14, 0},
    {"AttackBody", 18, "disarm", 17, 0},
    {"AttackBody", 19, "halt", 18, 0},
    {"AttackBody", 25, "halt", 24, 0},
    {"AttackBody", 27, "halt", 26, 0},
    {"AttackBody", 29, "halt", 28, 0},
    {"AttackBody", 30, "noReturnFire", -1, 0},
    {"AttackHead", 1, "stillFirst", 0, 0},
    {"AttackHead", 4, "disarm", 3, 0},
    {"AttackHead", 5, "slow", 4, 0},
    {"AttackHead", 6, "pose", 5, 0},
    {"AttackHead", 9, "haltAny", 8, 0},
    {"AttackHead", 10, "slow", 9, 0},
    {"AttackHead", 13, "slow", 12, 0},
    {"AttackHead", 15, "slow", 14, 0},
    {"AttackHead", 18, "disarm", 17, 0},
    {"AttackHead", 19, "haltAll", 18, 0},
    {"AttackHead", 25, "halt", 24, 0},
    {"AttackHead", 27, "halt", 26, 0},
    {"AttackHead", 29, "halt", 28, 0},
    {"AttackHead", 30, "noReturnFire", -1, 0},
    {"NewAttackHead", 4, "disarm", 3, 0},
    {"NewAttackHead", 6, "pose", 5, 0},
    {"NewAttackHead", 17, "haltAny", 16, 0},
    {"NewAttackHead", 7, "disarm", 6, 0},
    {"heli", 21, "noReturnFire", -1, 0},
    {"heli", 11, "noReturnFire", -1, 0},
    {"heli", 8, "animsOff", 7, 0},
    {"heli", 24, "slowUp", 23, 0},
    {"heli", 13, "slowUp", 12, 0},
    {"heli", 26, "slowUp", 25, 0},
};
// Rows need no order, as they are found by level and hit. The member matters here: level 4 halts
// member 4 and level 6 halts member 6, while the other "haltOne" rows halt member 0.
const Shot kMode1Shots[] = {
    {"AttackBody", 1, "stillFirst", 0, 0}, {"AttackBody", 4, "haltOne", 3, 4},
    {"AttackBody", 6, "haltOne", 5, 6},    {"AttackBody", 7, "slow", 6, 0},
    {"AttackBody", 8, "haltOne", 7, 0},    {"AttackBody", 30, "haltOne", 29, 0},
    {"AttackBody", 9, "disarm", 8, 0},     {"AttackBody", 10, "slowAll", 9, 0},
    {"AttackBody", 11, "haltOne", 10, 0},  {"AttackBody", 13, "slowAll", 12, 0},
    {"AttackBody", 12, "haltStop", 11, 0}, {"AttackBody", 14, "haltOne", 13, 0},
    {"AttackBody", 17, "disarm", 16, 0},   {"AttackBody", 18, "slow", 17, 0},
    {"AttackHead", 1, "stillFirst", 0, 0}, {"AttackHead", 4, "haltOne", 3, 4},
    {"AttackHead", 7, "slow", 6, 0},       {"AttackHead", 8, "haltOne", 7, 0},
    {"AttackHead", 9, "disarm", 8, 0},     {"AttackHead", 10, "slowAll", 9, 0},
    {"AttackHead", 14, "haltOne", 13, 0},  {"AttackHead", 12, "haltStop", 11, 0},
    {"AttackHead", 11, "haltOne", 10, 0},  {"AttackHead", 17, "disarm", 16, 0},
    {"AttackHead", 18, "slow", 17, 0},     {"NewAttackHead", 4, "haltOne", 3, 4},
    {"heli", 13, "slow", 12, 0},           {"heli", 24, "slowUp", 23, 0},
    {"heli", 29, "slowVisible", 28, 0},
};

// One helicopter arrival effect. The group and descendants columns are compared only for
// "perMember"; in other rows they are fillers.
struct Heli {
    int level;
    const char* effect;
    int group;
    bool descendants;
};
// A level missing from this table must have the effect "none". The modes differ even on the same
// level: 13 is "perMember" here and "damageAndBigBlast" in mode 1.
const Heli kMode2Helis[] = {{8, "damageAndBigBlast", 0, false}, {24, "damageAndBigBlast", 0, false},
                            {11, "damage", 0, false},           {21, "damage", 0, false},
                            {13, "perMember", 12, false},       {26, "perMember", 25, false}};
const Heli kMode1Helis[] = {{13, "damageAndBigBlast", 0, false},
                            {19, "damage", 0, false},
                            {24, "perMember", 23, false},
                            {29, "perMember", 28, true}};

// Everything expected of one mode's file. The sets and the map list only the exceptions, so a
// level that appears nowhere is held to the defaults.
struct Design {
    const char* file;
    std::vector<Shot> shots;
    std::vector<Heli> helis;
    // noFlee is stored inverted: a level in it must have fleeOnArrival false. Being in either of
    // the other sets means the flag must be true.
    std::set<int> noFlee, returnFire, pathStop;
    // Walking speed by level; a level without an entry must have 1.
    std::map<int, float> speeds;
};

// Runs the same check once per mode; the parameter is the mode number.
class LevelRulesContent_ : public ::testing::TestWithParam<int> {
protected:
    // Parameter 1 selects mode 1 and anything else gets mode 2, so a third mode needs its own
    // branch here. The braces fill Design in the order its members are declared.
    Design design() const {
        if (GetParam() == 1)
            return {"levels/mode1.json",
                    {std::begin(kMode1Shots), std::end(kMode1Shots)},
                    {std::begin(kMode1Helis), std::end(kMode1Helis)},
                    {7, 9, 10, 11, 12, 17, 18, 20, 21, 22, 23, 25, 27, 28},
                    {3, 9, 17, 20, 22, 23, 25, 27, 28},
                    {12},
                    {{19, 5.f}}};
        return {"levels/mode2.json",
                {std::begin(kMode2Shots), std::end(kMode2Shots)},
                {std::begin(kMode2Helis), std::end(kMode2Helis)},
                {2, 3, 4, 5, 7, 9, 10, 11, 12, 15, 17, 18, 19, 20, 21, 22, 23, 28, 29, 30},
                {4, 7, 11, 17, 18, 20, 21, 23, 28, 30},
                {},
                {{9, 3.f}}};
    }
};

TEST_P(LevelRulesContent_, ShippedLevelsHoldTheDesignsRules) {
    const Design d = design();
    std::vector<std::string> errors;
    const ModeContent content = vx::scenes::loadModeContent(d.file, errors);
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(errors.empty()) << errors.front();
    ASSERT_EQ(content.levels.size(), 30u);
    // Counts the file's actions that match a design row. The loop below catches extra actions, and
    // the total at the end catches missing ones.
    std::size_t shots = 0;
    for (const LevelContent& l : content.levels) {
        SCOPED_TRACE(std::string(d.file) + " level " + std::to_string(l.level));
        const LevelRulesContent& r = l.rules;
        EXPECT_EQ(r.fleeOnArrival, d.noFlee.count(l.level) == 0);
        EXPECT_EQ(r.returnFireOnHit, d.returnFire.count(l.level) == 1);
        EXPECT_EQ(r.stopPathOnHit, d.pathStop.count(l.level) == 1);
        EXPECT_FLOAT_EQ(r.agentSpeed, d.speeds.count(l.level) ? d.speeds.at(l.level) : 1.f);
        for (const LevelRulesContent::Action& a : r.finalShot) {
            // Points into d.shots, which stays unchanged for the whole test.
            const Shot* want = nullptr;
            for (const Shot& s : d.shots)
                if (s.level == l.level && a.hit == s.hit) want = &s;
            // Has to stop the test here, because want is dereferenced right after.
            ASSERT_TRUE(want) << a.hit << ": " << a.action << " is not in the design";
            ++shots;
            EXPECT_EQ(a.action, want->action) << a.hit;
            // A row with group -1, such as "noReturnFire" at level 30 of mode 2, makes no demand
            // on the group in the file.
            if (want->group >= 0) {
                EXPECT_EQ(a.group, want->group) << a.hit;
            }
            if (a.action == "haltOne") {
                EXPECT_EQ(a.member, want->member) << a.hit;
            }
        }
        // Stays null for a level without a helicopter row, which then expects "none".
        const Heli* heli = nullptr;
        for (const Heli& h : d.helis)
            if (h.level == l.level) heli = &h;
        EXPECT_EQ(r.heliArrival, heli ? heli->effect : "none");
        // The std::string makes this compare the text; two char pointers would compare addresses.
        if (heli && std::string(heli->effect) == "perMember") {
            EXPECT_EQ(r.heliGroup, heli->group);
            EXPECT_EQ(r.heliSearchDescendants, heli->descendants);
        }
    }
    // Each match added one, so a design row absent from the file leaves the count short.
    EXPECT_EQ(shots, d.shots.size()) << "every action of the design is in a level";
}

INSTANTIATE_TEST_SUITE_P(BothModes, LevelRulesContent_, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // Ends the test names in mode1 and mode2 instead of a bare index, so
                             // a failure shows which file is at fault.
                             return "mode" + std::to_string(info.param);
                         });

}  // namespace
