#pragma once
// What the shell draws of the 3D scene: renderers (a procedural mesh by name and
// materials with named colours), lights and cameras. These are models only;
// headless runs keep them without drawing. Main thread only.

#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/engine/Component.h"

namespace vx {

// Names of the procedural meshes the shell builds. Unknown names draw as a box.
struct MeshRef {
    static constexpr std::string_view kBox = "box", kSphere = "sphere", kCapsule = "capsule",
                                      kCylinder = "cylinder", kPlane = "plane", kQuad = "quad",
                                      kBuilding = "building", kCharacter = "character",
                                      kHelicopter = "helicopter", kGun = "gun", kTerrain = "terrain",
                                      kHouse = "house", kTree = "tree", kVehicle = "vehicle",
                                      kStall = "stall", kCrane = "crane";
    static bool isKnown(std::string_view name);
    static const std::vector<std::string_view>& names();
};

struct MaterialColor {
    VX_RECORD(MaterialColor)
    std::string name;
    glm::vec4 value{1.f};
};

// Named colour properties ("_Color", "_TintColor", ...). "_Color" reads white
// until set; any other unset name reads transparent black, as an unset shader
// property would.
struct Material {
    VX_RECORD(Material)
    std::string name;
    std::vector<MaterialColor> colors;
    // A surface texture of the shell's library ("brick", "grass", "asphalt", ...;
    // empty: the mesh's own), repeated every `tiling` metres (0: the texture's
    // own size). The colour tints it.
    std::string texture;
    float tiling = 0.f;

    void setColor(std::string_view property, const glm::vec4& c);
    glm::vec4 getColor(std::string_view property = "_Color") const;
    bool hasColor(std::string_view property) const;
    glm::vec4 color() const { return getColor("_Color"); }
};

class Renderer final : public Component {
    VX_COMPONENT(Renderer)
public:
    std::string mesh = "box";  // a MeshRef name
    glm::vec3 meshSize{1.f};   // extra scale of the procedural mesh, on top of the transform
    int meshVariant = 0;       // style variant (building facades, character outfits)
    // The first dresses the whole mesh; a further one with a texture dresses the
    // mesh's texture code of its index instead (1 a building's ground floor, 2 its roof).
    std::vector<Material> materials;
    bool castShadows = true;
    bool receiveShadows = true;
    // Stays where it is and as it looks while shown (a studio's floor and
    // walls): the shell may keep the picture it drew of it between frames.
    // It still notices a change, at the cost of drawing the picture again.
    // A drawing hint the building scene sets, not game state: not reflected,
    // so the state hash and the recordings do not see it.
    bool isStatic = false;

    // The first material; made (once) when the list is empty.
    Material& material();
    const Material* firstMaterial() const { return materials.empty() ? nullptr : &materials.front(); }
};

enum class LightType : int { Directional, Point, Spot };
const std::vector<std::string>& vxEnumNames(LightType);

class Light final : public Component {
    VX_COMPONENT(Light)
public:
    LightType lightType = LightType::Point;
    glm::vec4 color{1.f};
    float intensity = 1.f;
    float range = 10.f;      // metres (point, spot)
    float spotAngle = 30.f;  // degrees, full cone
    bool shadows = false;
};

// The sky, haze and shade of a place. The renderer uses the first enabled one on
// an active object; without one, a clear day's defaults. Colours are linear RGB.
class Environment final : public Component {
    VX_COMPONENT(Environment)
public:
    glm::vec4 skyZenith{0.24f, 0.46f, 0.8f, 1.f};
    glm::vec4 skyHorizon{0.78f, 0.84f, 0.9f, 1.f};
    glm::vec4 groundLight{0.36f, 0.33f, 0.28f, 1.f};  // light bounced up from the ground
    glm::vec4 fogColor{0.76f, 0.82f, 0.88f, 1.f};
    float fogDensity = 0.0016f;  // per metre
    float ambient = 1.f;         // scales the light from sky and ground
};

class Camera final : public Component {
    VX_COMPONENT(Camera)
public:
    float fieldOfView = 60.f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.f;
    float depth = 0.f;  // cameras draw in ascending depth; the highest is on top
    glm::vec4 clearColor{0.19f, 0.3f, 0.47f, 1.f};

    // The enabled camera on an active object tagged "MainCamera", else the first
    // enabled one; nullptr when there is none. Both look only at the enabled
    // cameras (kept in creation order as they are enabled and disabled).
    static Camera* main();
    // The camera the screen shows: the enabled one on an active object with the
    // highest depth (the last made of equal depths); nullptr when there is none.
    static Camera* top();

    glm::mat4 viewMatrix() const;  // world to camera (+Z forward, left-handed)
    glm::mat4 projectionMatrix(float aspect) const;
    // Screen pixels (origin bottom left) and depth in metres along the view axis.
    glm::vec3 worldToScreenPoint(const glm::vec3& world, float screenW, float screenH) const;
    struct Ray {
        glm::vec3 origin, direction;
    };
    Ray screenPointToRay(glm::vec2 screen, float screenW, float screenH) const;

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
};

}  // namespace vx
