#pragma once
// Analytics start-up: 1.3 s (scaled time) after the component starts, asks the
// analytics SDK to check and fix its dependencies. A status other than
// "available" is logged as an error; events are logged either way.

#include "platform/engine/Component.h"

class FireBaseInitializationProcess final : public vx::Component {
    VX_COMPONENT(FireBaseInitializationProcess)
public:
    void start() override;
    // Engine timer target: starts the asynchronous dependency check.
    void OnInit();
};
