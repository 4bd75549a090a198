/*
 * Places the player and turns the camera to match the current level's spawn point: the camera on
 * every enable, the player once at start.
 */
#include "mission/playerspwan.h"

#include "mission/ActiveController.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"

VX_REFLECT(playerspwan) {
    VX_FIELD(player);
    VX_FIELD(spwanpoint);
    VX_FIELD(MainCamera);
    VX_OP(PlayerSpwanRotation);
    VX_OP(PlayerSpwanPosition);
}

// Level 1 maps to index 0. A level outside the list gives null, and both callers then leave their
// object as it is.
vx::Transform* playerspwan::levelPoint() const {
    const int i = currentLevel() - 1;
    if (i < 0 || i >= static_cast<int>(spwanpoint.size())) return nullptr;
    return spwanpoint[static_cast<std::size_t>(i)].get();
}

void playerspwan::onEnable() {
    PlayerSpwanRotation();
}

void playerspwan::start() {
    // When the search finds nothing, a player assigned in the scene stays in use.
    if (vx::GameObject* p = vx::findObject("FPS Player")) player = &p->transform();
    PlayerSpwanPosition();
}

void playerspwan::PlayerSpwanRotation() {
    vx::Transform* point = levelPoint();
    if (point && MainCamera) MainCamera->setRotation(point->rotation());
}

void playerspwan::PlayerSpwanPosition() {
    vx::Transform* point = levelPoint();
    if (point && player) player->setPosition(point->position());
}
