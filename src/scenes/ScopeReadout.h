#pragma once
// The scope's compact readout: the target count ("0/3") and the level clock
// ("01:30") copied from the HUD's own texts into the scope overlay, which
// hides the HUD panels. Refreshed after each frame while it is shown; writes
// only when a value changed, so it allocates nothing in steady state.
// Main thread only.

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/UIWidgets.h"

class ScopeReadout final : public vx::Component {
    VX_COMPONENT(ScopeReadout)
public:
    vx::Ref<vx::Text> kills, total;            // the HUD's count and target
    vx::Ref<vx::Text> minutes, seconds;        // the HUD's clock fields
    vx::Ref<vx::Text> targetsText, clockText;  // the readout's own

    void onEnable() override { refresh(); }
    void lateUpdate() override { refresh(); }

private:
    void refresh();
    std::string scratch_;
};
