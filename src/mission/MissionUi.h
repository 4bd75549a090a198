#pragma once
// Small helpers for the mission scripts' scene objects and HUD texts. They
// tolerate missing objects (a scene-authoring error must not crash the game)
// and write a text only when it changes, so per-frame HUD updates allocate
// nothing in steady state.

#include <string_view>

#include "platform/engine/GameObject.h"
#include "platform/engine/UIWidgets.h"

namespace mission {

inline void setActive(const vx::Ref<vx::GameObject>& object, bool on) {
    if (vx::GameObject* g = object.get()) g->setActive(on);
}

inline bool activeInHierarchy(const vx::Ref<vx::GameObject>& object) {
    vx::GameObject* g = object.get();
    return g && g->activeInHierarchy();
}

void setText(const vx::Ref<vx::Text>& label, std::string_view value);
// The number in decimal.
void setNumber(const vx::Ref<vx::Text>& label, long long value);
// The number in decimal with "0" put in front when it is below 10 (clock fields).
void setPaddedNumber(const vx::Ref<vx::Text>& label, long long value);

}  // namespace mission
