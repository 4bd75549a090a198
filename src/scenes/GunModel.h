#pragma once
// The look of a gun model, from the gun table, on every object that shows a
// gun (the held weapon, the store's stand): which parts it has and its finish.
// Its Renderer draws mesh "gun" in the table's variant with the material
// colours "_BodyColor", "_StockColor" and "_MetalColor", so the held gun, the
// stand and the store icon come from one description. Data only.

#include <string>
#include <vector>

#include "platform/engine/Component.h"

namespace vx {
class GameObject;
}

namespace vx::scenes {
struct GunContent;
}

class GunModel final : public vx::Component {
    VX_COMPONENT(GunModel)
public:
    std::string gunId;   // the gun table's id
    std::string finish;  // "blued", "wood", "green", "tan", "black", "gold"
    std::vector<std::string> parts;
    std::string icon;  // the store sprite drawn from this model
};

namespace vx::scenes {
// Gives `g` a Renderer of the gun's model and a GunModel with its look.
void applyGunLook(vx::GameObject& g, const GunContent& gun);
}  // namespace vx::scenes
