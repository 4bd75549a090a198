/*
 * Builds the objects of a scene in the current Engine: UI widgets, boxes, ground, buildings and
 * characters. The helpers stand on one another: a button or panel starts as an image, an image as
 * a placed UI object, and ground and buildings as a box that gains a navigation surface.
 * makeCharacter adds its components to one root and links them by pointers, then gives the
 * character hit zones that lead back to its brain. No state is kept here between calls; callers
 * receive raw pointers to objects and components made through the Engine.
 */
#include "scenes/SceneBuilder.h"

#include <algorithm>

#include "mission/LevelController.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Collider.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/MathUtil.h"
#include "platform/engine/NavAgent.h"
#include "platform/engine/Navigation.h"
#include "platform/engine/Render.h"
#include "platform/engine/UIRect.h"
#include "platform/fps/CharacterRig.h"
#include "platform/fps/DamageReceiver.h"
#include "platform/fps/DeathFall.h"
#include "platform/fps/HitZone.h"
#include "platform/fps/NpcBrain.h"
#include "scenes/CharacterLooks.h"

namespace vx::scenes {

namespace {
// Asked afresh on each call, so objects go to whichever engine is current at that moment.
Engine& engine() {
    return Engine::current();
}
}  // namespace

// ---- UI -------------------------------------------------------------------------

GameObject* makeCanvas(std::string name, int sortOrder, GameObject* parent) {
    GameObject* g = engine().createObject(std::move(name), parent);
    // The same layer number is set in makeUiObject and makeStretched; change all three together.
    g->setLayer(5);
    auto* rect = g->addComponent<UIRect>();
    rect->stretchToParent();
    auto* canvas = g->addComponent<Canvas>();
    canvas->sortOrder = sortOrder;
    // Every phone shape and a cut-out's safe area keep the whole 1280 x 720 layout.
    canvas->screenMatch = CanvasScreenMatch::Expand;
    return g;
}

GameObject* makeUiObject(GameObject* parent, std::string name, glm::vec2 anchorPoint, glm::vec2 position,
                         glm::vec2 size) {
    GameObject* g = engine().createObject(std::move(name), parent);
    g->setLayer(5);
    g->addComponent<UIRect>()->place(anchorPoint, position, size);
    return g;
}

GameObject* makeStretched(GameObject* parent, std::string name) {
    GameObject* g = engine().createObject(std::move(name), parent);
    g->setLayer(5);
    g->addComponent<UIRect>()->stretchToParent();
    return g;
}

Image* makeImage(GameObject* parent, std::string name, glm::vec2 anchorPoint, glm::vec2 position,
                 glm::vec2 size, glm::vec4 color, std::string sprite) {
    GameObject* g = makeUiObject(parent, std::move(name), anchorPoint, position, size);
    auto* image = g->addComponent<Image>();
    image->color = color;
    image->sprite = std::move(sprite);
    return image;
}

// Returns the object rather than the Image, so that it can be passed on as the parent of other
// widgets.
GameObject* makePanel(GameObject* parent, std::string name, glm::vec2 anchorPoint, glm::vec2 position,
                      glm::vec2 size, glm::vec4 color) {
    return &makeImage(parent, std::move(name), anchorPoint, position, size, color)->gameObject();
}

// The dimming image is the parent and the box its child, so the returned object stands for the
// whole modal. `box` may be null when the caller has no use for it. `name` is copied into the
// first call, not moved, because the box's name is built from it afterwards.
GameObject* makeModal(GameObject* parent, std::string name, glm::vec2 boxSize, GameObject** box) {
    GameObject* g = makeStretched(parent, name);
    g->addComponent<Image>()->color = palette::Shade;
    GameObject* b = makePanel(g, name + "Box", anchor::Center, {0.f, 0.f}, boxSize, palette::PanelDark);
    if (box) *box = b;
    return g;
}

Text* makeText(GameObject* parent, std::string name, std::string text, glm::vec2 anchorPoint,
               glm::vec2 position, glm::vec2 size, int fontSize, TextAlignment alignment, glm::vec4 color) {
    GameObject* g = makeUiObject(parent, std::move(name), anchorPoint, position, size);
    auto* t = g->addComponent<Text>();
    t->text = std::move(text);
    t->fontSize = fontSize;
    t->alignment = alignment;
    t->color = color;
    return t;
}

void addBinding(Button& button, std::string target, GameObject* targetObject) {
    ButtonBinding b;
    b.target = std::move(target);
    b.targetObject = targetObject;
    button.onClick.push_back(std::move(b));
}

Button* makeButton(GameObject* parent, std::string name, std::string label, glm::vec2 anchorPoint,
                   glm::vec2 position, glm::vec2 size, const std::vector<std::string>& bindings,
                   glm::vec4 color, GameObject* bindingTarget) {
    Image* image = makeImage(parent, name, anchorPoint, position, size, color, "button");
    GameObject& g = image->gameObject();
    auto* button = g.addComponent<Button>();
    for (const std::string& b : bindings) {
        // The '@' is only a marker and is cut off: "A.Go@" binds "A.Go" to `bindingTarget`, while
        // "A.Go" is bound with a null target object. The empty test must come first, since back()
        // on an empty string is undefined.
        if (!b.empty() && b.back() == '@')
            addBinding(*button, b.substr(0, b.size() - 1), bindingTarget);
        else
            addBinding(*button, b);
    }
    if (!label.empty()) {
        // Fit the label to the button (bold glyphs are about 0.62 em wide) and
        // keep it readable on light and dark buttons alike.
        const float chars = static_cast<float>(std::max<std::size_t>(label.size(), 1));
        // The smaller of a height limit and a width limit wins. On a 200 x 60 button the height
        // allows 25.2; 8 characters would allow 160 / 4.96 = 32.3, so the size is 25, but 16
        // characters allow only 16.1, so it is 16. size() counts bytes, so a multi-byte UTF-8
        // letter counts more than once and makes the text smaller.
        const int fontSize = static_cast<int>(std::min(size.y * 0.42f, size.x * 0.8f / (chars * 0.62f)));
        // Weighted brightness of the button, leaving alpha out. The Accent colour gives about 0.73
        // and gets dark ink; PanelDark gives about 0.07 and gets white.
        const float luminance = 0.3f * color.r + 0.59f * color.g + 0.11f * color.b;
        const glm::vec4 ink = luminance < 0.45f ? palette::White : glm::vec4(0.08f, 0.08f, 0.1f, 1.f);
        Text* t = makeText(&g, name + "Label", std::move(label), anchor::Center, {0.f, 0.f}, size, fontSize,
                           TextAlignment::MiddleCenter, ink);
        t->bold = true;
        // Replaces the fixed size given to makeText, tying the label to the button's rect so that
        // it follows a later change of size.
        t->gameObject().getComponent<UIRect>()->stretchToParent();
    }
    return button;
}

// ---- world --------------------------------------------------------------------------

GameObject* makeMarker(GameObject* parent, std::string name, glm::vec3 position, float yawDegrees) {
    GameObject* g = engine().createObject(std::move(name), parent);
    g->transform().setPosition(position);
    g->transform().setRotation(math::eulerToQuat({0.f, yawDegrees, 0.f}));
    return g;
}

// The size goes to the mesh and the collider, not to the transform's scale, so children of the box
// are not stretched by it. Both must keep the same size, or shots and walls would not match what
// is drawn.
GameObject* makeBox(GameObject* parent, std::string name, glm::vec3 center, glm::vec3 size,
                    std::string_view mesh, glm::vec4 color, bool collider) {
    GameObject* g = engine().createObject(std::move(name), parent);
    g->transform().setPosition(center);
    auto* r = g->addComponent<Renderer>();
    r->mesh = std::string(mesh);
    r->meshSize = size;
    r->material().setColor("_Color", color);
    if (collider) g->addComponent<BoxCollider>()->size = size;
    return g;
}

GameObject* makeGround(GameObject* parent, std::string name, glm::vec3 center, glm::vec3 size,
                       glm::vec4 color) {
    GameObject* g = makeBox(parent, std::move(name), center, size, "terrain", color, true);
    auto* surface = g->addComponent<NavSurface>();
    // The navigation surface repeats the box's size, so that the walkable area ends where the
    // ground and its collider do.
    surface->size = size;
    surface->walkable = true;
    g->getComponent<Renderer>()->castShadows = false;
    return g;
}

GameObject* makeBuilding(GameObject* parent, std::string name, glm::vec3 footCenter, glm::vec3 size,
                         int variant) {
    static constexpr glm::vec4 kFacades[] = {{0.62f, 0.6f, 0.56f, 1.f},
                                             {0.48f, 0.52f, 0.58f, 1.f},
                                             {0.7f, 0.62f, 0.5f, 1.f},
                                             {0.4f, 0.42f, 0.45f, 1.f}};
    // A box is placed by its middle, so the foot is raised by half the height: a 12 m building
    // with its foot at 0 has its centre at 6.
    const glm::vec3 center = footCenter + glm::vec3(0.f, size.y * 0.5f, 0.f);
    // `& 3` keeps the index within the four facades for any variant, negative ones included: 5
    // picks entry 1, and -1 picks entry 3. The mask works only while the table has exactly four
    // entries. The mesh still receives the full variant.
    GameObject* g = makeBox(parent, std::move(name), center, size, "building", kFacades[variant & 3], true);
    g->getComponent<Renderer>()->meshVariant = variant;
    auto* surface = g->addComponent<NavSurface>();
    surface->size = size;
    surface->walkable = false;
    return g;
}

namespace {

// Finds a LevelController member by its name in the type information and sets it to true; it
// cannot clear one. Returns false, changing nothing, when the name does not fit.
bool setFlag(LevelController& lc, const std::string& flag) {
    const TypeInfo& type = LevelController::staticType();
    const FieldInfo* f = type.field(flag);
    // These tests guard the cast below: the address is written as a bool, so the field must exist,
    // belong to the instance, be plain storage rather than a property, and be of type bool.
    if (!f || f->isStatic || f->isProperty() || f->type->kind != Kind::Bool) return false;
    *static_cast<bool*>(f->address(type.self(&lc))) = true;
    return true;
}

// Turns the collider's whole object into a hit zone: tag and layer are changed on the object
// itself, not just for the collider. `owner` leads from the part that was hit to the character's
// brain.
void addHitZone(Collider* collider, const char* tag, int marker, float factor, fps::NpcBrain* brain) {
    GameObject& g = collider->gameObject();
    g.tag = tag;
    g.setLayer(kCharacterLayer);
    auto* zone = g.addComponent<fps::HitZone>();
    zone->owner = brain;
    zone->zoneMarker = marker;
    zone->damageFactor = factor;
}

}  // namespace

GameObject* makeCharacter(GameObject* parent, const CharacterDesc& desc) {
    const bool enemy = desc.role == CharacterRole::Enemy;
    GameObject* root = engine().createObject(desc.name, parent);
    root->tag = "Flesh";
    root->transform().setPosition(desc.position);
    root->transform().setRotation(math::eulerToQuat({0.f, desc.yawDegrees, 0.f}));

    // Outfits: soldiers in field colours; civilians in everyday clothes, some
    // of them close enough to a soldier's at a glance.
    static constexpr glm::vec4 kSoldier[] = {{0.35f, 0.4f, 0.28f, 1.f},
                                             {0.45f, 0.42f, 0.32f, 1.f},
                                             {0.28f, 0.3f, 0.3f, 1.f},
                                             {0.4f, 0.36f, 0.26f, 1.f}};
    static constexpr glm::vec4 kCivilian[] = {{0.75f, 0.55f, 0.4f, 1.f}, {0.36f, 0.4f, 0.3f, 1.f},
                                              {0.3f, 0.34f, 0.5f, 1.f},  {0.48f, 0.44f, 0.34f, 1.f},
                                              {0.6f, 0.25f, 0.22f, 1.f}, {0.32f, 0.32f, 0.33f, 1.f}};
    // A negative outfit would give a negative remainder and index before the start of the colour
    // tables.
    const int outfit = std::max(0, desc.outfit);
    auto* look = root->addComponent<Renderer>();
    look->mesh = "character";
    look->meshSize = {0.6f, 1.8f, 0.4f};
    // Enemies get odd variants and civilians even ones: outfit 3 gives 7 for an enemy and 6 for a
    // civilian. The colours wrap separately, so outfit 5 is soldier colour 1 but civilian colour
    // 5.
    look->meshVariant = 2 * outfit + (enemy ? 1 : 0);
    look->material().setColor("_Color", enemy ? kSoldier[outfit % 4] : kCivilian[outfit % 6]);

    auto* agent = root->addComponent<NavAgent>();
    agent->setSpeed(1.f);
    // The agent is switched off rather than left out, because the LevelController below is given a
    // pointer to it in either case.
    if (!desc.onNavMesh) agent->setEnabled(false);
    auto* animator = root->addComponent<Animator>();
    addCharacterStates(*animator, enemy);
    auto* rig = root->addComponent<fps::CharacterRig>();
    dressCharacter(*rig, desc.name, enemy, desc.animationFlags);
    // Replaces the starting size with the rig's figures as they stand after dressCharacter, so it
    // must stay below that call. A girth of 1.1 and a height of 1.8 give 0.66 x 1.8 x 0.44.
    look->meshSize = {0.6f * rig->girth, rig->height, 0.4f * rig->girth};

    auto* receiver = root->addComponent<fps::DamageReceiver>();
    receiver->hitPoints = desc.hitPoints;
    receiver->fleeOnDeath = desc.fleeOnDeath;
    // The rig's death clip shows the fall: the body is not tipped over as well.
    root->addComponent<fps::DeathFall>()->topple = false;
    auto* brain = root->addComponent<fps::NpcBrain>();
    // The brain points at the receiver on the same root, so the receiver has to be added first.
    brain->receiver = receiver;
    brain->attackDamage = desc.attackDamage;
    // Rifles reach the sniper's rooftop from anywhere on the field.
    brain->attackRange = 250.f;
    brain->attackInterval = desc.attackInterval;

    auto* lc = root->addComponent<LevelController>();
    lc->agent = agent;
    lc->NotWalking = desc.notWalking;
    for (const std::string& flag : desc.animationFlags)
        if (!setFlag(*lc, flag))
            log::error("Character '" + desc.name + "': unknown animation flag '" + flag + "'");

    // An enemy has separate body and head colliders on child objects, so that a hit can tell them
    // apart by tag, marker and damage factor: 1 for the body, 3 for the head.
    if (enemy) {
        GameObject* body = engine().createObject(desc.name + "_Body", root);
        // Half the capsule's height, which sets its middle so that it starts at the root's feet.
        body->transform().localPosition = {0.f, 0.75f, 0.f};
        auto* capsule = body->addComponent<CapsuleCollider>();
        capsule->radius = 0.3f;
        capsule->height = 1.5f;
        addHitZone(capsule, "AttackBody", 0, 1.f, brain);
        GameObject* head = engine().createObject(desc.name + "_Head", root);
        // With a radius of 0.15 the head spans 1.5 to 1.8 above the root. Moving it or changing
        // the body's height of 1.5 calls for a look at both, so that they neither overlap nor
        // leave a gap.
        head->transform().localPosition = {0.f, 1.65f, 0.f};
        auto* sphere = head->addComponent<SphereCollider>();
        sphere->radius = 0.15f;
        addHitZone(sphere, "AttackHead", fps::HitZone::kHeadZone, 3.f, brain);
        // The rig is handed the head's transform but the body's collider. Only enemies get a
        // `headZone` here; the civilian branch sets `bodyZone` alone.
        rig->headZone = &head->transform();
        rig->bodyZone = capsule;
    } else {
        // A civilian's capsule sits on the root itself, so its centre is raised by half its height
        // to stand on the feet. addHitZone therefore moves the root to the character layer, while
        // an enemy's root keeps the layer it was made with.
        auto* capsule = root->addComponent<CapsuleCollider>();
        capsule->center = {0.f, 0.9f, 0.f};
        capsule->radius = 0.3f;
        capsule->height = 1.8f;
        addHitZone(capsule, "Flesh", 0, 1.f, brain);
        rig->bodyZone = capsule;
    }
    return root;
}

// Accepts null and returns null for it, so the result of a lookup can be passed in unchecked, but
// the caller must test what comes back.
LevelController* levelControllerOf(GameObject* character) {
    return character ? character->getComponent<LevelController>() : nullptr;
}

}  // namespace vx::scenes
