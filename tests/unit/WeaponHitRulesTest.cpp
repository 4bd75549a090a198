// The level rules of a hit: final kill and helicopter hit, the bullet camera's
// level actions per scene, the pedestrians' flight and the helicopter arrival.

#include <gtest/gtest.h>

#include "weapons/HitRules.h"

namespace w = vx::weapons;
using w::ActionKind;
using w::HitTag;

TEST(WeaponHitRulesTest, TagsAndFinalHits) {
    EXPECT_EQ(w::hitTagOf("AttackBody"), HitTag::AttackBody);
    EXPECT_EQ(w::hitTagOf("AttackHead"), HitTag::AttackHead);
    EXPECT_EQ(w::hitTagOf("NewAttackHead"), HitTag::NewAttackHead);
    EXPECT_EQ(w::hitTagOf("heli"), HitTag::Heli);
    EXPECT_EQ(w::hitTagOf("Flesh"), HitTag::None);
    EXPECT_EQ(w::hitTagOf("attackhead"), HitTag::None);

    EXPECT_TRUE(w::isFinalKill(3, 2, HitTag::AttackHead));
    EXPECT_TRUE(w::isFinalKill(1, 0, HitTag::NewAttackHead));
    EXPECT_FALSE(w::isFinalKill(3, 1, HitTag::AttackHead));
    EXPECT_FALSE(w::isFinalKill(3, 2, HitTag::None));        // a civilian never launches the camera
    EXPECT_FALSE(w::isFinalKill(0, 0, HitTag::AttackBody));  // helicopter levels need no kills
    EXPECT_FALSE(w::isFinalKill(3, 2, HitTag::Heli));
    EXPECT_TRUE(w::isFinalHeliHit(2, 1, HitTag::Heli));
    EXPECT_FALSE(w::isFinalHeliHit(2, 0, HitTag::Heli));
    EXPECT_FALSE(w::isFinalHeliHit(2, 1, HitTag::AttackBody));
}

TEST(WeaponHitRulesTest, LevelActionsPerSceneTagAndLevel) {
    struct Case {
        bool mode2;
        HitTag tag;
        int level;
        ActionKind kind;
        int group, member;
    } cases[] = {
        {true, HitTag::AttackHead, 9, ActionKind::HaltAny, 8, 0},
        {true, HitTag::AttackBody, 9, ActionKind::Halt, 8, 0},
        {true, HitTag::AttackBody, 2, ActionKind::SlowAll, 1, 0},
        {true, HitTag::AttackHead, 19, ActionKind::HaltAll, 18, 0},
        {true, HitTag::NewAttackHead, 7, ActionKind::Disarm, 6, 0},
        {true, HitTag::Heli, 8, ActionKind::AnimsOff, 7, 0},
        {true, HitTag::Heli, 24, ActionKind::SlowUp, 23, 0},
        {true, HitTag::AttackBody, 30, ActionKind::NoReturnFire, 0, 0},
        {true, HitTag::Heli, 11, ActionKind::NoReturnFire, 0, 0},
        {false, HitTag::AttackBody, 12, ActionKind::HaltStop, 11, 0},
        {false, HitTag::AttackBody, 4, ActionKind::HaltOne, 3, 4},
        {false, HitTag::AttackBody, 6, ActionKind::HaltOne, 5, 6},
        {false, HitTag::NewAttackHead, 4, ActionKind::HaltOne, 3, 4},
        {false, HitTag::AttackHead, 1, ActionKind::StillFirst, 0, 0},
        {false, HitTag::Heli, 29, ActionKind::SlowVisible, 28, 0},
        {false, HitTag::Heli, 13, ActionKind::Slow, 12, 0},
    };
    for (const Case& c : cases) {
        const w::LevelAction* a = w::levelAction(c.mode2, c.tag, c.level);
        ASSERT_NE(a, nullptr) << c.mode2 << " level " << c.level;
        EXPECT_EQ(a->kind, c.kind) << c.mode2 << " level " << c.level;
        if (a->kind != ActionKind::NoReturnFire && a->kind != ActionKind::StillFirst) {
            EXPECT_EQ(a->group, c.group) << c.mode2 << " level " << c.level;
        }
        if (a->kind == ActionKind::HaltOne) {
            EXPECT_EQ(a->member, c.member);
        }
    }
    // Levels and tags the tables leave out take no action.
    EXPECT_EQ(w::levelAction(true, HitTag::AttackBody, 3), nullptr);
    EXPECT_EQ(w::levelAction(false, HitTag::AttackHead, 6), nullptr);  // only the body row has level 6
    EXPECT_EQ(w::levelAction(false, HitTag::AttackBody, 30)->kind, ActionKind::HaltOne);
    EXPECT_EQ(w::levelAction(true, HitTag::AttackBody, 20), nullptr);
    EXPECT_EQ(w::levelAction(false, HitTag::None, 1), nullptr);
}

TEST(WeaponHitRulesTest, PedestriansFleeExceptOnTheListedLevels) {
    EXPECT_TRUE(w::pedestriansFlee(true, 1));
    EXPECT_FALSE(w::pedestriansFlee(true, 2));
    EXPECT_FALSE(w::pedestriansFlee(true, 30));
    EXPECT_TRUE(w::pedestriansFlee(true, 24));
    EXPECT_TRUE(w::pedestriansFlee(false, 24));
    EXPECT_FALSE(w::pedestriansFlee(false, 25));
    EXPECT_TRUE(w::pedestriansFlee(false, 1));
    EXPECT_FALSE(w::pedestriansFlee(false, 7));
}

TEST(WeaponHitRulesTest, HelicopterArrivalPerLevel) {
    using K = w::HeliEffectKind;
    struct Case {
        bool mode2;
        int level;
        K kind;
        int group;
        bool descendants;
    } cases[] = {
        {true, 8, K::DamageAndBigBlast, 0, false},
        {true, 24, K::DamageAndBigBlast, 0, false},
        {true, 11, K::Damage, 0, false},
        {true, 21, K::Damage, 0, false},
        {true, 13, K::PerMember, 12, false},
        {true, 26, K::PerMember, 25, false},
        {false, 13, K::DamageAndBigBlast, 0, false},
        {false, 19, K::Damage, 0, false},
        {false, 24, K::PerMember, 23, false},
        {false, 29, K::PerMember, 28, true},
        {false, 8, K::None, 0, false},
        {true, 19, K::None, 0, false},
    };
    for (const Case& c : cases) {
        const w::HeliEffect e = w::heliEffect(c.mode2, c.level);
        EXPECT_EQ(e.kind, c.kind) << c.mode2 << " level " << c.level;
        if (e.kind == K::PerMember) {
            EXPECT_EQ(e.group, c.group);
            EXPECT_EQ(e.searchDescendants, c.descendants);
        }
    }
}
