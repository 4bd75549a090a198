#pragma once
// The level rules of a hit as data: which hit is the final one, which level
// actions the bullet camera's launch takes per scene, tag and level, where a
// hit makes the pedestrians flee, and what a helicopter hit does on arrival.
// Pure lookups over constant tables; any thread.

#include <string_view>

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

// What the launch does to the level's characters (groups are indices into the
// controller's `peopletorun`).
enum class ActionKind {
    Slow,          // each member's own PathMover to 0.001
    SlowAll,       // as Slow, empty entries not skipped
    SlowUp,        // the PathMover on the member or its parents
    SlowVisible,   // as SlowUp, members active in the hierarchy only
    Disarm,        // own PathMover slowed, NpcAttacker disabled
    Halt,          // brain's attack-finished cleared, agent stopped if active, animator,
                   // LevelController and agent disabled
    HaltAny,       // as Halt, the agent stopped without the active test
    HaltAll,       // as Halt, empty entries not skipped
    HaltOne,       // HaltAny on one member
    Pose,          // member 0: attack-finished cleared, animator and LevelController disabled
    StillFirst,    // member 0 of group 0: animator and LevelController disabled
    AnimsOff,      // each member's animator disabled
    HaltStop,      // member 0 of group 11: HaltOne, then its PathMover stopped and slowed
    NoReturnFire,  // the NPCs' return-fire flag cleared
};
struct LevelAction {
    ActionKind kind;
    int group = 0;
    int member = 0;
};
// The action of the launch for a scene, tag and level; nullptr for none.
const LevelAction* levelAction(bool mode2Scene, HitTag tag, int level);

// Whether a character hit of the projectile makes the level's pedestrians flee.
bool pedestriansFlee(bool mode2Scene, int level);

// What a "heli" contact of the projectile (layer 0) does.
enum class HeliEffectKind { None, Damage, DamageAndBigBlast, PerMember };
struct HeliEffect {
    HeliEffectKind kind = HeliEffectKind::None;
    int group = 0;                   // PerMember: the group whose members take the damage
    bool searchDescendants = false;  // PerMember: BlastTarget on the member or below it
};
HeliEffect heliEffect(bool mode2Scene, int level);

// Speed the launch slows path movers to.
inline constexpr float kSlowSpeed = 0.001f;

}  // namespace vx::weapons
