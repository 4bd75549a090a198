// The mode-1 gameplay scene.

#include "scenes/GameplayScene.h"
#include "scenes/SceneRegistry.h"

namespace {

void assembleMode1(vx::Engine& engine) {
    vx::scenes::assembleGameplay(engine, {"levels/mode1.json", "places/mode1.json", "GameManager", false});
}

// Constructing this constant during static initialisation registers the scene; assembleMode1 is
// only handed over as a pointer here.
const vx::scenes::SceneRegistration reg("VantoraxGameplay", vx::scenes::kMode1Index, &assembleMode1);

}  // namespace
