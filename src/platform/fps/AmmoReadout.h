#pragma once
// The framework's ammunition readout: magazine and reserve counts written by
// the active weapon, shown as "12 / 48" (or the reserve alone for weapons
// without magazines) on the Text of its object. The text is rebuilt only
// when a count changes. Main thread only.

#include "platform/engine/Component.h"
#include "platform/engine/UIWidgets.h"

namespace vx::fps {

class AmmoReadout final : public Component {
    VX_COMPONENT(AmmoReadout)
public:
    int magazineCount = 0;
    int reserveCount = 0;
    bool showMags = true;
    Ref<Text> text;  // found on the same object when unset

    void awake() override;
    void lateUpdate() override;

private:
    int shownMag_ = -1, shownReserve_ = -1;
    bool shownMags_ = false;
};

}  // namespace vx::fps
