/*
 * Finds the rule set of the current level and looks up what the final shot does for a hit tag. The
 * rules sit on the same object as LevelHandler::instance, so they change with the level.
 */
#include "mission/LevelRules.h"

#include "mission/LevelHandler.h"
#include "platform/engine/GameObject.h"

const std::vector<std::string>& vxEnumNames(LevelActionKind) {
    // The names follow the order of LevelActionKind's values; a new kind needs its name at the
    // same position.
    static const std::vector<std::string> names{"slow",       "slowAll",  "slowUp",   "slowVisible", "disarm",
                                                "halt",       "haltAny",  "haltAll",  "haltOne",     "pose",
                                                "stillFirst", "animsOff", "haltStop", "noReturnFire"};
    return names;
}

const std::vector<std::string>& vxEnumNames(HeliArrivalKind) {
    static const std::vector<std::string> names{"none", "damage", "damageAndBigBlast", "perMember"};
    return names;
}

VX_REFLECT_RECORD(LevelAction, LevelAction, "LevelAction") {
    VX_FIELD(hit);
    VX_FIELD(action);
    VX_FIELD(group);
    VX_FIELD(member);
}

VX_REFLECT(LevelRules) {
    VX_FIELD(finalShot);
    VX_FIELD(fleeOnArrival);
    VX_FIELD(heliArrival);
    VX_FIELD(heliGroup);
    VX_FIELD(heliSearchDescendants);
    VX_FIELD(returnFireOnHit);
    VX_FIELD(stopPathOnHit);
    VX_FIELD(agentSpeed);
}

const LevelRules* LevelRules::current() {
    const LevelHandler* h = LevelHandler::instance.get();
    return h ? h->gameObject().getComponent<LevelRules>() : nullptr;
}

const LevelAction* LevelRules::actionFor(std::string_view hitTag) const {
    // The tag must match exactly, including case, and the first matching entry wins.
    for (const LevelAction& a : finalShot)
        if (a.hit == hitTag) return &a;
    return nullptr;
}
