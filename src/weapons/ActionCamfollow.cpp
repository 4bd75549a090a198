/*
 * Turns a camera about a stored pivot and axis by a small step each frame. Both are refreshed
 * while the target exists and keep their last values afterwards. Nothing moves until a target has
 * been seen once, since the pivot would still be the origin.
 */
#include "weapons/ActionCamfollow.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/MathUtil.h"
#include "platform/engine/Time.h"
#include "weapons/BulletDamage.h"

using namespace vx;

VX_REFLECT(ActionCamfollow) {
    VX_FIELD(camera);
    VX_FIELD(target);
    VX_FIELD(circled);
}

void ActionCamfollow::update() {
    // The last projectile hands its camera over once detached; after its
    // removal the camera and target stay ours.
    if (BulletDamage* bd = BulletDamage::instance.get(); bd && bd->TargetFellow) {
        camera = bd->Camera;
        target = bd->Target;
    }
    GameObject* cam = camera.get();
    if (!cam) return;
    if (const GameObject* t = target.get()) {
        pivot_ = t->transform().position();
        axis_ = t->transform().up();
        circling_ = true;
    }
    if (!circling_) return;
    Transform& c = cam->transform();
    // Aim first, then turn position and rotation by the same quaternion: the camera keeps its
    // distance and still faces the pivot after the step.
    c.lookAt(pivot_);
    // A frame of 0.02 s turns the camera 0.2 degrees, so a full circle takes 36 s of scaled time.
    const float degrees = Time::deltaTime() * kDegreesPerSecond;
    circled += degrees;
    const glm::quat turn = math::angleAxis(degrees, axis_);
    c.setPosition(pivot_ + turn * (c.position() - pivot_));
    c.setRotation(turn * c.rotation());
}
