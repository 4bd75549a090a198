#pragma once
// Scene helper for buttons that open or close a panel that no game operation
// switches (the objective screen, menu sub-panels): bind "PanelToggle.Hide"
// with the panel as the binding's target object.

#include "platform/engine/Component.h"

class PanelToggle final : public vx::Component {
    VX_COMPONENT(PanelToggle)
public:
    void Show();
    void Hide();
};
