#include "menus/LevelSelection.h"

#include "platform/engine/GameObject.h"

VX_REFLECT(LevelSelection) {
    VX_STATIC(instance);
    VX_STATIC(LoadLevel);
    VX_STATIC(LevelUnlockRVbol);
    VX_STATIC(LevelUnlockRVbol1);
}

void LevelSelection::onEnable() { instance = this; }
