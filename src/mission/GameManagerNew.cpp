/*
 * Exposes the mode-2 controller's state to the reflection system and packs a twelve-flag animation
 * call into a PedestrianFlags value, which the base class applies to the level's people.
 */
#include "mission/GameManagerNew.h"

#include "mission/MissionControllerReflect.inl"
#include "platform/engine/GameObject.h"

VX_REFLECT(GameManagerNew) {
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

void GameManagerNew::RunAnimationOnped(bool istalking, bool iswalking, bool isfastruning, bool isphonetalking,
                                       bool isRifleRun, bool ishandscrouch, bool isbikerider, bool ishandsup,
                                       bool isriflecrouch, bool istypingpar, bool ispraying, bool isruning) {
    // Fields are set by name because the parameter order differs from GameManager's: the seventh
    // argument is isbikerider here and ishandsup there, so a call cannot be moved between the two
    // unchanged.
    PedestrianFlags f;
    f.istalking = istalking;
    f.iswalking = iswalking;
    f.isfastruning = isfastruning;
    f.isphonetalking = isphonetalking;
    f.isRifleRun = isRifleRun;
    f.ishandscrouch = ishandscrouch;
    f.isbikerider = isbikerider;
    f.ishandsup = ishandsup;
    f.isriflecrouch = isriflecrouch;
    f.istypingpar = istypingpar;
    f.ispraying = ispraying;
    f.isruning = isruning;
    RunPedestrians(f);
}
