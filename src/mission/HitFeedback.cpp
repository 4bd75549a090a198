/*
 * Turns reported hits and deaths into timed on-screen feedback. The static hooks reach the scene's
 * component through `instance` and do nothing when it is absent or inactive. A hit shows its
 * marker at once, while a death is only counted and lateUpdate picks its text by comparing
 * headshot counts.
 */
#include "mission/HitFeedback.h"

#include "mission/ActiveController.h"
#include "mission/MissionController.h"
#include "mission/MissionUi.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"

VX_REFLECT(HitFeedback) {
    VX_FIELD(HitMarker);
    VX_FIELD(HeadHitMarker);
    VX_FIELD(KillConfirm);
    VX_FIELD(KillConfirmText);
    VX_FIELD(markerSeconds);
    VX_FIELD(confirmSeconds);
    VX_FIELD(killLine);
    VX_FIELD(headKillLine);
    VX_FIELD(heliLine);
    VX_STATIC(instance);
}

namespace {

int headshotCount() {
    const MissionController* c = activeMissionController();
    return c ? c->EnemyKillOnHead : 0;
}

}  // namespace

void HitFeedback::PlayerHit(bool head) {
    if (HitFeedback* f = instance.get(); f && f->isActiveAndEnabled()) f->showMarker(head);
}

void HitFeedback::EnemyDown() {
    if (HitFeedback* f = instance.get(); f && f->isActiveAndEnabled()) ++f->killsDue_;
}

void HitFeedback::HeliHit() {
    if (HitFeedback* f = instance.get(); f && f->isActiveAndEnabled()) {
        f->showMarker(false);
        f->confirm(f->heliLine);
    }
}

void HitFeedback::start() {
    instance = this;
    // Takes the present count as the baseline, so headshots made before this component started are
    // not credited to the first kill.
    headsSeen_ = headshotCount();
    mission::setActive(HitMarker, false);
    mission::setActive(HeadHitMarker, false);
    mission::setActive(KillConfirm, false);
}

void HitFeedback::showMarker(bool head) {
    // A head hit outranks a body hit of the same moment (two zones of one shot).
    const bool asHead = head || mission::activeInHierarchy(HeadHitMarker);
    markerLeft_ = markerSeconds;
    mission::setActive(HeadHitMarker, asHead);
    mission::setActive(HitMarker, !asHead);
}

void HitFeedback::confirm(const std::string& line) {
    confirmLeft_ = confirmSeconds;
    mission::setText(KillConfirmText, line);
    mission::setActive(KillConfirm, true);
}

void HitFeedback::lateUpdate() {
    const int heads = headshotCount();
    const bool headThisFrame = heads > headsSeen_;
    // Updated on frames without a kill too, so a headshot in one frame does not label a body kill
    // in a later one.
    headsSeen_ = heads;
    if (killsDue_ > 0) {
        // Several deaths in one frame share one confirmation, and a single new headshot among them
        // selects headKillLine.
        confirm(headThisFrame ? headKillLine : killLine);
        killsDue_ = 0;
    }
    const float dt = vx::Time::unscaledDeltaTime();
    // The subtraction runs only while time is left, so the hiding happens once. With 0.3 s and
    // frames of 0.016 s, the marker goes on the 19th frame.
    if (markerLeft_ > 0.f && (markerLeft_ -= dt) <= 0.f) {
        mission::setActive(HitMarker, false);
        mission::setActive(HeadHitMarker, false);
    }
    if (confirmLeft_ > 0.f && (confirmLeft_ -= dt) <= 0.f) mission::setActive(KillConfirm, false);
}
