#pragma once
// Scrolls a level list to the player's progress. Sits on the object that carries
// the list's scroll bar. Main thread only.

#include "platform/engine/Component.h"

class CurrentLevelOnDisplay final : public vx::Component {
    VX_COMPONENT(CurrentLevelOnDisplay)
public:
    // The level list scroller last started or shown; the reward unlock scrolls it.
    static inline vx::Ref<CurrentLevelOnDisplay> instance;
    int level = 0;  // the progress value last used for scrolling

    // Registers `instance` when the list comes on screen, so that with one list
    // per mode the one shown is the one a reward unlock scrolls.
    void onEnable() override;
    void start() override;
    // Sets the scroll bar from the saved mode's progress (P = 0 leaves it alone).
    void ScrollLevel();

    // The scroll bar value for progress P, or a negative number where the bar
    // is not moved (P = 0 and values outside 1..30).
    static float scrollValueFor(int progress);
};
