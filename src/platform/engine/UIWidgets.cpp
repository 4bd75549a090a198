/*
 * Lists the fields of labels and images for reflection and controls an image's fill amount. Writes
 * pass through setFillAmount, which may keep a value beyond 0..1, and visibleFill narrows it on
 * reading.
 */
#include "platform/engine/UIWidgets.h"

#include <cmath>

#include "platform/engine/GameObject.h"

namespace vx {

const std::vector<std::string>& vxEnumNames(TextAlignment) {
    // Names stand in enumerator order: MiddleCenter, value 4, is entry 4.
    static const std::vector<std::string> n{"UpperLeft",  "UpperCenter",  "UpperRight",
                                            "MiddleLeft", "MiddleCenter", "MiddleRight",
                                            "LowerLeft",  "LowerCenter",  "LowerRight"};
    return n;
}

VX_REFLECT(Text) {
    VX_FIELD(text);
    VX_FIELD(fontSize);
    VX_FIELD(color);
    VX_FIELD(alignment);
    VX_FIELD(bold);
    VX_FIELD(raycastTarget);
}

const std::vector<std::string>& vxEnumNames(FillMethod) {
    static const std::vector<std::string> n{"None", "Horizontal", "Vertical", "Radial360"};
    return n;
}

VX_REFLECT(Image) {
    VX_FIELD(color);
    VX_FIELD(sprite);
    VX_PROPERTY_RW("fillAmount", fillAmount, setFillAmount);
    VX_FIELD(fillMethod);
    VX_FIELD(fillOrigin);
    VX_FIELD(fillClockwise);
    VX_FIELD(raycastTarget);
    VX_FIELD(preserveAspect);
    VX_FIELD(clampFillAmount);
}

void Image::setFillAmount(float v) {
    // Tested first because without clampFillAmount nothing below would stop a NaN from being
    // stored.
    if (std::isnan(v)) v = 0.f;
    if (clampFillAmount) v = std::fmin(1.f, std::fmax(0.f, v));
    fillAmount_ = v;
}

float Image::visibleFill() const {
    // A stored 1.5 gives 1 here, while fillAmount still returns 1.5.
    return std::fmin(1.f, std::fmax(0.f, fillAmount_));
}

}  // namespace vx
