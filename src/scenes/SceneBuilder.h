#pragma once
// Helpers for scene assemblers: UI objects placed with UIRect anchors (canvas
// units at the 1280 x 720 reference resolution, origin bottom left), boxes and
// buildings with colliders and navigation surfaces, and characters with hit
// zones, a navigation agent, an animator and a LevelController. All objects are
// made in the current Engine; call inside Engine::beginAssembly/endAssembly so
// fields can be set before the lifecycle runs. Main thread only.

#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/engine/Engine.h"
#include "platform/engine/UIControls.h"
#include "platform/engine/UIWidgets.h"

class LevelController;

namespace vx::scenes {

// Anchor points of a parent rect.
namespace anchor {
inline constexpr glm::vec2 TopLeft{0.f, 1.f}, TopCenter{0.5f, 1.f}, TopRight{1.f, 1.f};
inline constexpr glm::vec2 MiddleLeft{0.f, 0.5f}, Center{0.5f, 0.5f}, MiddleRight{1.f, 0.5f};
inline constexpr glm::vec2 BottomLeft{0.f, 0.f}, BottomCenter{0.5f, 0.f}, BottomRight{1.f, 0.f};
}  // namespace anchor

// Colours used across the game's screens.
namespace palette {
inline constexpr glm::vec4 PanelDark{0.05f, 0.07f, 0.1f, 0.88f};
inline constexpr glm::vec4 PanelLight{0.16f, 0.2f, 0.26f, 0.92f};
inline constexpr glm::vec4 Accent{0.98f, 0.72f, 0.12f, 1.f};
inline constexpr glm::vec4 Good{0.2f, 0.8f, 0.35f, 1.f};
inline constexpr glm::vec4 Bad{0.86f, 0.2f, 0.18f, 1.f};
inline constexpr glm::vec4 White{1.f, 1.f, 1.f, 1.f};
inline constexpr glm::vec4 Shade{0.f, 0.f, 0.f, 0.55f};
inline constexpr glm::vec4 Clear{0.f, 0.f, 0.f, 0.f};
}  // namespace palette

// ---- UI -------------------------------------------------------------------------

// A root canvas (scale with screen size) covering the screen.
GameObject* makeCanvas(std::string name, int sortOrder = 0, GameObject* parent = nullptr);
// A UI object with a UIRect: fixed size, anchored and pivoted at `anchorPoint`,
// offset by `position` (canvas units).
GameObject* makeUiObject(GameObject* parent, std::string name, glm::vec2 anchorPoint, glm::vec2 position,
                         glm::vec2 size);
// A UI object stretched over its parent.
GameObject* makeStretched(GameObject* parent, std::string name);
// A plain coloured rectangle (an Image that catches the pointer).
Image* makeImage(GameObject* parent, std::string name, glm::vec2 anchorPoint, glm::vec2 position,
                 glm::vec2 size, glm::vec4 color, std::string sprite = {});
// A panel: a coloured rectangle meant to hold other widgets.
GameObject* makePanel(GameObject* parent, std::string name, glm::vec2 anchorPoint, glm::vec2 position,
                      glm::vec2 size, glm::vec4 color = palette::PanelDark);
// A full-screen panel dimming what is behind it, with a centred box of `boxSize`
// returned through `box`.
GameObject* makeModal(GameObject* parent, std::string name, glm::vec2 boxSize, GameObject** box);
Text* makeText(GameObject* parent, std::string name, std::string text, glm::vec2 anchorPoint,
               glm::vec2 position, glm::vec2 size, int fontSize = 24,
               TextAlignment alignment = TextAlignment::MiddleCenter, glm::vec4 color = palette::White);
// A button with a centred label. Each binding is "Type.Operation"; a binding
// written "Type.Operation@" targets `bindingTarget` (for scene helpers).
Button* makeButton(GameObject* parent, std::string name, std::string label, glm::vec2 anchorPoint,
                   glm::vec2 position, glm::vec2 size, const std::vector<std::string>& bindings,
                   glm::vec4 color = palette::Accent, GameObject* bindingTarget = nullptr);
void addBinding(Button& button, std::string target, GameObject* targetObject = nullptr);

// ---- world --------------------------------------------------------------------------

// An empty marker object (spawn points, goals).
GameObject* makeMarker(GameObject* parent, std::string name, glm::vec3 position, float yawDegrees = 0.f);
// A box with a renderer of `mesh` and, when `collider` is set, a box collider.
GameObject* makeBox(GameObject* parent, std::string name, glm::vec3 center, glm::vec3 size,
                    std::string_view mesh = "box", glm::vec4 color = palette::White, bool collider = true);
// Flat walkable ground centred on `center` (top face at center.y + size.y / 2).
GameObject* makeGround(GameObject* parent, std::string name, glm::vec3 center, glm::vec3 size,
                       glm::vec4 color);
// A building standing on y = 0: blocks navigation, carries a collider.
GameObject* makeBuilding(GameObject* parent, std::string name, glm::vec3 footCenter, glm::vec3 size,
                         int variant = 0);

enum class CharacterRole { Enemy, Civilian };

struct CharacterDesc {
    std::string name;
    CharacterRole role = CharacterRole::Enemy;
    glm::vec3 position{0.f};
    float yawDegrees = 0.f;
    float hitPoints = 100.f;
    bool fleeOnDeath = false;
    float attackDamage = 0.f;    // per shot at the player once return fire is on
    float attackInterval = 3.f;  // seconds of game time between shots
    bool notWalking = true;
    bool onNavMesh = true;  // false: its navigation agent is off (balconies, roofs, patrol routes)
    int outfit = 0;         // clothing variant; enemies and civilians each have their own
    std::vector<std::string> animationFlags;  // LevelController flag names set true
};

// Layer of the characters' hit colliders and the tags of their parts.
inline constexpr int kCharacterLayer = 13;

// A character: root tagged "Flesh" with a NavAgent, an Animator, a
// DamageReceiver, a DeathFall, an NpcBrain and a LevelController. Enemies get a body
// ("AttackBody") and a head ("AttackHead", head zone) collider as children;
// civilians are hit on their root collider, tagged "Flesh" (a forbidden
// target). Unknown animation flags log an error and are skipped.
GameObject* makeCharacter(GameObject* parent, const CharacterDesc& desc);
LevelController* levelControllerOf(GameObject* character);

}  // namespace vx::scenes
