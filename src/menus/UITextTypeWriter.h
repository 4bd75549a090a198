#pragma once
// Types `story` into the label on its own object, one character every 0.02 s
// of scaled time (counted from the start, so the pace holds at any frame
// rate), after one typing sound. Starts over from an empty label each
// time the object is enabled. Main thread only.

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"
#include "platform/engine/UIWidgets.h"

class UITextTypeWriter final : public vx::Component {
    VX_COMPONENT(UITextTypeWriter)
public:
    static constexpr float kStepSeconds = 0.02f;

    vx::Ref<vx::Text> txt;  // the label on this object, found when enabled
    std::string story;      // UTF-8; timed by its 16-bit text units

    void onEnable() override;
    vx::Routine PlayText();
};
