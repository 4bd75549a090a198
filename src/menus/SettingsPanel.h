#pragma once
// The settings panel's CONTROLS and GRAPHICS tabs: shows what GameSettings
// holds (slider positions and their "1.0x" values, the toggles' ON / OFF,
// the chosen quality and frame-rate cap picked out), refreshed after each
// frame while the panel is up, so a change from anywhere shows. The controls
// themselves are bound to GameSettings' operations. Main thread only.

#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/UIControls.h"
#include "platform/engine/UIWidgets.h"

class SettingsPanel final : public vx::Component {
    VX_COMPONENT(SettingsPanel)
public:
    vx::Ref<vx::Slider> lookSlider, zoomSlider;
    vx::Ref<vx::Text> lookValue, zoomValue;          // "1.0x"
    vx::Ref<vx::Text> invertText, fpsText;           // the toggles' captions: ON / OFF
    std::vector<vx::Ref<vx::Image>> qualityButtons;  // low, medium, high
    std::vector<vx::Ref<vx::Image>> capButtons;      // 30, 60, none
    glm::vec4 selectedColor{1.f};
    glm::vec4 normalColor{0.5f};

    void onEnable() override { refresh(); }
    void lateUpdate() override { refresh(); }

private:
    void refresh();
};
