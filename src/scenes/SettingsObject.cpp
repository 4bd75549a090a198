/*
 * Creates the "GameSettings" object, attaches the GameSettings component and returns the object to
 * the scene's assembler.
 */
#include "scenes/SettingsObject.h"

#include "menus/GameSettings.h"
#include "platform/engine/GameObject.h"

namespace vx::scenes {

GameObject* addGameSettings(Engine& engine) {
    GameObject* g = engine.createObject("GameSettings");
    g->addComponent<GameSettings>();
    return g;
}

}  // namespace vx::scenes
