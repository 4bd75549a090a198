/*
 * Forwards three level events to the current sound manager. SoundManager::instance is looked up
 * afresh on each call, so a manager that replaced an earlier one is picked up without rebinding.
 */
#include "audio/LevelSoundsOnEvent.h"

#include "audio/SoundManager.h"
#include "platform/engine/GameObject.h"

VX_REFLECT(LevelSoundsOnEvent) {
    VX_OP(Level2Sound);
    VX_OP(Level5Sound);
    VX_OP(LevelFailedStamp);
}

void LevelSoundsOnEvent::Level2Sound() {
    if (SoundManager* s = SoundManager::instance.get()) s->Level2AnnousmantFun();
}

void LevelSoundsOnEvent::Level5Sound() {
    if (SoundManager* s = SoundManager::instance.get()) s->Level5FireingFun();
}

void LevelSoundsOnEvent::LevelFailedStamp() {
    if (SoundManager* s = SoundManager::instance.get()) s->StempedFun();
}
