/*
 * Registers component types subsystem by subsystem, then installs the hooks. registerGame() starts
 * with the engine and the framework, goes on to the game's subsystems and ends the type
 * registrations with this folder's own list, so each layer's types are known before those of the
 * layers built on it.
 */
#include "scenes/SceneTypes.h"

#include "ads/AdTypes.h"
#include "audio/AudioTypes.h"
#include "menus/MenuTypes.h"
#include "mission/MissionTypes.h"
#include "platform/engine/EngineTypes.h"
#include "platform/engine/Reflection.h"
#include "platform/fps/FpsTypes.h"
#include "scenes/AutoDestroy.h"
#include "scenes/GunModel.h"
#include "scenes/PanelToggle.h"
#include "scenes/PlaceBuilder.h"
#include "scenes/ScopeReadout.h"
#include "weapons/WeaponTypes.h"

namespace vx::scenes {

void registerSceneTypes() {
    vx::registerTypes<ScopeReadout, AutoDestroy, GunModel, PanelToggle, PlaceInfo, PlacePiece>();
}

void registerGame() {
    registerEngineTypes();
    fps::registerFpsTypes();
    registerMissionTypes();
    registerWeaponTypes();
    registerMenuTypes();
    registerAudioTypes();
    registerAdTypes();
    registerSceneTypes();
    installFrameworkHooks();
    installWeaponChoiceHook();
}

}  // namespace vx::scenes
