#pragma once
// The shooter framework's people: one jointed skeleton (hips, spine, chest,
// neck, head, shoulders, elbows, hands, hips, knees, feet and a held prop), a
// library of animation clips written as key poses, and the evaluation of a pose
// (two clips blended) into part matrices. Everything here is plain data and
// pure functions, shared by the character component (hit zones, headless) and
// the shell (drawing). Positions are metres for a person 1.8 m tall standing on
// the origin facing +Z (+X right, Y up); scale for other heights.
//
// Cost: a whole pose is a few microseconds (for drawing); the hit zones read
// tables sampled once per clip, a few dozen flops. Nothing allocates after the
// library is first used. Any thread once built; built on first use (main thread).

#include <array>
#include <cstdint>
#include <string_view>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace vx::fps::humanoid {

// Parts, parents before children. 0 is the character's own frame.
enum Bone : std::uint8_t {
    Root,
    Pelvis,
    Spine,
    Chest,
    Neck,
    Head,
    UpperArmL,
    ForearmL,
    HandL,
    UpperArmR,
    ForearmR,
    HandR,
    ThighL,
    ShinL,
    FootL,
    ThighR,
    ShinR,
    FootR,
    Weapon,  // a rifle (held by the chest's pose, or slung) or a pistol in the right hand
    Item,    // a phone in the right hand
    Seat,    // a stool under a seated person
    kBoneCount
};

// Where each joint sits in the rest pose (standing, arms down), and its parent.
glm::vec3 restJoint(int bone);
int parentOf(int bone);

// The channels of a key pose: degrees, except the hip offsets (metres).
enum Channel : std::uint8_t {
    HipsX,      // pelvis offset sideways
    HipsY,      // pelvis offset up (crouching, sitting: negative)
    HipsZ,      // pelvis offset forward
    HipsPitch,  // whole body leans forward
    HipsYaw,    // turns left (negative) or right
    HipsRoll,   // tilts to its right
    SpineBend,  // forward
    SpineTwist,
    ChestBend,
    ChestTwist,
    NeckBend,
    HeadNod,       // forward
    HeadTurn,      // to its right
    ShoulderLFwd,  // the left arm swings forward
    ShoulderLOut,  // and away from the body
    ShoulderLTwist,
    ElbowL,  // bends
    WristL,
    ShoulderRFwd,
    ShoulderROut,
    ShoulderRTwist,
    ElbowR,
    WristR,
    HipLFwd,  // the left thigh swings forward
    HipLOut,
    KneeL,  // bends
    AnkleL,
    HipRFwd,
    HipROut,
    KneeR,
    AnkleR,
    ItemShown,  // 1: the phone is in the hand, 0: put away
    SeatShown,  // 1: a stool stands under the hips
    kChannelCount
};

// The weapon a character carries, and how a clip holds a rifle.
enum class Carry : std::uint8_t { None, Rifle, Pistol };
enum class Hold : std::uint8_t { Slung, LowReady, Shoulder, Across };

// Clips by name. Unknown names read as "idle".
enum class Clip : std::uint8_t {
    Idle,
    IdleRifle,
    IdleFemale,
    Walk,
    WalkRifle,
    Run,
    RunRifle,
    RunFear,
    RunFast,
    Crouch,       // hands over the head
    CrouchRifle,  // kneeling, rifle up
    CoverShoot,   // low behind cover, rising to fire
    ShootRifle,
    ShootWalk,
    ShootPistol,
    Talk,
    SitTalk,
    Phone,
    Typing,
    Pray,
    HandsUp,
    Bike,
    Death,       // struck from the front: falls on the back
    DeathFront,  // struck from behind: falls on the face
    kClipCount
};

struct ClipInfo {
    std::string_view name;
    float length;  // seconds at speed 1
    bool loop;
    Hold hold;          // where a rifle is while the clip plays
    bool pistol;        // a pistol is drawn in the right hand (rifles are slung)
    float groundSpeed;  // metres a second the feet cover (locomotion), 0 for standing clips
    Clip standing;      // what a locomotion clip becomes while standing still
};
const ClipInfo& clipInfo(Clip c);
// The clip of a state name ("walk", "run_rifle", ...); Idle when unknown.
Clip clipByName(std::string_view name);
bool isClipName(std::string_view name);

// A pose: a clip, its time, and optionally a second clip blended in.
struct PoseInput {
    Clip clip = Clip::Idle;
    float seconds = 0.f;  // time in the clip
    Clip from = Clip::Idle;
    float fromSeconds = 0.f;
    float weight = 1.f;  // of `clip` against `from` (1: `clip` alone)
    // How fast the character moves over the ground: locomotion clips give way
    // to standing when it stands still, and run at the pace of its steps.
    float groundSpeed = -1.f;  // negative: unknown (play the clip as it is)
    float height = 1.8f;       // metres: scales the whole skeleton
    Carry carry = Carry::None;
};

// Channel values of a clip at a time (loops wrap; others hold their last key).
void sampleClip(Clip c, float seconds, std::array<float, kChannelCount>& out);
void sampleInput(const PoseInput& in, std::array<float, kChannelCount>& out);

// Part matrices in the character's frame: each takes a vertex of the rest pose
// (character frame) to where the part has moved it. Entry Root is identity; a
// hidden part (the phone put away, a weapon not carried) is scaled to nothing.
// The weapon's rest frame: its grip at the origin, the muzzle along +Z.
using PartMatrices = std::array<glm::mat4, kBoneCount>;
void evaluate(const PoseInput& in, PartMatrices& out);

// Where the hit zones sit: the head's centre, and the body between two points
// (the soles and the shoulders), in the character's frame. Read from tables
// sampled when the library is built, so it is cheap enough for every frame.
struct Zones {
    glm::vec3 head{0.f, 1.7f, 0.f};
    glm::vec3 bodyLow{0.f, 0.95f, 0.f}, bodyHigh{0.f, 1.45f, 0.f};
};
Zones zones(const PoseInput& in);
// How far (metres) the zones of a clip wander over its length: a clip that
// hardly moves them needs no per-frame follow.
float zoneTravel(Clip c);

}  // namespace vx::fps::humanoid
