// The mode-2 gameplay scene, in the city.

#include "scenes/GameplayScene.h"
#include "scenes/SceneRegistry.h"

namespace {

void assembleMode2(vx::Engine& engine) {
    vx::scenes::assembleGameplay(engine, {"levels/mode2.json", "places/mode2.json", "GameManagerNew", true});
}

const vx::scenes::SceneRegistration reg("Vize Vari", vx::scenes::kMode2Index, &assembleMode2);

}  // namespace
