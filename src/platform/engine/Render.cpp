#include "platform/engine/Render.h"

#include <glm/gtc/matrix_transform.hpp>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"

namespace vx {

// ---- meshes and materials ---------------------------------------------------

const std::vector<std::string_view>& MeshRef::names() {
    static const std::vector<std::string_view> n{kBox,        kSphere, kCapsule,  kCylinder,
                                                 kPlane,      kQuad,   kBuilding, kCharacter,
                                                 kHelicopter, kGun,    kTerrain};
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

Material& Renderer::material() {
    if (materials.empty()) materials.emplace_back();
    return materials.front();
}

const std::vector<std::string>& vxEnumNames(LightType) {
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

Camera* Camera::main() {
    if (!Engine::hasCurrent()) return nullptr;
    Camera* first = nullptr;
    for (Component* c : Engine::current().components()) {
        if (!c || !c->isActiveAndEnabled()) continue;
        auto* cam = dynamic_cast<Camera*>(c);
        if (!cam) continue;
        if (cam->gameObject().tag == "MainCamera") return cam;
        if (!first) first = cam;
    }
    return first;
}

Camera* Camera::top() {
    if (!Engine::hasCurrent()) return nullptr;
    Camera* best = nullptr;
    for (Component* c : Engine::current().components()) {
        if (!c || !c->isActiveAndEnabled() || c->gameObject().isTemplate()) continue;
        auto* cam = dynamic_cast<Camera*>(c);
        if (cam && (!best || cam->depth >= best->depth)) best = cam;
    }
    return best;
}

glm::mat4 Camera::viewMatrix() const {
    return transform().worldToLocal();
}

glm::mat4 Camera::projectionMatrix(float aspect) const {
    const float fov = glm::radians(std::fmax(1.f, std::fmin(179.f, fieldOfView)));
    const float nearP = std::fmax(1e-4f, nearClipPlane);
    const float farP = std::fmax(nearP * 1.001f, farClipPlane);
    return glm::perspectiveLH_NO(fov, aspect > 0.f ? aspect : 1.f, nearP, farP);
}

glm::vec3 Camera::worldToScreenPoint(const glm::vec3& world, float screenW, float screenH) const {
    const glm::vec4 view = viewMatrix() * glm::vec4(world, 1.f);
    const glm::vec4 clip = projectionMatrix(screenH > 0.f ? screenW / screenH : 1.f) * view;
    if (clip.w == 0.f) return {0.f, 0.f, view.z};
    const glm::vec2 ndc{clip.x / clip.w, clip.y / clip.w};
    return {(ndc.x * 0.5f + 0.5f) * screenW, (ndc.y * 0.5f + 0.5f) * screenH, view.z};
}

Camera::Ray Camera::screenPointToRay(glm::vec2 screen, float screenW, float screenH) const {
    const float aspect = screenH > 0.f ? screenW / screenH : 1.f;
    const float tanHalf = std::tan(glm::radians(fieldOfView) * 0.5f);
    const float nx = screenW > 0.f ? screen.x / screenW * 2.f - 1.f : 0.f;
    const float ny = screenH > 0.f ? screen.y / screenH * 2.f - 1.f : 0.f;
    const glm::vec3 local{nx * tanHalf * aspect, ny * tanHalf, 1.f};
    const glm::vec3 dir = glm::normalize(transform().transformDirection(local));
    return {transform().position(), dir};
}

}  // namespace vx
