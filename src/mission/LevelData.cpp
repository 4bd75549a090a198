/*
 * Registers the scene's level data on start and forwards a fail request to the mode-1 controller;
 * with no such controller the request does nothing.
 */
#include "mission/LevelData.h"

#include "mission/ActiveController.h"
#include "mission/MissionController.h"
#include "platform/engine/GameObject.h"

VX_REFLECT(LevelData) {
    VX_STATIC(instance);
    VX_FIELD(Cash);
    VX_FIELD(TimerMin);
    VX_FIELD(TimerSec);
    VX_FIELD(TimerMinText);
    VX_FIELD(TimerSecText);
    VX_FIELD(KillCount);
    VX_FIELD(HeadShotCount);
    VX_OP(LevelFailedNow);
}

void LevelData::start() {
    instance = this;
}

void LevelData::LevelFailedNow() {
    if (MissionController* c = mode1Controller()) c->Onlevelfail();
}
