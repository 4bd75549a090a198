/*
 * Turns animation flags into animator states, and a character's name into a look.
 * addCharacterStates gives an animator one of two state lists, which characterStates builds from
 * the rule table. dressCharacter seeds a Dice with the hashed name and draws body, clothes and kit
 * from the colour tables. The draws form one sequence, so adding, removing or moving one changes
 * what later draws give, and so the looks of existing characters.
 */
#include "scenes/CharacterLooks.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/engine/Animator.h"
#include "platform/fps/CharacterRig.h"
#include "platform/fps/Humanoid.h"

namespace vx::scenes {

namespace {

using glm::vec4;

// The controller: animator parameter, then the clip of a soldier and of a civilian.
struct Rule {
    // Copied unchanged into the state's `when`, so spelling, case and spaces all count, as in
    // "PistolShoting" or "praying new1".
    const char* parameter;
    const char* soldier;
    const char* civilian;
};
// Order is priority: the dead fall whatever else holds; running (the flee the
// mission sets on every pedestrian) beats anything a character was doing.
constexpr Rule kRules[] = {
    {"Dead", "death", "death"},
    {"RunningFast", "run_rifle", "run_fast"},
    {"Fear Run", "run_rifle", "run_fear"},
    {"Rifle Run", "run_rifle", "run"},
    {"Run", "run_rifle", "run"},
    {"walking_shooting", "shoot_walk", "walk"},
    {"RifleWalk", "walk_rifle", "walk"},
    {"Walk", "walk_rifle", "walk"},
    {"Takecovershoot", "cover_shoot", "crouch"},
    {"shoot", "shoot_rifle", "talk"},
    {"ShootOnce", "shoot_rifle", "talk"},
    {"RifleBurst", "shoot_rifle", "talk"},
    {"PistolShoting", "shoot_pistol", "shoot_pistol"},
    {"RifleCrouchPose", "crouch_rifle", "crouch"},
    {"HandCrouch", "crouch", "crouch"},
    {"Hands Up", "hands_up", "hands_up"},
    {"praying", "pray", "pray"},
    {"praying new1", "pray", "pray"},
    {"Phone Talking", "phone", "phone"},
    {"Typing", "typing", "typing"},
    {"SittingTalking", "sit_talk", "sit_talk"},
    {"Talking", "talk", "talk"},
    {"Bike", "bike", "bike"},
    {"Female Idle", "idle_female", "idle_female"},
};

// FNV-1a in wrapping 32-bit arithmetic. Unlike std::hash, it gives the same number with every
// standard library, which repeatable looks depend on. The unsigned char keeps bytes above 127 from
// being sign-extended where char is signed.
std::uint32_t hashName(const std::string& s) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    return h;
}

// Draws from a seed: the same name gives the same person.
struct Dice {
    std::uint32_t state;
    float next() {
        // A linear congruential step that wraps at 32 bits. Its lowest bits repeat in short
        // cycles, so the result is taken from bits 8 to 23, giving 0 to 1 with both ends possible.
        state = state * 1664525u + 1013904223u;
        return static_cast<float>((state >> 8) & 0xffffu) / 65535.f;
    }
    // next() can return exactly 1, which would give n, one past the last index; the min brings it
    // back. With n = 6, a draw of 0.5 gives 3 and a draw of 1 gives 5.
    int pick(int n) { return std::min(n - 1, static_cast<int>(next() * static_cast<float>(n))); }
    float range(float a, float b) { return a + (b - a) * next(); }
};

// Scales the colour but sets alpha to 1, so shading never makes cloth transparent. A factor above
// 1 brightens, and nothing clamps the result.
vec4 shade(vec4 c, float k) {
    return vec4(glm::vec3(c) * k, 1.f);
}

// dressCharacter repeats the table sizes as plain numbers: 6 skins, 6 hair colours, 12 tops, 7
// legs, 4 uniforms. Change a table and its pick() together, or the index can pass the end or new
// rows are never drawn.
constexpr vec4 kSkins[] = {{0.96f, 0.8f, 0.68f, 1.f}, {0.88f, 0.68f, 0.54f, 1.f}, {0.76f, 0.55f, 0.4f, 1.f},
                           {0.6f, 0.42f, 0.3f, 1.f},  {0.44f, 0.3f, 0.21f, 1.f},  {0.32f, 0.22f, 0.16f, 1.f}};
constexpr vec4 kHair[] = {{0.08f, 0.06f, 0.05f, 1.f}, {0.22f, 0.14f, 0.08f, 1.f}, {0.42f, 0.28f, 0.15f, 1.f},
                          {0.72f, 0.58f, 0.35f, 1.f}, {0.55f, 0.22f, 0.1f, 1.f},  {0.62f, 0.62f, 0.62f, 1.f}};
// Clothes of every kind, from loud to drab: a khaki or green shirt is not a uniform.
constexpr vec4 kTops[] = {{0.85f, 0.2f, 0.18f, 1.f},  {0.2f, 0.35f, 0.7f, 1.f},  {0.92f, 0.9f, 0.85f, 1.f},
                          {0.95f, 0.75f, 0.2f, 1.f},  {0.3f, 0.55f, 0.35f, 1.f}, {0.45f, 0.3f, 0.5f, 1.f},
                          {0.15f, 0.15f, 0.17f, 1.f}, {0.55f, 0.5f, 0.38f, 1.f}, {0.35f, 0.6f, 0.75f, 1.f},
                          {0.8f, 0.45f, 0.55f, 1.f},  {0.42f, 0.44f, 0.3f, 1.f}, {0.62f, 0.35f, 0.2f, 1.f}};
constexpr vec4 kLegs[] = {{0.16f, 0.2f, 0.32f, 1.f}, {0.1f, 0.1f, 0.11f, 1.f},   {0.5f, 0.45f, 0.35f, 1.f},
                          {0.3f, 0.3f, 0.32f, 1.f},  {0.25f, 0.32f, 0.45f, 1.f}, {0.55f, 0.52f, 0.48f, 1.f},
                          {0.35f, 0.24f, 0.16f, 1.f}};
// Uniforms: olive, desert tan, grey-green, woodland dark.
constexpr vec4 kUniforms[] = {{0.33f, 0.36f, 0.22f, 1.f},
                              {0.6f, 0.52f, 0.36f, 1.f},
                              {0.4f, 0.43f, 0.38f, 1.f},
                              {0.24f, 0.27f, 0.19f, 1.f}};

bool hasFlag(const std::vector<std::string>& flags, std::string_view f) {
    return std::find(flags.begin(), flags.end(), f) != flags.end();
}

std::vector<AnimatorState> characterStates(bool soldier) {
    using namespace fps::humanoid;
    std::vector<AnimatorState> states;
    auto state = [](std::string_view clip) {
        const ClipInfo& info = clipInfo(clipByName(clip));
        AnimatorState s;
        s.name = std::string(clip);
        s.length = info.length;
        s.loop = info.loop;
        return s;
    };
    // The default first (the layer's first state), then one state a rule: a
    // clip that answers several parameters is listed once for each.
    states.push_back(state(soldier ? "idle_rifle" : "idle"));
    // The states keep the order of kRules, which is what carries the priority over into the
    // animator.
    for (const Rule& r : kRules) {
        const std::string_view clip = soldier ? r.soldier : r.civilian;
        AnimatorState s = state(clip);
        s.when = r.parameter;
        // A fall blends in faster than other changes, and leads on to the lying state: a shot
        // soldier goes from "death" to "dead".
        s.fade = clip == "death" ? 0.12f : 0.3f;
        if (clip == "death") s.next = "dead";
        states.push_back(std::move(s));
    }
    // The fall on the face (the rig turns to it when the shot came from behind)
    // and the ends of both falls: lying still.
    AnimatorState front = state("death_front");
    // No `when` is set, unlike the rule states above, so no parameter of the table brings this
    // fall on.
    front.next = "dead_front";
    states.push_back(std::move(front));
    // These two are filled in by hand instead of from a clip's info; their names must equal the
    // `next` values set above.
    for (const char* lying : {"dead", "dead_front"}) {
        AnimatorState s;
        s.name = lying;
        s.length = 1.f;
        states.push_back(std::move(s));
    }
    return states;
}

}  // namespace

