#include "scenes/SceneRegistry.h"

#include "scenes/GameplayScene.h"

namespace vx::scenes {

void registerAll(Engine& engine) {
    engine.registerScene("boot", &assembleBoot);
    engine.registerScene("MainMenu", &assembleMainMenu);
    engine.registerScene("VantoraxGameplay", [](Engine& e) {
        assembleGameplay(e, {"levels/mode1.json", "places/mode1.json", "GameManager", false});
    });
    engine.registerScene("Vize Vari", [](Engine& e) {
        assembleGameplay(e, {"levels/mode2.json", "places/mode2.json", "GameManagerNew", true});
    });
}

}  // namespace vx::scenes
