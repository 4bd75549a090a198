#include "platform/fps/CharacterRig.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "platform/engine/Animator.h"
#include "platform/engine/Collider.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/NavAgent.h"
#include "platform/engine/Transform.h"
#include "platform/fps/DamageReceiver.h"

namespace vx::fps {

VX_REFLECT(CharacterRig) {
    VX_FIELD(height);
    VX_FIELD(girth);
    VX_FIELD(soldier);
    VX_FIELD(carry);
    VX_FIELD(headgear);
    VX_FIELD(hairStyle);
    VX_FIELD(topStyle);
    VX_FIELD(legStyle);
    VX_FIELD(gear);
    VX_FIELD(skin);
    VX_FIELD(hair);
    VX_FIELD(top);
    VX_FIELD(legs);
    VX_FIELD(shoes);
    VX_FIELD(accent);
    VX_FIELD(headZone);
    VX_FIELD(bodyZone);
    VX_OP(placeZones);
}

namespace {

using humanoid::Clip;

// A state's clip: named after it, "dead" and "dead_front" being the last frames
// of the falls.
Clip clipOf(std::string_view state, float& seconds) {
    if (state == "dead" || state == "dead_front") {
        const Clip c = state == "dead" ? Clip::Death : Clip::DeathFront;
        seconds += humanoid::clipInfo(c).length;
        return c;
    }
    return humanoid::clipByName(state);
}

// Zones move less than this between placements that are skipped.
constexpr float kZoneSlack = 0.01f;

}  // namespace

Animator* CharacterRig::animator() const {
    return anim_.get();
}

void CharacterRig::onEnable() {
    Engine::current().service<RigSystem>().add(this);
}

void CharacterRig::onDisable() {
    if (RigSystem* s = Engine::current().findService<RigSystem>()) s->remove(this);
}

void CharacterRig::start() {
    anim_ = gameObject().getComponent<Animator>();
    agent_ = gameObject().getComponent<NavAgent>();
    placeZones();
}

humanoid::PoseInput CharacterRig::poseInput() const {
    humanoid::PoseInput in;
    in.height = height;
    in.carry = static_cast<humanoid::Carry>(std::clamp(carry, 0, 2));
    if (const Animator* a = animator()) {
        // The name is compared only after a change of state (every frame of every walker).
        if (a != clipOwner_ || a->stateSerial() != clipSerial_ || !a->layerStarted(0)) {
            current_.of(a->currentStateName(0));
            clipOwner_ = a->layerStarted(0) ? a : nullptr;
            clipSerial_ = a->stateSerial();
        }
        in.clip = current_.clip;
        in.seconds = a->currentStateSeconds(0) + current_.extra;
        const AnimatorFade f = a->fade(0);
        if (!f.from.empty()) {
            in.from = from_.of(f.from);
            in.fromSeconds = f.fromSeconds + from_.extra;
            in.weight = f.weight;
        }
    }
    if (const NavAgent* agent = agent_.get(); agent && agent->enabled()) {
        const glm::vec3 v = agent->velocity();
        in.groundSpeed = std::sqrt(v.x * v.x + v.z * v.z);
    }
    return in;
}

humanoid::Clip CharacterRig::ClipOfState::of(std::string_view state) {
    if (state != name) {
        name.assign(state);
        extra = 0.f;
        clip = clipOf(state, extra);
    }
    return clip;
}

void CharacterRig::placeZones() {
    const humanoid::Zones z = humanoid::zones(poseInput());
    if (Transform* head = headZone.get()) {
        if (glm::length(z.head - lastHead_) > kZoneSlack) {
            head->localPosition = z.head;
            lastHead_ = z.head;
            ++zoneMoves_;
        }
    }
    CapsuleCollider* body = bodyZone.get();
    if (!body) return;
    // Without a head zone of its own the body zone reaches over the head.
    const glm::vec3 low = z.bodyLow;
    const glm::vec3 high = headZone.get() ? z.bodyHigh : z.head + glm::normalize(z.head - z.bodyHigh) * 0.12f;
    if (glm::length(low - lastLow_) <= kZoneSlack && glm::length(high - lastHigh_) <= kZoneSlack) return;
    lastLow_ = low;
    lastHigh_ = high;
    ++zoneMoves_;
    // The capsule spans the two points, caps included.
    const glm::vec3 axis = high - low;
    const float span = std::max(0.05f, glm::length(axis));
    const float length = std::max(2.f * body->radius, span);
    // Shape changes rebuild the collider: only when the length moved noticeably.
    const bool resize = std::abs(length - lastLength_) > 0.08f;
    if (&body->gameObject() == &gameObject()) {
        // On the character's own object the capsule keeps to the axis nearest the body's.
        const glm::vec3 a = glm::abs(axis);
        const int dir = a.y >= a.x && a.y >= a.z ? 1 : (a.z >= a.x ? 2 : 0);
        const glm::vec3 centre = (low + high) * 0.5f;
        if (glm::length(body->center.get() - centre) > kZoneSlack) body->center = centre;
        if (body->direction != dir || resize) {
            body->direction = dir;
            body->height = std::max(2.f * body->radius, a[dir]);
            lastLength_ = length;
        }
        return;
    }
    Transform& t = body->transform();
    t.localPosition = (low + high) * 0.5f;
    t.localRotation = glm::quat(glm::vec3(0.f, 1.f, 0.f), axis / span);  // the shortest turn from up
    body->center = glm::vec3(0.f);
    body->direction = 1;
    if (resize) {
        body->height = length;
        lastLength_ = length;
    }
}

void CharacterRig::follow() {
    Animator* a = animator();
    if (!a) return;
    const std::uint32_t serial = a->stateSerial();
    if (serial != serial_) {
        const AnimatorStateInfo now = a->currentState(0);
        // Struck from behind, the body falls on its face instead of its back.
        if (now.isName("death"))
            if (const auto* r = gameObject().getComponent<DamageReceiver>();
                r && glm::dot(r->lastHitDirection, transform().forward()) > 0.f)
                a->crossFade("death_front", 0.12f);
        serial_ = a->stateSerial();
        float seconds = 0.f;
        const Clip c = clipOf(a->currentState(0).name, seconds);
        // Clips that carry the zones about are followed every frame.
        following_ = humanoid::zoneTravel(c) > 0.04f;
    } else if (!following_ && a->fade(0).from.empty()) {
        return;
    }
    placeZones();
}

// ---- service ------------------------------------------------------------------------

RigSystem::RigSystem() {
    // Made first, the animators advance before the zones follow them.
    Engine::current().service<AnimatorSystem>();
}

void RigSystem::add(CharacterRig* r) {
    if (r->systemSlot_ < rigs_.size() && rigs_[r->systemSlot_].get() == r) return;
    r->systemSlot_ = rigs_.size();
    rigs_.emplace_back(r);
}

void RigSystem::remove(CharacterRig* r) {
    if (r->systemSlot_ >= rigs_.size() || rigs_[r->systemSlot_].get() != r) return;
    rigs_[r->systemSlot_].reset();
    r->systemSlot_ = static_cast<std::size_t>(-1);
    if (++holes_ <= 16 || holes_ * 2 <= rigs_.size()) return;
    std::size_t n = 0;
    for (auto& e : rigs_)
        if (CharacterRig* live = e.get()) {
            live->systemSlot_ = n;
            rigs_[n++] = e;
        }
    rigs_.resize(n);
    holes_ = 0;
}

void RigSystem::afterUpdate() {
    for (std::size_t i = 0; i < rigs_.size(); ++i)
        if (CharacterRig* r = rigs_[i].get(); r && r->isActiveAndEnabled()) r->follow();
}

}  // namespace vx::fps
