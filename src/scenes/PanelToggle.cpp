/*
 * Switches its own object's active state through two reflected operations that bindings name.
 */
#include "scenes/PanelToggle.h"

#include "platform/engine/GameObject.h"

VX_REFLECT(PanelToggle) {
    VX_OP(Show);
    VX_OP(Hide);
}

void PanelToggle::Show() {
    gameObject().setActive(true);
}
void PanelToggle::Hide() {
    gameObject().setActive(false);
}
