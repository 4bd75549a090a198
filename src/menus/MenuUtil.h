#pragma once
// Small helpers of the menu components: null- and range-safe access to scene
// object lists, and saved integers checked against their range. Main thread.

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/GameObject.h"

namespace menus {

// The object at `i`, or nullptr when `i` is outside the list or the object is gone.
inline vx::GameObject* objectAt(const std::vector<vx::Ref<vx::GameObject>>& list, int i) {
    if (i < 0 || i >= static_cast<int>(list.size())) return nullptr;
    return list[static_cast<std::size_t>(i)].get();
}

// Child `c` of `g`, or nullptr.
inline vx::GameObject* childAt(vx::GameObject* g, int c) {
    if (!g || c < 0 || c >= g->transform().childCount()) return nullptr;
    return &g->transform().child(c)->gameObject();
}

inline void setActive(vx::GameObject* g, bool on) {
    if (g) g->setActive(on);
}

// Reads an integer key and clamps it to lo..hi. A value outside logs an error
// naming the key (the store was edited or written by another version), once
// per key and value in a run.
int savedIntInRange(std::string_view key, int lo, int hi);

// a + b without overflow: the sum saturates at the int range.
int addSaturated(int a, int b);

// Default text of a float as the game shows percentages: up to 7 significant
// digits, no trailing zeros ("30", "15.5").
std::string floatText(float v);

}  // namespace menus
