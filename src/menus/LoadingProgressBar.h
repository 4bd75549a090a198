#pragma once
// Fills a loading bar from empty to full over `seconds` of scaled time, from
// each time its object is enabled. Decoration of the loading screens. Main thread.

#include "platform/engine/Component.h"
#include "platform/engine/UIWidgets.h"

class LoadingProgressBar final : public vx::Component {
    VX_COMPONENT(LoadingProgressBar)
public:
    vx::Ref<vx::Image> bar;  // fill image, fill amount 0..1
    float seconds = 4.f;

    void onEnable() override;
    void update() override;

private:
    float elapsed_ = 0.f;
};
