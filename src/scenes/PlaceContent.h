#pragma once
// The places of a gameplay mode, content/places/modeN.json: where a level is
// played. Each place has its own sniper position, its own ground, buildings,
// props and cover, and its light and weather; a level names its place and the
// gameplay scene builds that place around the level's people. Every piece is
// a box in the place's frame (rotated about the vertical by its `yaw`); `kind`
// says what it is ("farmhouse", "fuel_tank", "tram"), so a renderer can dress
// it, and `shape` how the plain renderer draws it.
//
// File layout (any other key is an error naming the file, the place and the key):
//   { "places": [ {
//       "id": "farm", "name": "the farm road", "kind": "countryside" | "city",
//       "environment": { "timeOfDay": "morning", "sky": [r,g,b], "horizon": [r,g,b],
//                        "fog": [r,g,b], "fogStart": 150, "fogEnd": 700,
//                        "sunPitch": 40, "sunYaw": -30, "sunColor": [r,g,b], "sunIntensity": 1.1,
//                        "ambient": [r,g,b] },
//       "sniper": { "position": [x,y,z], "yaw": 0, "perch": "watchtower" },
//       "view": { "position": [x,y,z], "yaw": 0, "pitch": 20 },       objective camera
//       "ground": { "center": [x,y,z], "size": [w,h,d], "color": [r,g,b], "kind": "grass" },
//       "pieces": [ { "kind": "barn", "shape": "building" | "box" | "cylinder" | "water",
//                     "center": [x,y,z], "size": [w,h,d], "yaw": 0, "color": [r,g,b],
//                     "variant": 0, "solid": true, "walkableTop": false, "look": "barn_flat" } ],
//       "looks": { KIND: LOOK } } ],
//     "looks": { KIND: LOOK } }
// A look dresses every piece (and the ground) of its kind: LOOK is
//   { "mesh": "house", "variant": 1, "surface": "facade_plaster", "groundFloor": "door_plaster",
//     "roof": "rooftiles", "tiling": 3 }
// (every key optional): the mesh instead of the shape's, its style variant
// instead of the piece's, the surface texture, the ground floor's and the
// roof's (buildings and houses), and metres a repeat of the surface (0: the
// texture's own). A place's looks stand before the file's. A piece wears the
// look of its kind, or the one its "look" names.
// `solid` pieces carry a collider and block walking; "water" blocks walking
// and takes no shots. `walkableTop` makes the top of a solid piece walkable
// (roofs, bridge decks).

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

namespace vx::scenes {

struct PieceContent {
    std::string kind;
    std::string shape = "box";
    glm::vec3 center{0.f};
    glm::vec3 size{1.f};
    float yaw = 0.f;
    glm::vec4 color{0.6f, 0.6f, 0.6f, 1.f};
    int variant = 0;
    bool solid = true;
    bool walkableTop = false;
    std::string look;  // the look it wears; empty: its kind's
};

struct LookContent {
    std::string mesh;  // empty: the shape's
    int variant = -1;  // -1: the piece's
    std::string surface, groundFloor, roof;
    float tiling = 0.f;
};

struct EnvironmentContent {
    std::string timeOfDay = "noon";
    glm::vec4 sky{0.45f, 0.62f, 0.85f, 1.f};
    glm::vec4 horizon{0.75f, 0.82f, 0.9f, 1.f};
    glm::vec4 fog{0.75f, 0.8f, 0.85f, 1.f};
    float fogStart = 200.f, fogEnd = 900.f;
    float sunPitch = 50.f, sunYaw = -30.f;
    glm::vec4 sunColor{1.f, 0.97f, 0.9f, 1.f};
    float sunIntensity = 1.1f;
    glm::vec4 ambient{0.35f, 0.38f, 0.42f, 1.f};
};

struct PlaceContent {
    std::string id, name, kind;
    EnvironmentContent environment;
    glm::vec3 sniperPosition{0.f};
    float sniperYaw = 0.f;
    std::string perch;
    glm::vec3 viewPosition{0.f, 20.f, -30.f};
    float viewYaw = 0.f, viewPitch = 15.f;
    PieceContent ground;
    std::vector<PieceContent> pieces;
    // By kind; the place's own and then the file's.
    std::vector<std::pair<std::string, LookContent>> looks;
    // The look of a kind, or nullptr.
    const LookContent* look(std::string_view kind) const;
};

struct PlacesContent {
    std::vector<PlaceContent> places;
    // The place with this id, or nullptr.
    const PlaceContent* find(std::string_view id) const;
};

// Parses `text`; `fileLabel` names the file in messages; one message per problem.
PlacesContent parsePlaces(std::string_view text, std::string_view fileLabel,
                          std::vector<std::string>& errors);
// Reads a file under the content directory (e.g. "places/mode1.json").
PlacesContent loadPlaces(std::string_view relativePath, std::vector<std::string>& errors);

}  // namespace vx::scenes
