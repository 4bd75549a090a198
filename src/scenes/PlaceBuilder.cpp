#include "scenes/PlaceBuilder.h"

#include <algorithm>

#include "platform/engine/Collider.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/MathUtil.h"
#include "platform/engine/Navigation.h"
#include "platform/engine/Render.h"
#include "scenes/PlaceContent.h"
#include "scenes/SceneBuilder.h"

VX_REFLECT(PlaceInfo) {
    VX_FIELD(placeId);
    VX_FIELD(placeName);
    VX_FIELD(kind);
    VX_FIELD(timeOfDay);
    VX_FIELD(skyColor);
    VX_FIELD(horizonColor);
    VX_FIELD(fogColor);
    VX_FIELD(ambientColor);
    VX_FIELD(fogStart);
    VX_FIELD(fogEnd);
}

VX_REFLECT(PlacePiece) {
    VX_FIELD(kind);
}

namespace vx::scenes {

namespace {

const char* meshOf(const std::string& shape) {
    if (shape == "building") return "building";
    if (shape == "cylinder") return "cylinder";
    if (shape == "water") return "plane";
    return "box";
}

// Dresses a renderer as its kind's look says: mesh, style, the surface's
// texture and those of the ground floor and roof (materials 1 and 2).
void dress(Renderer& r, const LookContent* look) {
    if (!look) return;
    if (!look->mesh.empty()) r.mesh = look->mesh;
    if (look->variant >= 0) r.meshVariant = look->variant;
    Material& m = r.material();
    m.texture = look->surface;
    m.tiling = look->tiling;
    if (look->groundFloor.empty() && look->roof.empty()) return;
    r.materials.resize(3);
    r.materials[1].name = "GroundFloor";
    r.materials[1].texture = look->groundFloor;
    r.materials[2].name = "Roof";
    r.materials[2].texture = look->roof;
}

// The sky, haze and shade of a place, for the renderer. The fog thickens so
// that it stands at about two thirds at `fogEnd`.
void addEnvironment(GameObject* root, const PlaceContent& place) {
    const EnvironmentContent& env = place.environment;
    auto* e = root->addComponent<Environment>();
    e->skyZenith = env.sky;
    e->skyHorizon = env.horizon;
    e->fogColor = env.fog;
    e->fogDensity = 1.1f / std::max(50.f, env.fogEnd);
    // The light bounced up takes the ground's colour; the shade the place's ambient.
    e->groundLight = glm::vec4(glm::mix(glm::vec3(env.ambient), glm::vec3(place.ground.color), 0.5f), 1.f);
    const float luma = glm::dot(glm::vec3(env.ambient), glm::vec3(0.3f, 0.59f, 0.11f));
    e->ambient = std::clamp(luma / 0.37f, 0.4f, 1.8f);
}

GameObject* buildPiece(GameObject* root, const PlaceContent& place, const PieceContent& p, int index) {
    Engine& e = Engine::current();
    GameObject* g = e.createObject(p.kind + "_" + std::to_string(index), root);
    g->transform().setPosition(p.center);
    g->transform().setRotation(math::eulerToQuat({0.f, p.yaw, 0.f}));
    g->addComponent<PlacePiece>()->kind = p.kind;
    auto* r = g->addComponent<Renderer>();
    r->mesh = meshOf(p.shape);
    r->meshSize = p.size;
    r->meshVariant = p.variant;
    r->material().setColor("_Color", p.color);
    dress(*r, place.look(p.look.empty() ? p.kind : p.look));
    // Flat markings (roads, yards) and water cast no shadows.
    r->castShadows = p.solid && p.size.y > 0.3f;
    if (p.shape == "water") {
        // The blocker stands half a metre over the bank, so the bank's walkable
        // surface does not merge over it; bridges and piers stand higher.
        auto* nav = g->addComponent<NavSurface>();
        nav->center = {0.f, 0.25f, 0.f};
        nav->size = p.size + glm::vec3(0.f, 0.5f, 0.f);
        nav->walkable = false;
        g->tag = "Water";
        return g;
    }
    if (!p.solid) return g;
    g->addComponent<BoxCollider>()->size = p.size;
    auto* nav = g->addComponent<NavSurface>();
    nav->size = p.size;
    nav->walkable = p.walkableTop;
    return g;
}

}  // namespace

GameObject* buildPlace(const PlaceContent& place) {
    Engine& e = Engine::current();
    GameObject* root = e.createObject("Place_" + place.id);
    auto* info = root->addComponent<PlaceInfo>();
    const EnvironmentContent& env = place.environment;
    info->placeId = place.id;
    info->placeName = place.name;
    info->kind = place.kind;
    info->timeOfDay = env.timeOfDay;
    info->skyColor = env.sky;
    info->horizonColor = env.horizon;
    info->fogColor = env.fog;
    info->ambientColor = env.ambient;
    info->fogStart = env.fogStart;
    info->fogEnd = env.fogEnd;

    // Scenery to the horizon; only the ground of the place itself is walked on.
    GameObject* far =
        makeBox(root, "Terrain", place.ground.center - glm::vec3(0.f, 0.02f, 0.f), {1400.f, 1.f, 1400.f},
                "terrain", place.ground.color * glm::vec4(0.9f, 0.9f, 0.9f, 1.f), false);
    far->getComponent<Renderer>()->castShadows = false;
    GameObject* ground =
        makeGround(root, "PlayField", place.ground.center, place.ground.size, place.ground.color);
    ground->transform().setRotation(math::eulerToQuat({0.f, place.sniperYaw, 0.f}));
    ground->addComponent<PlacePiece>()->kind = place.ground.kind;
    if (const LookContent* look = place.look(place.ground.kind)) {
        dress(*ground->getComponent<Renderer>(), look);
        dress(*far->getComponent<Renderer>(), look);
    }
    for (std::size_t i = 0; i < place.pieces.size(); ++i)
        buildPiece(root, place, place.pieces[i], static_cast<int>(i + 1));
    addEnvironment(root, place);

    GameObject* sun = makeMarker(root, "Sun", place.sniperPosition + glm::vec3(0.f, 60.f, 0.f));
    sun->transform().setRotation(math::eulerToQuat({env.sunPitch, env.sunYaw, 0.f}));
    auto* light = sun->addComponent<Light>();
    light->lightType = LightType::Directional;
    light->color = env.sunColor;
    light->intensity = env.sunIntensity;
    light->shadows = true;
    return root;
}

}  // namespace vx::scenes
