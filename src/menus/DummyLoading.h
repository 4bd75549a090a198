#pragma once
// A short fake loading image before a level's objective panel: 0.5 s after it
// starts the image goes and the objective panel comes. Main thread only.

#include "platform/engine/Component.h"

class DummyLoading final : public vx::Component {
    VX_COMPONENT(DummyLoading)
public:
    vx::Ref<vx::GameObject> Objectivepanel;
    vx::Ref<vx::GameObject> Dummyloading;

    void start() override;
    void DummyLevelStart();
};
