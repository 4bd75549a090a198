/*
 * Exposes the mode-1 controller's state to the reflection system and turns a ten-flag animation
 * call into a PedestrianFlags value, which the base class applies to the level's people.
 */
#include "mission/GameManager.h"

#include "mission/MissionControllerReflect.inl"
#include "platform/engine/GameObject.h"

VX_REFLECT(GameManager) {
    reflectMissionController(t);
    VX_STATIC(instance);
    VX_STATIC(LevelChecked);
    VX_STATIC(SkipLevelBol);
    VX_STATIC(isdoublereward);
    VX_STATIC(once);
    VX_STATIC(isrevive);
    VX_STATIC(isHealthRevive);
    VX_STATIC(isPauseRevive);
    VX_OP(RunAnimationOnped);
}

void GameManager::RunAnimationOnped(bool istalking, bool iswalking, bool isfastruning, bool isphonetalking,
                                    bool isRifleRun, bool ishandscrouch, bool ishandsup, bool istypingpar,
                                    bool ispraying, bool isruning) {
    // isbikerider and isriflecrouch have no parameter here, so they keep the struct's defaults;
    // RunPedestrians copies them only when the mode has twelveFlagPedestrians set.
    PedestrianFlags f;
    f.istalking = istalking;
    f.iswalking = iswalking;
    f.isfastruning = isfastruning;
    f.isphonetalking = isphonetalking;
    f.isRifleRun = isRifleRun;
    f.ishandscrouch = ishandscrouch;
    f.ishandsup = ishandsup;
    f.istypingpar = istypingpar;
    f.ispraying = ispraying;
    f.isruning = isruning;
    RunPedestrians(f);
}
