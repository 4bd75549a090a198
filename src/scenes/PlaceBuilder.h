#pragma once
// Builds a place of content/places into the gameplay scene: its ground (the
// walkable part of the navigation mesh), its pieces (colliders where solid,
// navigation obstacles, walkable roofs and decks), its sun and sky. The root
// object "Place_ID" carries a PlaceInfo with the place's name, kind and
// weather; every piece carries a PlacePiece with its kind, so a renderer can
// dress it. A place's geometry is static. Main thread, inside an assembly.

#include <string>

#include <glm/glm.hpp>

#include "platform/engine/Component.h"

namespace vx {
class GameObject;
}

// What a place is, for whoever draws it: sky, horizon and fog colours, the
// fog's range in metres and the time of day.
class PlaceInfo final : public vx::Component {
    VX_COMPONENT(PlaceInfo)
public:
    std::string placeId, placeName, kind;  // kind: "countryside" or "city"
    std::string timeOfDay;
    glm::vec4 skyColor{1.f}, horizonColor{1.f}, fogColor{1.f}, ambientColor{1.f};
    float fogStart = 0.f, fogEnd = 1000.f;
};

// What a piece of a place is ("farmhouse", "fuel_tank", "market_stall").
class PlacePiece final : public vx::Component {
    VX_COMPONENT(PlacePiece)
public:
    std::string kind;
};

namespace vx::scenes {

struct PlaceContent;

// Builds `place` under a new root object and returns it. The scene's "Sun"
// light follows the place's sun; the main camera's clear colour its sky.
vx::GameObject* buildPlace(const PlaceContent& place);

}  // namespace vx::scenes
