#pragma once
// Scene helper for effect copies (explosions): the object removes itself
// `seconds` of game time after it starts.

#include "platform/engine/Component.h"

class AutoDestroy final : public vx::Component {
    VX_COMPONENT(AutoDestroy)
public:
    float seconds = 3.f;
    void start() override;
};
