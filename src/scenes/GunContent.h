#pragma once
// The gun table, content/guns.json: every gun the player can hold, with the
// numbers the weapon uses in play, its price, its model look and its store
// icon. The gameplay scenes tune the rack's weapons from it and the store
// shows the same values, so a store bar is always the gun's real number.
//
// File layout (every key below is known; any other key is an error):
//   { "store": [ GUN x 6 ],   the store's guns 0..5 (rack slots 2..7)
//     "sidearm": GUN }        rack slot 1, not sold
//   GUN: { "id": "ridgeback",            object name of the held gun
//          "name": "RIDGEBACK", "description": "...",
//          "price": 0,                   cash (store guns only)
//          "damage": 100,                hit points per hit (head zone x3)
//          "range": 400,                 metres a shot reaches
//          "fireRate": 1.2,              seconds between shots
//          "magazine": 5, "reserve": 30, rounds in the magazine and carried
//          "zoomFOV": 25,                field of view through the scope, degrees
//          "force": 400,                 push on loose bodies
//          "look": { "variant": 2, "finish": "wood", "parts": ["stock", ...],
//                    "body": [r,g,b], "stock": [r,g,b], "metal": [r,g,b] },
//          "icon": "gun_0" }             the store's sprite of this model

#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

namespace vx::scenes {

struct GunLookContent {
    int variant = 2;     // the shell's gun model style
    std::string finish;  // "blued", "wood", "green", "tan", "black", "gold"
    std::vector<std::string> parts;
    glm::vec4 body{0.2f, 0.2f, 0.22f, 1.f}, stock{0.2f, 0.2f, 0.22f, 1.f}, metal{0.07f, 0.07f, 0.08f, 1.f};
};

struct GunContent {
    std::string id, name, description;
    int price = 0;
    int damage = 100;
    float range = 400.f;
    float fireRate = 1.f;
    int magazine = 5;
    int reserve = 25;
    float zoomFOV = 25.f;
    int force = 400;
    GunLookContent look;
    std::string icon;
};

struct GunTable {
    std::vector<GunContent> store;  // always kStoreGuns entries
    GunContent sidearm;
};

inline constexpr int kStoreGuns = 6;

// The parts a look may name (the shell's renderer builds them).
const std::vector<std::string_view>& gunPartNames();

// Parses `text`; `fileLabel` names the file in messages. Always returns six
// store guns (missing or broken ones keep defaults) and one message per problem.
GunTable parseGunTable(std::string_view text, std::string_view fileLabel, std::vector<std::string>& errors);
// Reads content/guns.json.
GunTable loadGunTable(std::vector<std::string>& errors);

}  // namespace vx::scenes
