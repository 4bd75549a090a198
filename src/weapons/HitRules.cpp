#include "weapons/HitRules.h"

#include <algorithm>
#include <array>

namespace vx::weapons {

HitTag hitTagOf(std::string_view tag) {
    if (tag == "AttackBody") return HitTag::AttackBody;
    if (tag == "AttackHead") return HitTag::AttackHead;
    if (tag == "NewAttackHead") return HitTag::NewAttackHead;
    if (tag == "heli") return HitTag::Heli;
    return HitTag::None;
}

bool isFinalKill(int killsRequired, int killsSoFar, HitTag tag) {
    return killsRequired == killsSoFar + 1 && isCharacterTag(tag);
}

bool isFinalHeliHit(int hitsRequired, int hitsSoFar, HitTag tag) {
    return hitsRequired == hitsSoFar + 1 && tag == HitTag::Heli;
}

namespace {

using K = ActionKind;

struct Row {
    bool mode2;
    HitTag tag;
    int level;
    LevelAction action;
};

// At most one action per scene, tag and level.
constexpr Row kRows[] = {
    // "Vize Vari"
    {true, HitTag::AttackBody, 1, {K::StillFirst}},
    {true, HitTag::AttackBody, 2, {K::SlowAll, 1}},
    {true, HitTag::AttackBody, 4, {K::Disarm, 3}},
    {true, HitTag::AttackBody, 5, {K::Slow, 4}},
    {true, HitTag::AttackBody, 6, {K::Pose, 5}},
    {true, HitTag::AttackBody, 9, {K::Halt, 8}},
    {true, HitTag::AttackBody, 10, {K::Slow, 9}},
    {true, HitTag::AttackBody, 13, {K::Slow, 12}},
    {true, HitTag::AttackBody, 15, {K::Slow, 14}},
    {true, HitTag::AttackBody, 18, {K::Disarm, 17}},
    {true, HitTag::AttackBody, 19, {K::Halt, 18}},
    {true, HitTag::AttackBody, 25, {K::Halt, 24}},
    {true, HitTag::AttackBody, 27, {K::Halt, 26}},
    {true, HitTag::AttackBody, 29, {K::Halt, 28}},
    {true, HitTag::AttackBody, 30, {K::NoReturnFire}},
    {true, HitTag::AttackHead, 1, {K::StillFirst}},
    {true, HitTag::AttackHead, 4, {K::Disarm, 3}},
    {true, HitTag::AttackHead, 5, {K::Slow, 4}},
    {true, HitTag::AttackHead, 6, {K::Pose, 5}},
    {true, HitTag::AttackHead, 9, {K::HaltAny, 8}},
    {true, HitTag::AttackHead, 10, {K::Slow, 9}},
    {true, HitTag::AttackHead, 13, {K::Slow, 12}},
    {true, HitTag::AttackHead, 15, {K::Slow, 14}},
    {true, HitTag::AttackHead, 18, {K::Disarm, 17}},
    {true, HitTag::AttackHead, 19, {K::HaltAll, 18}},
    {true, HitTag::AttackHead, 25, {K::Halt, 24}},
    {true, HitTag::AttackHead, 27, {K::Halt, 26}},
    {true, HitTag::AttackHead, 29, {K::Halt, 28}},
    {true, HitTag::AttackHead, 30, {K::NoReturnFire}},
    {true, HitTag::NewAttackHead, 4, {K::Disarm, 3}},
    {true, HitTag::NewAttackHead, 6, {K::Pose, 5}},
    {true, HitTag::NewAttackHead, 17, {K::HaltAny, 16}},
    {true, HitTag::NewAttackHead, 7, {K::Disarm, 6}},
    {true, HitTag::Heli, 21, {K::NoReturnFire}},
    {true, HitTag::Heli, 11, {K::NoReturnFire}},
    {true, HitTag::Heli, 8, {K::AnimsOff, 7}},
    {true, HitTag::Heli, 24, {K::SlowUp, 23}},
    {true, HitTag::Heli, 13, {K::SlowUp, 12}},
    {true, HitTag::Heli, 26, {K::SlowUp, 25}},
    // the mode-1 scene
    {false, HitTag::AttackBody, 1, {K::StillFirst}},
    {false, HitTag::AttackBody, 4, {K::HaltOne, 3, 4}},
    {false, HitTag::AttackBody, 6, {K::HaltOne, 5, 6}},
    {false, HitTag::AttackBody, 7, {K::Slow, 6}},
    {false, HitTag::AttackBody, 8, {K::HaltOne, 7, 0}},
    {false, HitTag::AttackBody, 30, {K::HaltOne, 29, 0}},
    {false, HitTag::AttackBody, 9, {K::Disarm, 8}},
    {false, HitTag::AttackBody, 10, {K::SlowAll, 9}},
    {false, HitTag::AttackBody, 11, {K::HaltOne, 10, 0}},
    {false, HitTag::AttackBody, 13, {K::SlowAll, 12}},
    {false, HitTag::AttackBody, 12, {K::HaltStop, 11}},
    {false, HitTag::AttackBody, 14, {K::HaltOne, 13, 0}},
    {false, HitTag::AttackBody, 17, {K::Disarm, 16}},
    {false, HitTag::AttackBody, 18, {K::Slow, 17}},
    {false, HitTag::AttackHead, 1, {K::StillFirst}},
    {false, HitTag::AttackHead, 4, {K::HaltOne, 3, 4}},
    {false, HitTag::AttackHead, 7, {K::Slow, 6}},
    {false, HitTag::AttackHead, 8, {K::HaltOne, 7, 0}},
    {false, HitTag::AttackHead, 9, {K::Disarm, 8}},
    {false, HitTag::AttackHead, 10, {K::SlowAll, 9}},
    {false, HitTag::AttackHead, 14, {K::HaltOne, 13, 0}},
    {false, HitTag::AttackHead, 12, {K::HaltStop, 11}},
    {false, HitTag::AttackHead, 11, {K::HaltOne, 10, 0}},
    {false, HitTag::AttackHead, 17, {K::Disarm, 16}},
    {false, HitTag::AttackHead, 18, {K::Slow, 17}},
    {false, HitTag::NewAttackHead, 4, {K::HaltOne, 3, 4}},
    {false, HitTag::Heli, 13, {K::Slow, 12}},
    {false, HitTag::Heli, 24, {K::SlowUp, 23}},
    {false, HitTag::Heli, 29, {K::SlowVisible, 28}},
};

constexpr std::array<int, 20> kNoFleeMode2{2,  3,  4,  5,  7,  9,  10, 11, 12, 15,
                                           17, 18, 19, 20, 21, 22, 23, 28, 29, 30};
constexpr std::array<int, 14> kNoFleeMode1{7, 9, 10, 11, 12, 17, 18, 20, 21, 22, 23, 25, 27, 28};

}  // namespace

const LevelAction* levelAction(bool mode2Scene, HitTag tag, int level) {
    for (const Row& r : kRows)
        if (r.mode2 == mode2Scene && r.tag == tag && r.level == level) return &r.action;
    return nullptr;
}

bool pedestriansFlee(bool mode2Scene, int level) {
    if (mode2Scene) return std::find(kNoFleeMode2.begin(), kNoFleeMode2.end(), level) == kNoFleeMode2.end();
    return std::find(kNoFleeMode1.begin(), kNoFleeMode1.end(), level) == kNoFleeMode1.end();
}

HeliEffect heliEffect(bool mode2Scene, int level) {
    using E = HeliEffectKind;
    if (mode2Scene) {
        if (level == 8 || level == 24) return {E::DamageAndBigBlast};
        if (level == 11 || level == 21) return {E::Damage};
        if (level == 13) return {E::PerMember, 12, false};
        if (level == 26) return {E::PerMember, 25, false};
        return {};
    }
    if (level == 13) return {E::DamageAndBigBlast};
    if (level == 19) return {E::Damage};
    if (level == 24) return {E::PerMember, 23, false};
    if (level == 29) return {E::PerMember, 28, true};
    return {};
}

}  // namespace vx::weapons
