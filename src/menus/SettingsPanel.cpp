/*
 * Copies the state of GameSettings into the panel's widgets, one way only. Each refresh reads the
 * shared instance afresh, then passes the values to small helpers that tolerate missing widgets.
 * Sliders and labels are written only when their content differs, while button colours are set
 * each time.
 */
#include "menus/SettingsPanel.h"

#include <cstdio>
#include <string_view>

#include "menus/GameSettings.h"
#include "platform/engine/GameObject.h"

VX_REFLECT(SettingsPanel) {
    VX_FIELD(lookSlider);
    VX_FIELD(zoomSlider);
    VX_FIELD(lookValue);
    VX_FIELD(zoomValue);
    VX_FIELD(invertText);
    VX_FIELD(fpsText);
    VX_FIELD(qualityButtons);
    VX_FIELD(capButtons);
    VX_FIELD(selectedColor);
    VX_FIELD(normalColor);
}

namespace {

void put(const vx::Ref<vx::Text>& label, std::string_view value) {
    if (vx::Text* t = label.get(); t && t->text != value) t->text.assign(value.data(), value.size());
}

void showSensitivity(const vx::Ref<vx::Slider>& slider, const vx::Ref<vx::Text>& label, float v) {
    // Set without notifying, so that showing a value does not come back as a change made by the
    // player.
    if (vx::Slider* s = slider.get(); s && s->value() != v) s->setValueWithoutNotify(v);
    char buf[16];
    const int n = std::snprintf(buf, sizeof buf, "%.1fx", static_cast<double>(v));
    put(label, std::string_view(buf, n > 0 ? static_cast<std::size_t>(n) : 0));
}

void pick(const std::vector<vx::Ref<vx::Image>>& buttons, int chosen, glm::vec4 on, glm::vec4 off) {
    // A chosen index that matches no button leaves them all in the off colour.
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (vx::Image* im = buttons[i].get()) im->color = static_cast<int>(i) == chosen ? on : off;
}

}  // namespace

void SettingsPanel::refresh() {
    const GameSettings* g = GameSettings::instance.get();
    // Without settings the widgets keep what they last showed.
    if (!g) return;
    showSensitivity(lookSlider, lookValue, g->lookSensitivity);
    showSensitivity(zoomSlider, zoomValue, g->zoomSensitivity);
    put(invertText, g->invertLook ? "ON" : "OFF");
    put(fpsText, g->showFps ? "ON" : "OFF");
    pick(qualityButtons, g->graphicsQuality, selectedColor, normalColor);
    // Turns the cap into a button index: 30 gives 0, 60 gives 1, and any other value picks the
    // last button, 2.
    pick(capButtons, g->frameRateCap == 30 ? 0 : g->frameRateCap == 60 ? 1 : 2, selectedColor, normalColor);
}
