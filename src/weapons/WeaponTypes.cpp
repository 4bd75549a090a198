/*
 * Hands this folder's six component types, whose headers are all included here, to the reflection
 * registry through one variadic template call.
 */
#include "weapons/WeaponTypes.h"

#include "platform/engine/Reflection.h"
#include "weapons/ActionCamfollow.h"
#include "weapons/BulletDamage.h"
#include "weapons/FireBullet.h"
#include "weapons/ScopeZoomHandler.h"
#include "weapons/TargetMarker.h"
#include "weapons/WeaponBehavior.h"

void registerWeaponTypes() {
    vx::registerTypes<ActionCamfollow, BulletDamage, FireBullet, ScopeZoomHandler, TargetMarker,
                      WeaponBehavior>();
}
