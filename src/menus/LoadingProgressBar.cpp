/*
 * Accumulates frame time since the last enable and derives the fill from it.
 */
#include "menus/LoadingProgressBar.h"

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"

VX_REFLECT(LoadingProgressBar) {
    VX_FIELD(bar);
    VX_FIELD(seconds);
}

void LoadingProgressBar::onEnable() {
    elapsed_ = 0.f;
    if (vx::Image* b = bar.get()) b->setFillAmount(0.f);
}

void LoadingProgressBar::update() {
    elapsed_ += vx::Time::deltaTime();
    // After 1 of 4 seconds the fill is 0.25; a duration of zero or less fills at once.
    if (vx::Image* b = bar.get()) b->setFillAmount(seconds > 0.f ? std::min(1.f, elapsed_ / seconds) : 1.f);
}
