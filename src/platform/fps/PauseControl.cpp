#include "platform/fps/PauseControl.h"

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/UIControls.h"

namespace vx {

VX_REFLECT(PauseControl) {
    VX_FIELD(backgroundTaps);
}

void PauseControl::onApplicationPause(bool paused) {
    if (!paused) return;
    Button* b = gameObject().getComponent<Button>();
    if (!b || !b->isActiveAndEnabled() || !b->interactable) return;
    // A frozen game (paused, a panel or an offer up) stays as it is: tapping
    // again would pause twice.
    if (Engine::current().clock().timeScale <= 0.f) return;
    ++backgroundTaps;
    b->click();
}

}  // namespace vx
