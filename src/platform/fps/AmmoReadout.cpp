/*
 * Copies the two counts into a Text in lateUpdate, comparing them with the values last shown to
 * skip needless string building.
 */
#include "platform/fps/AmmoReadout.h"

#include <string>

#include "platform/engine/GameObject.h"

namespace vx::fps {

VX_REFLECT(AmmoReadout) {
    VX_FIELD(magazineCount);
    VX_FIELD(reserveCount);
    VX_FIELD(showMags);
    VX_FIELD(text);
}

void AmmoReadout::awake() {
    if (!text) text = gameObject().getComponent<Text>();
}

void AmmoReadout::lateUpdate() {
    Text* t = text.get();
    // The shown counts start at -1, so a first count of 0 still writes the text.
    if (!t || (magazineCount == shownMag_ && reserveCount == shownReserve_ && showMags == shownMags_)) return;
    shownMag_ = magazineCount;
    shownReserve_ = reserveCount;
    shownMags_ = showMags;
    t->text = showMags ? std::to_string(magazineCount) + " / " + std::to_string(reserveCount)
                       : std::to_string(reserveCount);
}

}  // namespace vx::fps
