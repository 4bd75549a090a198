#pragma once
// Building blocks of the menu screens (boot screen, main menu): full-screen
// panels, titles, primary and secondary buttons, bindings with arguments,
// sliders and stat bars, in one colour scheme. Canvas units at the 1280 x 720
// reference, origin bottom left. Call inside a scene assembly. Main thread.

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "scenes/SceneBuilder.h"

namespace vx::scenes::menu {

// The menus' colours, on top of the shared palette.
namespace colors {
inline constexpr glm::vec4 Background{0.05f, 0.07f, 0.11f, 1.f};
inline constexpr glm::vec4 BackgroundGlow{0.12f, 0.2f, 0.3f, 0.6f};
inline constexpr glm::vec4 Card{0.13f, 0.17f, 0.23f, 0.96f};
inline constexpr glm::vec4 Secondary{0.2f, 0.31f, 0.44f, 1.f};
inline constexpr glm::vec4 Muted{0.7f, 0.76f, 0.83f, 1.f};
inline constexpr glm::vec4 DarkLabel{0.08f, 0.08f, 0.1f, 1.f};
inline constexpr glm::vec4 LockShade{0.02f, 0.03f, 0.05f, 0.72f};
inline constexpr glm::vec4 Track{0.04f, 0.05f, 0.07f, 0.9f};
inline constexpr glm::vec4 DialogShade{0.01f, 0.02f, 0.03f, 0.9f};
}  // namespace colors

// Label sizes (pixels at the reference resolution).
inline constexpr int kTitleSize = 52;
inline constexpr int kHeadingSize = 34;
inline constexpr int kBodySize = 24;
inline constexpr int kSmallSize = 20;

// A full-screen panel; with `background`, an opaque backdrop with a soft glow.
GameObject* makeScreen(GameObject* parent, std::string name, bool background);
// A dialog over whatever is on screen: a near-opaque shade (what is behind it
// stays out of the way) and a centred box of `boxSize` returned through `box`.
GameObject* makeDialog(GameObject* parent, std::string name, glm::vec2 boxSize, GameObject** box);
// A screen title centred near the top (below the top banner's place).
Text* makeTitle(GameObject* parent, std::string name, std::string text);
// A bold label.
Text* makeLabel(GameObject* parent, std::string name, std::string text, glm::vec2 anchorPoint,
                glm::vec2 position, glm::vec2 size, int fontSize, glm::vec4 color = palette::White,
                TextAlignment alignment = TextAlignment::MiddleCenter, bool bold = false);

// A button with one binding "Type.Operation", optionally with an argument.
struct Binding {
    std::string target;
    std::string arg;
    bool hasArg = false;
    GameObject* targetObject = nullptr;
};
inline Binding call(std::string target) {
    return {std::move(target), {}, false, nullptr};
}
inline Binding call(std::string target, int arg) {
    return {std::move(target), std::to_string(arg), true, nullptr};
}
inline Binding callOn(std::string target, GameObject* object) {
    return {std::move(target), {}, false, object};
}
void bind(Button& button, const Binding& b);

// Accent-coloured button with a dark label.
Button* makePrimaryButton(GameObject* parent, std::string name, std::string label, glm::vec2 anchorPoint,
                          glm::vec2 position, glm::vec2 size, const std::vector<Binding>& bindings,
                          glm::vec4 color = palette::Accent);
// Steel-blue button with a white label.
Button* makeSecondaryButton(GameObject* parent, std::string name, std::string label, glm::vec2 anchorPoint,
                            glm::vec2 position, glm::vec2 size, const std::vector<Binding>& bindings);

// A horizontal slider 0..1 with a track, a fill and a round handle.
Slider* makeSlider(GameObject* parent, std::string name, glm::vec2 anchorPoint, glm::vec2 position,
                   glm::vec2 size);
// A frame of four edges `thickness` wide along the inside of the parent, as a
// stretched object (a selection highlight); it takes no taps.
GameObject* makeFrame(GameObject* parent, std::string name, float thickness, glm::vec4 color);
// A stat bar: a track with a horizontal fill image that clamps to 1 (returned).
Image* makeStatBar(GameObject* parent, std::string name, glm::vec2 anchorPoint, glm::vec2 position,
                   glm::vec2 size, glm::vec4 color = palette::Accent);

}  // namespace vx::scenes::menu
