#include "menus/Loading.h"

#include <memory>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"

VX_REFLECT(Loading) {
    VX_OP(LevelSelected);
    VX_OP(LevelLoad);
}

void Loading::start() {
    LevelSelected();
}

void Loading::LevelSelected() {
    startRoutine("LevelLoad", LevelLoad("MainMenu"));
}

vx::Routine Loading::LevelLoad(std::string sceneName) {
    std::shared_ptr<vx::AsyncLoad> op = vx::Engine::current().loadSceneAsync(sceneName);
    // Polled here rather than through a captured predicate: the load may still
    // be pending when the routine is dropped (scene change, engine shutdown).
    while (!op->isDone) co_await vx::nextFrame();
}
