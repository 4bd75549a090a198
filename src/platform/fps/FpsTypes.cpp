/*
 * Hands the component types of this folder to the engine's registry in a single call, so that they
 * can be looked up by name. Nothing else happens here, and no state is kept.
 */
#include "platform/fps/FpsTypes.h"

#include "platform/engine/Reflection.h"
#include "platform/fps/AmmoReadout.h"
#include "platform/fps/ArrowShot.h"
#include "platform/fps/AvatarModel.h"
#include "platform/fps/AvatarMover.h"
#include "platform/fps/BlastTarget.h"
#include "platform/fps/BreakableProp.h"
#include "platform/fps/CamAndWeapAnims.h"
#include "platform/fps/CharacterRig.h"
#include "platform/fps/DamageReceiver.h"
#include "platform/fps/DeathFall.h"
#include "platform/fps/EffectsPool.h"
#include "platform/fps/FallingProp.h"
#include "platform/fps/GrenadeShot.h"
#include "platform/fps/HitZone.h"
#include "platform/fps/ImpactEffects.h"
#include "platform/fps/InputBindings.h"
#include "platform/fps/LandMine.h"
#include "platform/fps/LookInput.h"
#include "platform/fps/NpcAttacker.h"
#include "platform/fps/NpcBrain.h"
#include "platform/fps/PauseControl.h"
#include "platform/fps/PlayerAvatar.h"
#include "platform/fps/ShellCasing.h"
#include "platform/fps/SightAimer.h"
#include "platform/fps/TouchButton.h"
#include "platform/fps/ViewCamera.h"
#include "platform/fps/WeaponMount.h"
#include "platform/fps/WeaponRack.h"

namespace vx::fps {

void registerFpsTypes() {
    // The list and the includes above both run alphabetically and match name for name, so a new
    // component needs an entry in each. GameHooks and Humanoid are left out because they define no
    // component. A type is named once here, however many objects use it.
    vx::registerTypes<AmmoReadout, ArrowShot, AvatarModel, AvatarMover, BlastTarget, BreakableProp,
                      CamAndWeapAnims, CharacterRig, DamageReceiver, DeathFall, EffectsPool, FallingProp,
                      GrenadeShot, HitZone, ImpactEffects, InputBindings, LandMine, LookInput, NpcAttacker,
                      NpcBrain, PauseControl, PlayerAvatar, ShellCasing, SightAimer, TouchButton, ViewCamera,
                      WeaponMount, WeaponRack>();
}

}  // namespace vx::fps
