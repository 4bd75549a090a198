/*
 * Answers questions about a hit from its tag and the level's rules, keeping no state. Null rules
 * are accepted: they give no action and no helicopter effect, but pedestrians do flee.
 */
#include "weapons/HitRules.h"

namespace vx::weapons {

HitTag hitTagOf(std::string_view tag) {
    if (tag == "AttackBody") return HitTag::AttackBody;
    if (tag == "AttackHead") return HitTag::AttackHead;
    if (tag == "NewAttackHead") return HitTag::NewAttackHead;
    if (tag == "heli") return HitTag::Heli;
    return HitTag::None;
}

// killsSoFar leaves out the current hit: with 3 required and 2 made, 3 == 2 + 1 makes this one
// final. Once 3 are made, a further hit is not.
bool isFinalKill(int killsRequired, int killsSoFar, HitTag tag) {
    return killsRequired == killsSoFar + 1 && isCharacterTag(tag);
}

bool isFinalHeliHit(int hitsRequired, int hitsSoFar, HitTag tag) {
    return hitsRequired == hitsSoFar + 1 && tag == HitTag::Heli;
}

const LevelAction* levelAction(const LevelRules* rules, HitTag tag) {
    // Indexed by the HitTag value, so the order must match the enum: AttackHead is 2 and yields
    // "AttackHead". Entry 0 only fills the place of None, which returns before the lookup.
    static constexpr std::string_view kNames[] = {"", "AttackBody", "AttackHead", "NewAttackHead", "heli"};
    if (!rules || tag == HitTag::None) return nullptr;
    return rules->actionFor(kNames[static_cast<int>(tag)]);
}

bool pedestriansFlee(const LevelRules* rules) {
    return !rules || rules->fleeOnArrival;
}

HeliEffect heliEffect(const LevelRules* rules) {
    if (!rules) return {};
    return {rules->heliArrival, rules->heliGroup, rules->heliSearchDescendants};
}

}  // namespace vx::weapons
