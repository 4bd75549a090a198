/*
 * Builds the hook table on first call, whatever the static-initialisation order.
 */
#include "platform/fps/GameHooks.h"

namespace vx::fps {

GameHooks& hooks() {
    static GameHooks h;
    return h;
}

}  // namespace vx::fps
