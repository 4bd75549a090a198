#pragma once
// A level's own rules, from its "rules" in content/levels/modeN.json, on the
// level's objects next to its LevelHandler: what the final shot does to the
// level's people (per hit tag), whether the people run when the bullet
// camera arrives, what a helicopter's final hit does on arrival, whether a
// hit turns the NPCs' return fire on, whether a hit stops a path follower,
// and how fast the level's people walk. Groups are indices into the mission
// controller's `peopletorun` (level - 1). Main thread only.

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"

// What the final shot's launch does to a group of the level's people.
enum class LevelActionKind : int {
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
    HaltStop,      // member 0 of the group: HaltOne, then its PathMover stopped and slowed
    NoReturnFire,  // the NPCs' return-fire flag cleared
};
const std::vector<std::string>& vxEnumNames(LevelActionKind);

// What a helicopter's final hit does when the bullet camera arrives.
enum class HeliArrivalKind : int { None, Damage, DamageAndBigBlast, PerMember };
const std::vector<std::string>& vxEnumNames(HeliArrivalKind);

struct LevelAction {
    VX_RECORD(LevelAction)
    std::string hit;  // "AttackBody", "AttackHead", "NewAttackHead" or "heli"
    LevelActionKind action = LevelActionKind::Slow;
    int group = 0;
    int member = 0;  // HaltOne only
};

class LevelRules final : public vx::Component {
    VX_COMPONENT(LevelRules)
public:
    std::vector<LevelAction> finalShot;  // at most one per hit tag
    bool fleeOnArrival = true;           // the bullet camera's arrival on a character makes the people run
    HeliArrivalKind heliArrival = HeliArrivalKind::None;
    int heliGroup = 0;                   // PerMember: the group whose members take the damage
    bool heliSearchDescendants = false;  // PerMember: the BlastTarget on the member or below it
    bool returnFireOnHit = false;        // a hit on a living character turns the NPCs' return fire on
    bool stopPathOnHit = false;          // a hit on a living character stops its PathMover
    float agentSpeed = 1.f;              // navigation speed of the level's people, metres per second

    // The rules of the current level: the ones next to LevelHandler.instance;
    // none (nullptr) when that level has no rules of its own.
    static const LevelRules* current();
    // The final-shot action for a hit tag, or nullptr.
    const LevelAction* actionFor(std::string_view hitTag) const;
};
