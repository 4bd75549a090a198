#include "weapons/ActionCamfollow.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/MathUtil.h"
#include "platform/engine/Time.h"
#include "weapons/BulletDamage.h"

using namespace vx;

VX_REFLECT(ActionCamfollow) {}

void ActionCamfollow::update() {
    // The circling state is the last projectile's; its fields outlive a removed
    // projectile only while the component is there, so read through the handle.
    BulletDamage* bd = BulletDamage::instance.get();
    if (!bd || !bd->TargetFellow) return;
    GameObject* cam = bd->Camera.get();
    GameObject* target = bd->Target.get();
    if (!cam || !target) return;
    Transform& c = cam->transform();
    const Transform& t = target->transform();
    c.lookAt(t.position());
    const glm::quat turn = math::angleAxis(Time::deltaTime() * kDegreesPerSecond, t.up());
    const glm::vec3 pivot = t.position();
    c.setPosition(pivot + turn * (c.position() - pivot));
    c.setRotation(turn * c.rotation());
}
