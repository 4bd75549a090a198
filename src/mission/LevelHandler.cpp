/*
 * Registers the current level's targets and runs its countdown. Each update shows the remaining
 * time, reduces it and asks the active controller for the revive panel when the display reads
 * zero.
 */
#include "mission/LevelHandler.h"

#include <cmath>

#include "mission/ActiveController.h"
#include "mission/MissionController.h"
#include "mission/MissionUi.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/MathUtil.h"
#include "platform/engine/Time.h"

VX_REFLECT(LevelHandler) {
    VX_STATIC(instance);
    VX_FIELD(EnemyKill);
    VX_FIELD(HitHeliTarget);
    VX_FIELD(WinScore);
    VX_FIELD(AttackingAI);
    VX_FIELD(ObjectiveCamera);
    VX_STATIC(isGameOver);
    VX_FIELD(timerMinText);
    VX_FIELD(timerSecText);
    VX_FIELD(timer);
    VX_PROPERTY("timerMin", minutesShown);
    VX_PROPERTY("timerSec", secondsShown);
    VX_OP(LevelFailedNow);
}

void LevelHandler::onEnable() {
    instance = this;
}

void LevelHandler::start() {
    instance = this;
    // The flag is static and stays true after a completed level, so without this reset the next
    // level's clock would not run.
    isGameOver = false;
}

void LevelHandler::clockFields(float seconds, float& minutes, float& secs) {
    minutes = std::floor(seconds / 60.f);
    secs = vx::math::roundHalfEven(std::fmod(seconds, 60.f));
}

void LevelHandler::update() {
    MissionController* controller = activeMissionController();
    if (!controller || !controller->levelstart || isGameOver) return;
    clockFields(timer, timerMin, timerSec);
    mission::setPaddedNumber(timerMinText, static_cast<long long>(timerMin));
    mission::setPaddedNumber(timerSecText, static_cast<long long>(timerSec));
    timer -= vx::Time::deltaTime();
    // Tests the rounded values shown, not `timer` itself: at 0.5 s left the seconds round to 0 and
    // the panel is already requested.
    if (timerMin == 0.f && timerSec == 0.f) controller->ShowRevivePanel();
}

void LevelHandler::LevelFailedNow() {
    if (MissionController* c = mode1Controller()) c->Onlevelfail();
}
