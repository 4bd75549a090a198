/*
 * Reacts to colliders entering the level's trigger volumes: it fails the mission, stops wheel
 * animators or enables a further trigger. The first two filter by the entering object's tag.
 */
#include "mission/LevelTriggers.h"

#include "mission/ActiveController.h"
#include "mission/MissionController.h"
#include "platform/engine/Animator.h"
#include "platform/engine/GameObject.h"

VX_REFLECT(ObjecTriggerFailed) {}

VX_REFLECT(AnumationOff) {
    VX_FIELD(wheel);
}

VX_REFLECT(EdgeClimbTriggerActivate) {
    VX_FIELD(triggerToActivate);
}

void ObjecTriggerFailed::onTriggerEnter(vx::Collider& other) {
    const std::string& tag = other.gameObject().tag;
    if (tag != "AttackBody" && tag != "heli") return;
    if (MissionController* c = activeMissionController()) {
        // The cause has to be noted before the call below, which reads it to choose the text on
        // the fail panel.
        c->noteFailCause(FailReason::ESCAPED);
        c->Onlevelfail();
    }
}

void AnumationOff::onTriggerEnter(vx::Collider& other) {
    if (other.gameObject().tag != "bluepickup") return;
    for (auto& w : wheel)
        if (vx::GameObject* g = w.get())
            if (auto* a = g->getComponent<vx::Animator>()) a->setEnabled(false);
}

void EdgeClimbTriggerActivate::onTriggerEnter(vx::Collider& other) {
    (void)other;
    if (vx::BoxCollider* box = triggerToActivate.get()) box->setEnabled(true);
}
