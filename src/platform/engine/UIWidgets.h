#pragma once
// Visual UI widgets: text labels and images. They hold what the shell draws;
// they need a UIRect on the same object for their place on screen.
// Main thread only.

#include <string>

#include <glm/vec4.hpp>

#include "platform/engine/Component.h"

namespace vx {

enum class TextAlignment : int {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};
const std::vector<std::string>& vxEnumNames(TextAlignment);

class Text final : public Component {
    VX_COMPONENT(Text)
public:
    std::string text;
    int fontSize = 24;  // pixels at the canvas's reference resolution
    glm::vec4 color{1.f, 1.f, 1.f, 1.f};
    TextAlignment alignment = TextAlignment::MiddleCenter;
    bool bold = false;
    // Labels do not catch the pointer unless asked to, so a label over a button
    // leaves the button pressable.
    bool raycastTarget = false;
};

enum class FillMethod : int { None, Horizontal, Vertical, Radial360 };
const std::vector<std::string>& vxEnumNames(FillMethod);

class Image final : public Component {
    VX_COMPONENT(Image)
public:
    glm::vec4 color{1.f, 1.f, 1.f, 1.f};
    std::string sprite;  // name of a procedural sprite; empty: a plain rectangle
    FillMethod fillMethod = FillMethod::None;
    // Horizontal: 0 left, 1 right; vertical: 0 bottom, 1 top; radial: 0 bottom,
    // 1 right, 2 top, 3 left (start of the sweep).
    int fillOrigin = 0;
    bool fillClockwise = true;  // radial
    // Catches the pointer (see EventSystem.h). On by default: an image over a
    // button blocks it unless this is switched off.
    bool raycastTarget = true;
    bool preserveAspect = false;
    // Bars that must read at most 1 clamp on write; the health bar keeps its
    // overfill (the shell draws min(1, fill) either way).
    bool clampFillAmount = false;

    float fillAmount() const { return fillAmount_; }
    // NaN reads as 0; values outside 0..1 are kept unless clampFillAmount.
    void setFillAmount(float v);
    // What the shell draws: the fill within 0..1.
    float visibleFill() const;

private:
    float fillAmount_ = 1.f;
};

}  // namespace vx
