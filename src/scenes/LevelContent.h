#pragma once
// Per-level content of a gameplay mode, read from content/levels/modeN.json and
// checked when the scene is assembled. A missing or malformed value is an error
// naming the file, the level and the field; the level keeps what could be read
// (defaults elsewhere), so the scene still assembles.
//
// File layout:
//   { "levels": [ { "level": 1, "killTarget": 2, "heliTarget": 0, "reward": 500,
//                   "clock": 120, "description": "...",
//                   "spawn": {"position": [x,y,z], "yaw": 0},
//                   "view": {"position": [x,y,z], "yaw": 0, "pitch": 10},       (optional)
//                   "characters": [ {"role": "enemy"|"civilian", "position": [..],
//                                    "yaw": 0, "hitPoints": 100, "walkTo": [..],
//                                    "runTo": [..], "fleeOnDeath": false,
//                                    "attackDamage": 0, "animation": ["IsTalking"]} ],
//                   "helicopters": [ {"position": [..], "hitPoints": 200,
//                                     "noDamage": false, "path": [[..], ..]} ],
//                   "failZones": [ {"position": [..], "size": [..]} ],
//                   "waves": {"timeBetweenwaves": 5, "spawnPoints": [[..],[..],[..]],
//                             "list": [ {"name": "..", "count": 3, "rate": 1,
//                                        "hitPoints": 100} ]} } ] }        (optional)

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
    bool fleeOnDeath = false;
    float attackDamage = 0.f;
    std::vector<std::string> animation;
};

struct HelicopterContent {
    glm::vec3 position{0.f};
    float hitPoints = 200.f;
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
    std::vector<WaveContent> list;
};

struct LevelContent {
    int level = 0;
    int killTarget = 0;
    int heliTarget = 0;
    int reward = 0;
    float clock = 120.f;
    std::string description;
    glm::vec3 spawnPosition{0.f};
    float spawnYaw = 0.f;
    glm::vec3 viewPosition{0.f, 20.f, -30.f};
    float viewYaw = 0.f, viewPitch = 15.f;
    std::vector<CharacterContent> characters;
    std::vector<HelicopterContent> helicopters;
    std::vector<FailZoneContent> failZones;
    std::optional<WavesContent> waves;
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