// Every character of a side has the same list: made once, shared.
void addCharacterStates(Animator& animator, bool soldier) {
    static const AnimatorStateList lists[2] = {characterStates(false), characterStates(true)};
    const AnimatorStateList& list = lists[soldier ? 1 : 0];
    // States already there stay in front, so they win over the added ones and the first of them
    // remains the default. A second call for the same animator would append the whole list again.
    if (animator.states.empty())
        animator.states = list;
    else
        animator.states.insert(animator.states.end(), list.begin(), list.end());
}

void dressCharacter(fps::CharacterRig& rig, const std::string& name, bool soldier,
                    const std::vector<std::string>& flags) {
    // The role changes the seed, so a soldier and a civilian of the same name do not share their
    // draws.
    Dice d{hashName(name) ^ (soldier ? 0x5bd1e995u : 0u)};
    for (int i = 0; i < 3; ++i) d.next();
    rig.soldier = soldier;
    rig.skin = kSkins[d.pick(6)];
    rig.hair = kHair[d.pick(6)];
    // A soldier's shoes are overwritten further down, but the draw still counts in the sequence
    // for both roles.
    rig.shoes = shade(vec4(0.12f, 0.1f, 0.09f, 1.f), d.range(0.6f, 1.4f));
    if (soldier) {
        const vec4 uniform = kUniforms[d.pick(4)];
        rig.height = d.range(1.72f, 1.9f);
        rig.girth = d.range(1.0f, 1.16f);
        rig.top = uniform;
        // Legs and accent are darker shades of the one uniform colour, so the parts match.
        rig.legs = shade(uniform, d.range(0.85f, 1.0f));
        rig.accent = shade(uniform, d.range(0.55f, 0.75f));
        rig.topStyle = 4;
        rig.legStyle = 0;
        rig.hairStyle = d.next() < 0.7f ? 0 : 2;
        const float h = d.next();
        // One draw split in three: 70% get 1, the next 15% get 3, the last 15% get 2. A draw of
        // 0.8 gives 3.
        rig.headgear = h < 0.7f ? 1 : h < 0.85f ? 3 : 2;
        rig.gear = d.next() < 0.55f ? 2 : 1;
        rig.carry = hasFlag(flags, "IspistolShoot") ? 2 : 1;
        rig.shoes = vec4(0.1f, 0.08f, 0.06f, 1.f);
        return;
    }
    const bool woman = d.next() < 0.5f;
    rig.height = woman ? d.range(1.55f, 1.75f) : d.range(1.65f, 1.92f);
    rig.girth = d.range(0.84f, 1.3f);
    rig.top = kTops[d.pick(12)];
    rig.legs = kLegs[d.pick(7)];
    rig.accent = kTops[d.pick(12)];
    const float t = d.next();
    // For a woman the shares are 30% style 3, 25% style 0, 25% style 1 and 20% style 2. A man
    // skips the first test, so style 0 takes 55%.
    rig.topStyle = woman && t < 0.3f ? 3 : t < 0.55f ? 0 : t < 0.8f ? 1 : 2;
    // The number of draws varies: none with top style 3, one for a man, one or two for a woman.
    // Later draws shift accordingly, still the same for the same name.
    rig.legStyle = rig.topStyle == 3 ? 0 : (woman && d.next() < 0.35f ? 2 : (d.next() < 0.2f ? 1 : 0));
    rig.hairStyle = woman ? (d.next() < 0.5f ? 1 : (d.next() < 0.5f ? 3 : 4))
                          : (d.next() < 0.6f ? 0 : (d.next() < 0.5f ? 2 : 4));
    const float h = d.next();
    // 72% get 0 and 12% get 2; the next 9% get 4 for a woman or 5 for a man, and the last 7% get
    // 5.
    rig.headgear = h < 0.72f ? 0 : h < 0.84f ? 2 : h < 0.93f ? (woman ? 4 : 5) : 5;
    rig.gear = d.next() < 0.3f ? 3 : 0;
    rig.carry = hasFlag(flags, "IspistolShoot") ? 2 : 0;
}

}  // namespace vx::scenes
