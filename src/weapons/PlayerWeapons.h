#pragma once
// Scene assembly of the player's weapons in a gameplay scene: the framework
// parts the weapons read (mover, input bindings, sights, view camera, weapon
// mount, impact effects and their pool), the store's guns in the rack with
// their sniper settings and sounds, the magazine icons, the scope overlay with
// its zoom ring, and the bullet camera (projectile template, spawn and drift
// points, target marker, circling). Call inside Engine::beginAssembly /
// endAssembly, after the player with its camera ("MainCamera") and weapon rack
// and after the HUD canvases ("Gameplaycanves", "FPSCanvas") exist.
// Main thread only.

#include "platform/engine/Engine.h"

namespace vx::weapons {

// Layer of the player's own colliders; shots never hit it.
inline constexpr int kPlayerLayer = 8;

// Adds the weapons to `player`, an object with a PlayerAvatar whose first
// child is the main camera holding the WeaponRack object. Missing parts are
// reported as error lines and skipped.
void addPlayerWeapons(Engine& engine, GameObject& player);

}  // namespace vx::weapons
