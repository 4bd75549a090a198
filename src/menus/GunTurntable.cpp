/*
 * Scales each frame's turn by its duration, so the speed does not depend on frame rate.
 */
#include "menus/GunTurntable.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"

VX_REFLECT(GunTurntable) {
    VX_FIELD(degreesPerSecond);
}

void GunTurntable::update() {
    transform().rotate({0.f, degreesPerSecond * vx::Time::deltaTime(), 0.f});
}
