#pragma once
// The rules of a hit: which hit is the final one, and what the level's own
// rules (mission/LevelRules.h, from the level's content) make the bullet
// camera's launch and arrival do. Pure lookups; any thread.

#include <string_view>

#include "mission/LevelRules.h"

namespace vx::weapons {

enum class HitTag { None, AttackBody, AttackHead, NewAttackHead, Heli };
// "AttackBody", "AttackHead", "NewAttackHead", "heli"; anything else None.
HitTag hitTagOf(std::string_view tag);
inline bool isCharacterTag(HitTag t) {
    return t == HitTag::AttackBody || t == HitTag::AttackHead || t == HitTag::NewAttackHead;
}

// The hit that makes the level's last required kill on a body part.
bool isFinalKill(int killsRequired, int killsSoFar, HitTag tag);
// The last required helicopter hit, on a node tagged "heli".
bool isFinalHeliHit(int hitsRequired, int hitsSoFar, HitTag tag);

using ActionKind = LevelActionKind;
// The level's action for a final hit with this tag; nullptr for none (or no rules).
const LevelAction* levelAction(const LevelRules* rules, HitTag tag);

// Whether a character hit of the projectile makes the level's pedestrians flee.
bool pedestriansFlee(const LevelRules* rules);

// What a "heli" contact of the projectile (layer 0) does.
using HeliEffectKind = HeliArrivalKind;
struct HeliEffect {
    HeliEffectKind kind = HeliEffectKind::None;
    int group = 0;                   // PerMember: the group whose members take the damage
    bool searchDescendants = false;  // PerMember: BlastTarget on the member or below it
};
HeliEffect heliEffect(const LevelRules* rules);

// Speed the launch slows path movers to.
inline constexpr float kSlowSpeed = 0.001f;

}  // namespace vx::weapons
