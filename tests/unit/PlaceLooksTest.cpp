// The looks that dress the places: every texture a shipped look names is one
// the renderer paints, and the dressed meshes fit their pieces' boxes with
// walls, ground floor and roof where the textures expect them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/Meshes.h"
#include "app/Textures.h"
#include "scenes/PlaceContent.h"

using namespace vx::shell;
using vx::scenes::LookContent;
using vx::scenes::PlacesContent;

namespace {

bool painted(const std::string& name) {
    const auto& names = TextureLibrary::names();
    return name.empty() || std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

TEST(PlaceLooks, EveryShippedLookNamesTexturesTheRendererPaints) {
    for (const char* file : {"places/mode1.json", "places/mode2.json"}) {
        std::vector<std::string> errors;
        const PlacesContent places = vx::scenes::loadPlaces(file, errors);
        ASSERT_TRUE(errors.empty()) << file << ": " << errors.front();
        for (const auto& place : places.places) {
            EXPECT_TRUE(place.look(place.ground.kind)) << place.id << " ground '" << place.ground.kind << "'";
            // Every prop wears a look of its kind (balconies keep the plain box;
            // city blocks without one take a facade style by their variant).
            for (const auto& piece : place.pieces) {
                if (piece.kind == "balcony" || piece.shape == "building") continue;
                EXPECT_TRUE(place.look(piece.kind)) << place.id << ": " << piece.kind;
            }
            for (const auto& [kind, look] : place.looks) {
                EXPECT_TRUE(painted(look.surface)) << place.id << " " << kind << ": " << look.surface;
                EXPECT_TRUE(painted(look.groundFloor)) << place.id << " " << kind << ": " << look.groundFloor;
                EXPECT_TRUE(painted(look.roof)) << place.id << " " << kind << ": " << look.roof;
            }
        }
    }
}

TEST(PlaceLooks, DressedMeshesFitTheirPiecesBox) {
    struct Case {
        const char* name;
        MeshData mesh;
    };
    std::vector<Case> cases;
    for (int v = 0; v < 3; ++v) cases.push_back({"house", houseMesh(v, {14.f, 8.f, 10.f})});
    cases.push_back({"house along z", houseMesh(0, {8.f, 7.f, 16.f})});
    static const char* kTrees[] = {"broad-leaved tree", "fruit tree", "palm", "fir"};
    for (int v = 0; v < 4; ++v) cases.push_back({kTrees[v], treeMesh(v)});
    static const char* kVehicles[] = {"car", "pickup", "lorry", "bus", "tractor", "tanker", "dump truck"};
    for (int v = 0; v < 7; ++v) cases.push_back({kVehicles[v], vehicleMesh(v, {2.2f, 1.9f, 5.2f})});
    cases.push_back({"tram along x", vehicleMesh(3, {26.f, 3.6f, 3.f})});
    cases.push_back({"stall", stallMesh()});
    for (int v = 0; v < 2; ++v) cases.push_back({"crane", craneMesh(v, {8.f, 34.f, 10.f})});
    for (const Case& c : cases) {
        ASSERT_FALSE(c.mesh.vertices.empty()) << c.name;
        glm::vec3 lo(1e9f), hi(-1e9f);
        for (const MeshVertex& v : c.mesh.vertices)
            lo = glm::min(lo, v.position), hi = glm::max(hi, v.position);
        // Within the unit box, a little over at most (eaves, fronds), and filling most of it.
        EXPECT_TRUE(glm::all(glm::greaterThanEqual(lo, glm::vec3(-0.56f)))) << c.name;
        EXPECT_TRUE(glm::all(glm::lessThanEqual(hi, glm::vec3(0.56f)))) << c.name;
        EXPECT_GT(hi.y - lo.y, 0.85f) << c.name;
        for (std::uint32_t i : c.mesh.indices) ASSERT_LT(i, c.mesh.vertices.size()) << c.name;
    }
}

TEST(PlaceLooks, AHouseHasItsGroundFloorBelowItsWallsAndItsRoofOnTop) {
    const glm::vec3 size{14.f, 8.f, 10.f};
    const MeshData m = houseMesh(0, size);
    float groundTop = -1.f, wallsLow = 1.f, roofLow = 1.f, roofTop = -1.f;
    for (const MeshVertex& v : m.vertices) {
        if (v.layer == 1 && v.fixed == 0) groundTop = std::max(groundTop, v.position.y);
        if (v.layer == 0) wallsLow = std::min(wallsLow, v.position.y);
        if (v.layer == 2)
            roofLow = std::min(roofLow, v.position.y), roofTop = std::max(roofTop, v.position.y);
    }
    EXPECT_LE(groundTop, wallsLow + 1e-4f);  // the upper walls start where the ground floor ends
    EXPECT_GT(roofLow, wallsLow);
    EXPECT_NEAR(roofTop, 0.5f, 1e-4f);  // the ridge is the top of the box
    EXPECT_GT(roofLow, 0.f);            // the roof sits on the walls, in the top half
}
