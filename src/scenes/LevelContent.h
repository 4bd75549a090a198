#pragma once
// Per-level content of a gameplay mode, read from content/levels/modeN.json and
// checked when the scene is assembled. A missing or malformed value, or a key
// the format does not know, is an error naming the file, the level and the
// field or key; the level keeps what could be read (defaults elsewhere), so
// the scene still assembles.
//
// File layout:
//   { "levels": [ { "level": 1, "place": "farm",                 a place of content/places/modeN.json
//                   "killTarget": 2, "heliTarget": 0, "reward": 500,
//                   "clock": 120, "description": "...",
//                   "spawn": {"position": [x,y,z], "yaw": 0},    (optional: the place's sniper)
//                   "view": {"position": [x,y,z], "yaw": 0, "pitch": 10},   (optional: the place's)
//                   "characters": [ {"role": "enemy"|"civilian", "position": [..],
//                                    "yaw": 0, "hitPoints": 100, "walkTo": [..],
//                                    "runTo": [..], "route": [[..], ..], "routeSpeed": 1.2,
//                                    "fleeOnDeath": false, "attackDamage": 0,
//                                    "attackInterval": 3, "onNavMesh": true, "outfit": 0,
//                                    "animation": ["IsTalking"]} ],
//                   "helicopters": [ {"position": [..], "hitPoints": 200, "speed": 8,
//                                     "noDamage": false, "path": [[..], ..]} ],
//                   "failZones": [ {"position": [..], "size": [..]} ],
//                   "waves": {"timeBetweenwaves": 5, "spawnPoints": [[..],[..],[..]],
//                             "advanceTo": [..], "attackDamage": 4,
//                             "list": [ {"name": "..", "count": 3, "rate": 1,
//                                        "hitPoints": 100} ]} } ] }        (optional)
// A character with a `route` walks it in a loop (its navigation agent is off);
// one with `onNavMesh` false stands where it is put (a balcony, a roof) and
// does not run.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

namespace vx::scenes {

struct CharacterContent {
    bool enemy = true;
    glm::vec3 position{0.f};
    float yaw = 0.f;
    float hitPoints = 100.f;
    std::optional<glm::vec3> walkTo;  // walks there after start; none: stands
    std::optional<glm::vec3> runTo;   // where it runs when the level's people flee
    std::vector<glm::vec3> route;     // walked in a loop; empty: none
    float routeSpeed = 1.2f;
    bool fleeOnDeath = false;
    float attackDamage = 0.f;
    float attackInterval = 3.f;
    bool onNavMesh = true;
    int outfit = 0;
    std::vector<std::string> animation;
};

struct HelicopterContent {
    glm::vec3 position{0.f};
    float hitPoints = 200.f;
    float speed = 8.f;
    bool noDamage = false;
    std::vector<glm::vec3> path;  // looped flight path; empty: hovers
};

struct FailZoneContent {
    glm::vec3 position{0.f};
    glm::vec3 size{4.f};
};

struct WaveContent {
    std::string name;
    int count = 0;
    float rate = 1.f;
    float hitPoints = 100.f;
};

struct WavesContent {
    float timeBetweenwaves = 5.f;
    std::vector<glm::vec3> spawnPoints;
    std::optional<glm::vec3> advanceTo;  // where the copies run; none: in front of the sniper
    float attackDamage = 8.f;
    std::vector<WaveContent> list;
};

// The level's own rules ("rules"; see mission/LevelRules.h for what they do):
//   "rules": { "finalShot": { "AttackBody": {"action": "haltOne", "group": 3, "member": 4},
//                             "AttackHead": {...}, "NewAttackHead": {...}, "heli": {...} },
//              "fleeOnArrival": false, "returnFireOnHit": true, "stopPathOnHit": true,
//              "agentSpeed": 5,
//              "heliArrival": {"effect": "damage" | "damageAndBigBlast" | "perMember",
//                              "group": 12, "searchDescendants": false} }
// A group is a level's people (its characters, then its helicopters), named by
// level - 1; the check refuses a member the group does not have.
struct LevelRulesContent {
    struct Action {
        std::string hit;     // the hit tag
        std::string action;  // a LevelActionKind name ("haltOne")
        int group = 0;
        int member = 0;
    };
    bool present = false;
    std::vector<Action> finalShot;
    bool fleeOnArrival = true;
    bool returnFireOnHit = false;
    bool stopPathOnHit = false;
    float agentSpeed = 1.f;
    std::string heliArrival = "none";
    int heliGroup = 0;
    bool heliSearchDescendants = false;
};

struct LevelContent {
    int level = 0;
    std::string place;
    int killTarget = 0;
    int heliTarget = 0;
    int reward = 0;
    float clock = 120.f;
    std::string description;
    std::optional<glm::vec3> spawnPosition;  // none: the place's sniper position
    float spawnYaw = 0.f;
    std::optional<glm::vec3> viewPosition;  // none: the place's objective view
    float viewYaw = 0.f, viewPitch = 15.f;
    std::vector<CharacterContent> characters;
    std::vector<HelicopterContent> helicopters;
    std::vector<FailZoneContent> failZones;
    std::optional<WavesContent> waves;
    LevelRulesContent rules;
};

struct ModeContent {
    std::vector<LevelContent> levels;  // index = level - 1, always kLevels entries
};

inline constexpr int kContentLevels = 30;

// Parses `text`; `fileLabel` names the file in the messages. Returns the
// content (30 levels; a level that is missing or broken keeps defaults) and
// appends one message per problem to `errors`.
ModeContent parseModeContent(std::string_view text, std::string_view fileLabel,
                             std::vector<std::string>& errors);
// Reads (through vx::content(): a folder or an archive) and parses a content
// file (e.g. "levels/mode1.json").
ModeContent loadModeContent(std::string_view relativePath, std::vector<std::string>& errors);

}  // namespace vx::scenes
