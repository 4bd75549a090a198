/*
 * Puts a gun table entry's look on a game object: applyGunLook sets the Renderer's mesh, variant
 * and colours, then copies id, finish, parts and icon into a GunModel.
 */
#include "scenes/GunModel.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Render.h"
#include "scenes/GunContent.h"

VX_REFLECT(GunModel) {
    VX_FIELD(gunId);
    VX_FIELD(finish);
    VX_FIELD(parts);
    VX_FIELD(icon);
}

namespace vx::scenes {

// Existing components are reused and the fields set here overwritten, so a second call with
// another gun replaces the look.
void applyGunLook(GameObject& g, const GunContent& gun) {
    auto* r = g.getComponent<Renderer>();
    if (!r) r = g.addComponent<Renderer>();
    r->mesh = "gun";
    r->meshVariant = gun.look.variant;
    Material& m = r->material();
    m.setColor("_Color", glm::vec4(1.f));
    m.setColor("_BodyColor", gun.look.body);
    m.setColor("_StockColor", gun.look.stock);
    m.setColor("_MetalColor", gun.look.metal);
    auto* model = g.getComponent<GunModel>();
    if (!model) model = g.addComponent<GunModel>();
    model->gunId = gun.id;
    model->finish = gun.look.finish;
    model->parts = gun.look.parts;
    model->icon = gun.icon;
}

}  // namespace vx::scenes
