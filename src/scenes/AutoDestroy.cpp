/*
 * Schedules the object's destruction once, from start(), with the delay `seconds` holds at that
 * moment.
 */
#include "scenes/AutoDestroy.h"

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"

VX_REFLECT(AutoDestroy) {
    VX_FIELD(seconds);
}

void AutoDestroy::start() {
    vx::destroy(&gameObject(), seconds);
}
