/*
 * Implements the render models: the mesh name table, materials with named colours, the reflected
 * fields of the components, and the camera's lookups and maths. Cameras enter a per-engine list
 * when enabled and leave it when disabled or destroyed; main() and top() search that list. The
 * projection methods share one convention, left-handed with +Z forward and pixels counted from the
 * bottom left, so a change to one has to be carried into the others.
 */
#include "platform/engine/Render.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"

namespace vx {

// ---- meshes and materials ---------------------------------------------------

const std::vector<std::string_view>& MeshRef::names() {
    static const std::vector<std::string_view> n{
        kBox,        kSphere, kCapsule, kCylinder, kPlane, kQuad,    kBuilding, kCharacter,
        kHelicopter, kGun,    kTerrain, kHouse,    kTree,  kVehicle, kStall,    kCrane};
    return n;
}

bool MeshRef::isKnown(std::string_view name) {
    for (std::string_view n : names())
        if (n == name) return true;
    return false;
}

VX_REFLECT_RECORD(MaterialColor, MaterialColor, "MaterialColor") {
    VX_FIELD(name);
    VX_FIELD(value);
}

VX_REFLECT_RECORD(Material, Material, "Material") {
    VX_FIELD(name);
    VX_FIELD(colors);
    VX_FIELD(texture);
    VX_FIELD(tiling);
}

// Overwrites the first entry of that name or appends one, so repeated calls never add a duplicate.
// getColor() also stops at the first match and therefore sees the value written here.
void Material::setColor(std::string_view property, const glm::vec4& c) {
    for (auto& e : colors)
        if (e.name == property) {
            e.value = c;
            return;
        }
    colors.push_back({std::string(property), c});
}

glm::vec4 Material::getColor(std::string_view property) const {
    for (auto& e : colors)
        if (e.name == property) return e.value;
    return property == "_Color" ? glm::vec4(1.f) : glm::vec4(0.f);
}

bool Material::hasColor(std::string_view property) const {
    for (auto& e : colors)
        if (e.name == property) return true;
    return false;
}

// ---- components -------------------------------------------------------------

VX_REFLECT(Renderer) {
    VX_FIELD(mesh);
    VX_FIELD(meshSize);
    VX_FIELD(meshVariant);
    VX_FIELD(materials);
    VX_FIELD(castShadows);
    VX_FIELD(receiveShadows);
}

// The reference points into the vector: adding or removing materials can leave it dangling, so
// fetch it again afterwards.
Material& Renderer::material() {
    if (materials.empty()) materials.emplace_back();
    return materials.front();
}

const std::vector<std::string>& vxEnumNames(LightType) {
    // Order must follow the LightType enumerators, because reflection pairs names with values by
    // index: Point is 1 and reads "Point".
    static const std::vector<std::string> n{"Directional", "Point", "Spot"};
    return n;
}

VX_REFLECT(Environment) {
    VX_FIELD(skyZenith);
    VX_FIELD(skyHorizon);
    VX_FIELD(groundLight);
    VX_FIELD(fogColor);
    VX_FIELD(fogDensity);
    VX_FIELD(ambient);
}

VX_REFLECT(Light) {
    VX_FIELD(lightType);
    VX_FIELD(color);
    VX_FIELD(intensity);
    VX_FIELD(range);
    VX_FIELD(spotAngle);
    VX_FIELD(shadows);
}

VX_REFLECT(Camera) {
    VX_FIELD(fieldOfView);
    VX_FIELD(nearClipPlane);
    VX_FIELD(farClipPlane);
    VX_FIELD(depth);
    VX_FIELD(clearColor);
}

namespace {

// The enabled cameras of an engine, in creation order: the lookups below are
// made every frame and must not walk every component.
struct CameraList final : EngineService {
    std::vector<Camera*> live;
    void add(Camera* c) {
        // Enabling a camera that is already listed changes nothing.
        if (std::find(live.begin(), live.end(), c) != live.end()) return;
        // Inserts by creation index, not by time of enabling: with 2 and 7 listed, enabling 5
        // gives 2, 5, 7. The fallback in main() and the tie rule in top() depend on this order.
        live.insert(std::upper_bound(live.begin(), live.end(), c,
                                     [](const Camera* a, const Camera* b) {
                                         return a->creationIndex() < b->creationIndex();
                                     }),
                    c);
    }
    void remove(Camera* c) { std::erase(live, c); }
};

// Null without a current engine or a list; callers treat that as having no cameras.
CameraList* cameras() {
    return Engine::hasCurrent() ? Engine::current().findService<CameraList>() : nullptr;
}

}  // namespace

void Camera::onEnable() {
    if (Engine::hasCurrent()) Engine::current().service<CameraList>().add(this);
}

void Camera::onDisable() {
    if (CameraList* list = cameras()) list->remove(this);
}

void Camera::onDestroy() {
    // The list holds raw pointers, so a destroyed camera must leave it. Erasing one that
    // onDisable() already removed does nothing.
    if (CameraList* list = cameras()) list->remove(this);
}

Camera* Camera::main() {
    CameraList* list = cameras();
    if (!list) return nullptr;
    Camera* first = nullptr;
    for (Camera* cam : list->live) {
        if (!cam->isActiveAndEnabled()) continue;
        if (cam->gameObject().tag == "MainCamera") return cam;
        if (!first) first = cam;
    }
    return first;
}

Camera* Camera::top() {
    CameraList* list = cameras();
    if (!list) return nullptr;
    Camera* best = nullptr;
    // Templates are skipped. The >= lets the later camera win a tie: depths 0, 1, 1 pick the
    // third.
    for (Camera* cam : list->live)
        if (cam->isActiveAndEnabled() && !cam->gameObject().isTemplate() &&
            (!best || cam->depth >= best->depth))
            best = cam;
    return best;
}

glm::mat4 Camera::viewMatrix() const {
    return transform().worldToLocal();
}

glm::mat4 Camera::projectionMatrix(float aspect) const {
    // Clamping keeps the matrix finite: the angle stays within 1 to 179 degrees, and far stays
    // beyond near. Near 0.3 with far 0.1 gives a far of 0.3003.
    const float fov = glm::radians(std::fmax(1.f, std::fmin(179.f, fieldOfView)));
    const float nearP = std::fmax(1e-4f, nearClipPlane);
    const float farP = std::fmax(nearP * 1.001f, farClipPlane);
    return glm::perspectiveLH_NO(fov, aspect > 0.f ? aspect : 1.f, nearP, farP);
}

glm::vec3 Camera::worldToScreenPoint(const glm::vec3& world, float screenW, float screenH) const {
    const glm::vec4 view = viewMatrix() * glm::vec4(world, 1.f);
    const glm::vec4 clip = projectionMatrix(screenH > 0.f ? screenW / screenH : 1.f) * view;
    // A point in the camera's own plane has w = 0 and cannot be divided.
    if (clip.w == 0.f) return {0.f, 0.f, view.z};
    const glm::vec2 ndc{clip.x / clip.w, clip.y / clip.w};
    // Maps -1..1 to pixels: ndc.x 0.5 on a 1920 wide screen gives 1440. Behind the camera z is
    // negative and x and y come out mirrored, so check z before using them.
    return {(ndc.x * 0.5f + 0.5f) * screenW, (ndc.y * 0.5f + 0.5f) * screenH, view.z};
}

Camera::Ray Camera::screenPointToRay(glm::vec2 screen, float screenW, float screenH) const {
    const float aspect = screenH > 0.f ? screenW / screenH : 1.f;
    const float tanHalf = std::tan(glm::radians(fieldOfView) * 0.5f);
    // Pixels to -1..1; a screen without size counts as its centre. At 60 degrees on 1920x1080,
    // pixel (1920, 540) gives nx 1, ny 0 and a local direction of about (1.026, 0, 1).
    const float nx = screenW > 0.f ? screen.x / screenW * 2.f - 1.f : 0.f;
    const float ny = screenH > 0.f ? screen.y / screenH * 2.f - 1.f : 0.f;
    const glm::vec3 local{nx * tanHalf * aspect, ny * tanHalf, 1.f};
    const glm::vec3 dir = glm::normalize(transform().transformDirection(local));
    return {transform().position(), dir};
}

}  // namespace vx
