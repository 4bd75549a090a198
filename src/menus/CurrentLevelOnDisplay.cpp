/*
 * Turns the saved progress of the saved mode into a scroll bar position through a fixed table.
 * onEnable() only registers the instance; start() registers it and scrolls once, and later scrolls
 * come from calling ScrollLevel() again.
 */
#include "menus/CurrentLevelOnDisplay.h"

#include "menus/LevelSelection.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/UIControls.h"

VX_REFLECT(CurrentLevelOnDisplay) {
    VX_STATIC(instance);
    VX_FIELD(level);
    VX_OP(ScrollLevel);
}

float CurrentLevelOnDisplay::scrollValueFor(int progress) {
    // Positions along the list, indexed by progress; the last one is beyond 1
    // and the scroll bar clamps it.
    static constexpr float kValues[31] = {
        -1.f,       0.005f,     0.005f,     0.0495495f, 0.0495495f, 0.1307124f, 0.1307124f, 0.1307124f,
        0.2250109f, 0.2250109f, 0.2674332f, 0.3613733f, 0.3613733f, 0.398936f,  0.4516076f, 0.4516076f,
        0.5643382f, 0.5643382f, 0.5753885f, 0.6434581f, 0.7162644f, 0.7162644f, 0.7162644f, 0.8146871f,
        0.8146871f, 0.8661332f, 0.8661332f, 0.9627772f, 0.9627772f, 1.000005f,  1.000005f,
    };
    // Guards the table's 31 entries. Progress 7 gives 0.1307124, while 0 and 31 both give -1.
    if (progress < 0 || progress > 30) return -1.f;
    return kValues[progress];
}

void CurrentLevelOnDisplay::onEnable() {
    instance = this;
}

void CurrentLevelOnDisplay::start() {
    instance = this;
    ScrollLevel();
}

void CurrentLevelOnDisplay::ScrollLevel() {
    const int P = LevelSelection::savedProgress(LevelSelection::savedMode());
    // Negative progress leaves both `level` and the bar as they were; progress 0 is still stored
    // in `level`, and only the bar stays put.
    if (P < 0) return;
    level = P;
    const float v = scrollValueFor(P);
    if (v < 0.f) return;
    if (auto* bar = gameObject().getComponent<vx::Scrollbar>()) bar->setValue(v);
}
