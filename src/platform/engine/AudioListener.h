#pragma once
// The ears of the scene, usually on the camera. Sources with a spatial blend
// are attenuated by their distance to the most recently enabled listener and
// panned by which side of it they are on. Without a listener they play flat.

#include "platform/engine/Component.h"

namespace vx {

class AudioListener final : public Component {
    VX_COMPONENT(AudioListener)
public:
    void onEnable() override;
    void onDisable() override;
};

}  // namespace vx
