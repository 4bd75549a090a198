#pragma once
// A person's body: its build and clothes (what the shell draws), the clips its
// Animator's states stand for (Humanoid.h; a state is named after its clip, and
// "dead" is the end of "death"), and the hit zones that follow the pose. Sits on
// the character's root object next to its Animator. At the death (the "Dead"
// parameter, DeathFall) a body struck from behind turns the fall on its back
// ("death") into one on its face ("death_front").
//
// Hit zones: the head zone (a sphere on a child object) moves to the head's
// centre; the body zone (a capsule, on a child or on the root itself) spans
// from the feet to the shoulders, or to the top of the head when the character
// has no head zone. They are placed when the animator's state changes, while a
// fade runs, and every frame of a clip that moves them (walking, falling), so
// idle people cost nothing after they have settled. Main thread only.

#include <cstdint>
#include <string>
#include <string_view>

#include <glm/glm.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"
#include "platform/fps/Humanoid.h"

namespace vx {
class Animator;
class CapsuleCollider;
class NavAgent;
}  // namespace vx

namespace vx::fps {

class CharacterRig final : public Component {
    VX_COMPONENT(CharacterRig)
public:
    // ---- build and looks (read by the shell) ----
    float height = 1.8f;  // metres
    float girth = 1.f;    // width of the body against an average build (0.8 slim .. 1.3 heavy)
    bool soldier = false;
    int carry = 0;      // humanoid::Carry: 0 none, 1 rifle, 2 pistol
    int headgear = 0;   // 0 none, 1 helmet, 2 cap, 3 beret, 4 headscarf, 5 wide-brimmed hat
    int hairStyle = 0;  // 0 short, 1 long, 2 bald, 3 ponytail, 4 curly
    int topStyle = 0;   // 0 t-shirt, 1 shirt, 2 jacket, 3 dress, 4 uniform blouse
    int legStyle = 0;   // 0 trousers, 1 shorts, 2 skirt (a dress covers the legs itself)
    int gear = 0;       // 0 none, 1 vest with pouches, 2 vest and backpack, 3 shoulder bag
    glm::vec4 skin{0.86f, 0.67f, 0.53f, 1.f};
    glm::vec4 hair{0.2f, 0.13f, 0.08f, 1.f};
    glm::vec4 top{0.6f, 0.6f, 0.6f, 1.f};
    glm::vec4 legs{0.2f, 0.22f, 0.3f, 1.f};
    glm::vec4 shoes{0.08f, 0.07f, 0.07f, 1.f};
    glm::vec4 accent{0.25f, 0.28f, 0.2f, 1.f};  // headgear, vest or bag

    // ---- hit zones ----
    Ref<Transform> headZone;        // a child with the head sphere (may be empty)
    Ref<CapsuleCollider> bodyZone;  // the body capsule (a child's or the root's own)

    // The pose of this frame, for drawing and tests.
    humanoid::PoseInput poseInput() const;
    // Places the hit zones for the current pose now.
    void placeZones();

    // Engine and service calls.
    void onEnable() override;
    void onDisable() override;
    void start() override;
    // Once a frame, after the animators (RigSystem).
    void follow();
    // How often the zones have been moved (diagnostics: idle people stop moving them).
    int zoneMoves() const { return zoneMoves_; }

private:
    friend class RigSystem;
    Animator* animator() const;
    // A state's clip, looked up by name when the name changes, not every frame.
    struct ClipOfState {
        std::string name;
        humanoid::Clip clip{};
        float extra = 0.f;  // seconds the lying states add (the fall before them)
        humanoid::Clip of(std::string_view state);
    };
    Ref<Animator> anim_;
    Ref<NavAgent> agent_;
    mutable ClipOfState current_, from_;
    // The animator and its state serial when current_ was last looked up.
    mutable const Animator* clipOwner_ = nullptr;
    mutable std::uint32_t clipSerial_ = 0;
    std::size_t systemSlot_ = static_cast<std::size_t>(-1);  // index in the system's list
    std::uint32_t serial_ = ~0u;
    bool following_ = false;
    glm::vec3 lastHead_{-1e9f}, lastLow_{-1e9f}, lastHigh_{-1e9f};
    float lastLength_ = -1.f;
    int zoneMoves_ = 0;
};

// Moves the hit zones of every enabled character once a frame, after the animators.
class RigSystem final : public EngineService {
public:
    RigSystem();
    void afterUpdate() override;
    void add(CharacterRig* r);
    void remove(CharacterRig* r);
    std::size_t count() const { return rigs_.size() - holes_; }

private:
    // Registering and leaving take constant time; the order of following is
    // the order of adding.
    std::vector<Ref<CharacterRig>> rigs_;  // null: left
    std::size_t holes_ = 0;
};

}  // namespace vx::fps
