/*
 * Pairs scene names with the callbacks that assemble them, "boot" first, with one gameplay
 * assembler serving the whole kModes table.
 */
#include "scenes/SceneRegistry.h"

#include "scenes/GameplayScene.h"

namespace vx::scenes {

void registerAll(Engine& engine) {
    engine.registerScene("boot", &assembleBoot);
    engine.registerScene("MainMenu", &assembleMainMenu);
    // Each callback keeps a reference into kModes, not a copy, so the table must outlive the
    // engine's scene list.
    for (const MissionMode& mode : kModes)
        engine.registerScene(std::string(mode.scene), [&mode](Engine& e) { assembleGameplay(e, mode); });
}

}  // namespace vx::scenes
