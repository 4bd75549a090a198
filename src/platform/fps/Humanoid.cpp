/*
 * Animates a jointed human figure from key poses written in code. A pose is a set of channel
 * values, mostly joint angles in degrees; sampling a clip gives such a set, clips are mixed
 * channel by channel, and the result becomes joint frames and then one matrix per body part. Rifle
 * and phone poses correct the arms afterwards, so the hands meet the object. Hit zones take a
 * cheaper path, through tables sampled once per clip. The geometry is worked out for a height of
 * 1.8 m and scaled only at the end. The shared tables are built on first use and never change.
 */
#include "platform/fps/Humanoid.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

namespace vx::fps::humanoid {

namespace {

constexpr float kPi = 3.14159265f;

// A joint's parent index and its rest position. The position is measured from the character's
// origin, not from the parent, so offsets between joints are found by subtraction. A parent must
// stand earlier in the table than its children, because jointFrames builds the frames in one
// forward pass.
struct JointDef {
    int parent;
    glm::vec3 rest;
};

// A person 1.8 m tall, arms hanging, facing +Z.
constexpr JointDef kJoints[kBoneCount] = {
    {-1, {0.f, 0.f, 0.f}},        // Root
    {0, {0.f, 0.98f, 0.f}},       // Pelvis
    {1, {0.f, 1.08f, 0.f}},       // Spine
    {2, {0.f, 1.28f, 0.f}},       // Chest
    {3, {0.f, 1.5f, 0.f}},        // Neck
    {4, {0.f, 1.6f, 0.f}},        // Head
    {3, {-0.2f, 1.45f, 0.f}},     // UpperArmL
    {6, {-0.22f, 1.17f, 0.f}},    // ForearmL
    {7, {-0.23f, 0.92f, 0.f}},    // HandL
    {3, {0.2f, 1.45f, 0.f}},      // UpperArmR
    {9, {0.22f, 1.17f, 0.f}},     // ForearmR
    {10, {0.23f, 0.92f, 0.f}},    // HandR
    {1, {-0.095f, 0.94f, 0.f}},   // ThighL
    {12, {-0.095f, 0.51f, 0.f}},  // ShinL
    {13, {-0.095f, 0.08f, 0.f}},  // FootL
    {1, {0.095f, 0.94f, 0.f}},    // ThighR
    {15, {0.095f, 0.51f, 0.f}},   // ShinR
    {16, {0.095f, 0.08f, 0.f}},   // FootR
    {3, {0.f, 1.28f, 0.f}},       // Weapon (placed by the hold)
    {11, {0.23f, 0.86f, 0.02f}},  // Item
    {0, {0.f, 0.f, -0.1f}},       // Seat
};

// ---- clips as key poses --------------------------------------------------------------

struct Value {
    // Angles are in degrees and hip offsets in metres. ItemShown and SeatShown are switches, read
    // against a threshold of 0.5 so that they survive blending.
    Channel channel;
    float value;
};
// One pose within a clip. A channel missing from the list counts as 0, not as the value of the key
// before. If a channel is listed twice, the later entry wins, which gait() and the ShootWalk clip
// rely on.
struct Key {
    float at;  // fraction of the clip
    std::vector<Value> values;
};

// Keys must be in rising order of their fraction, since sampling walks them from the front.
struct ClipDef {
    ClipInfo info;
    std::vector<Key> keys;
};

// A relaxed stance every clip starts from: arms a little out, knees soft.
std::vector<Value> stance(std::initializer_list<Value> more) {
    // The base values give way to the caller's, so stance({{ElbowL, 100.f}}) has the left elbow at
    // 100 degrees instead of 10 and keeps the rest. A channel that the base lacks is appended.
    std::vector<Value> v{{ShoulderLOut, 7.f}, {ShoulderROut, 7.f}, {ElbowL, 10.f}, {ElbowR, 10.f},
                         {KneeL, 4.f},        {KneeR, 4.f},        {HipLFwd, 2.f}, {HipRFwd, 2.f},
                         {AnkleL, -2.f},      {AnkleR, -2.f}};
    for (const Value& m : more) {
        bool replaced = false;
        for (Value& e : v)
            if (e.channel == m.channel) e.value = m.value, replaced = true;
        if (!replaced) v.push_back(m);
    }
    return v;
}

// Arms holding a rifle across the body at low ready.
std::vector<Value> lowReady(std::initializer_list<Value> more) {
    // These angles show as they are when no rifle is carried. With one, evaluate() moves the arms
    // again so that the hands meet the weapon.
    std::vector<Value> v = stance({{ShoulderRFwd, 25.f},
                                   {ShoulderROut, 14.f},
                                   {ElbowR, 70.f},
                                   {ShoulderLFwd, 50.f},
                                   {ShoulderLOut, -22.f},
                                   {ElbowL, 55.f},
                                   {ShoulderLTwist, -20.f}});
    // A second merge, over the finished low-ready pose, so a caller can override both the rifle
    // arms and the stance below them.
    for (const Value& m : more) {
        bool replaced = false;
        for (Value& e : v)
            if (e.channel == m.channel) e.value = m.value, replaced = true;
        if (!replaced) v.push_back(m);
    }
    return v;
}

// Arms with the rifle at the shoulder, aiming.
std::vector<Value> aiming(std::initializer_list<Value> more) {
    // Head and chest are part of this pose too, turned slightly towards the weapon. A caller that
    // needs just the arms has to filter the list, as ShootWalk does.
    std::vector<Value> v = stance({{ShoulderRFwd, 62.f},
                                   {ShoulderROut, 38.f},
                                   {ElbowR, 85.f},
                                   {ShoulderLFwd, 82.f},
                                   {ShoulderLOut, -18.f},
                                   {ElbowL, 22.f},
                                   {HeadNod, 8.f},
                                   {HeadTurn, 6.f},
                                   {ChestTwist, 8.f}});
    for (const Value& m : more) {
        bool replaced = false;
        for (Value& e : v)
            if (e.channel == m.channel) e.value = m.value, replaced = true;
        if (!replaced) v.push_back(m);
    }
    return v;
}

// One stride of a gait: `swing` degrees of thigh swing, `arms` of arm swing,
// `lean` forward, `knee` bend of the leg that swings through, `bob` metres.
std::vector<Key> gait(float swing, float arms, float lean, float knee, float bob, bool rifle,
                      bool fear = false) {
    std::vector<Key> keys;
    // Four keys, at 0, 0.25, 0.5 and 0.75 of the stride. No key is needed at 1, because a looping
    // clip blends from its last key back to its first.
    for (int k = 0; k < 4; ++k) {
        const float s = k == 0 ? 1.f : k == 2 ? -1.f : 0.f;     // left leg forward at 0, back at 0.5
        const float pass = k == 1 ? 1.f : k == 3 ? -1.f : 0.f;  // legs passing: one lifted
        std::vector<Value> v;
        // `arms` has an effect only in the plain gait. The rifle and fear poses fix the arms, and
        // the clips that use them pass 0.
        if (rifle)
            v = lowReady({});
        else if (fear)
            v = stance({{ShoulderLFwd, 70.f},
                        {ShoulderRFwd, 70.f},
                        {ShoulderLOut, 25.f},
                        {ShoulderROut, 25.f},
                        {ElbowL, 100.f},
                        {ElbowR, 100.f}});
        else
            v = stance({{ShoulderLFwd, -arms * s},
                        {ShoulderRFwd, arms * s},
                        {ElbowL, 18.f + arms * 0.3f * (1 - s)},
                        {ElbowR, 18.f + arms * 0.3f * (1 + s)}});
        // Appended after the stance's own hip value of 2 degrees, and it wins because it comes
        // later. For the walk, with a swing of 24, the left thigh is at 24 and the right at -24 on
        // the first key, and the other way round on the third.
        v.push_back({HipLFwd, swing * s});
        v.push_back({HipRFwd, -swing * s});
        v.push_back({KneeL, 6.f + (pass > 0 ? knee : 0.f) + (s < 0 ? knee * 0.3f : 0.f)});
        v.push_back({KneeR, 6.f + (pass < 0 ? knee : 0.f) + (s > 0 ? knee * 0.3f : 0.f)});
        // A positive ankle angle lifts the toes: the leg in front has them 12 degrees up, the one
        // behind 10 degrees down.
        v.push_back({AnkleL, s > 0 ? 12.f : s < 0 ? -10.f : 0.f});
        v.push_back({AnkleR, s < 0 ? 12.f : s > 0 ? -10.f : 0.f});
        // The body is highest as the legs pass and lowest with them spread. A bob of 0.03 gives
        // 0.015 m up and 0.015 m down, so `bob` is the full height difference.
        v.push_back({HipsY, pass != 0.f ? bob * 0.5f : -bob * 0.5f});
        v.push_back({HipsPitch, lean});
        v.push_back({HipsYaw, 4.f * s});
        // Turns against the hips. With the hips at 4 degrees, a twist of -6 leaves the chest at
        // about -2, so the shoulders swing opposite to the pelvis.
        v.push_back({ChestTwist, -6.f * s});
        // Gives back half of the body's lean, so the face stays nearer the direction of travel: a
        // lean of 12 degrees puts the head at -6.
        v.push_back({HeadNod, -lean * 0.5f});
        keys.push_back({k * 0.25f, v});
    }
    return keys;
}

// The clips, indexed by the value of Clip. The table is built on the first call and never changed,
// so references into it stay valid while the program runs.
const std::vector<ClipDef>& library() {
    static const std::vector<ClipDef> lib = [] {
        // Sized for every Clip value up front. A clip without a def() below would keep an empty
        // key list, which samples as zero in all channels.
        std::vector<ClipDef> c(static_cast<std::size_t>(Clip::kClipCount));
        // The info values are, in order: name, length in seconds, looping, rifle hold, pistol
        // drawn, the ground speed the clip was made for, and the clip to show when standing still.
        // A ground speed of 0 turns off all speed matching in locomotion(), and such clips name
        // themselves as the standing one, as a filler.
        auto def = [&](Clip id, ClipInfo info, std::vector<Key> keys) {
            c[static_cast<std::size_t>(id)] = {info, std::move(keys)};
        };
        using H = Hold;
        // The last key is at 0.7 of 3.2 s, or 2.24 s. The remaining 0.96 s ease back to the first
        // key, so the loop closes without a repeated pose.
        def(Clip::Idle, {"idle", 3.2f, true, H::Slung, false, 0.f, Clip::Idle},
            {{0.f, stance({{ChestBend, 1.f}})},
             {0.35f, stance({{ChestBend, -1.5f}, {HipsX, 0.012f}, {HeadTurn, 10.f}, {ShoulderROut, 9.f}})},
             {0.7f, stance({{ChestBend, 1.5f}, {HipsX, -0.01f}, {HeadTurn, -6.f}, {HeadNod, 4.f}})}});
        def(Clip::IdleRifle, {"idle_rifle", 3.f, true, H::LowReady, false, 0.f, Clip::IdleRifle},
            {{0.f, lowReady({{ChestBend, 1.f}, {HeadTurn, -12.f}})},
             {0.5f, lowReady({{ChestBend, -1.f}, {HeadTurn, 14.f}, {HipsX, 0.01f}})}});
        def(Clip::IdleFemale, {"idle_female", 3.6f, true, H::Slung, false, 0.f, Clip::IdleFemale},
            {{0.f, stance({{ShoulderROut, 32.f},
                           {ElbowR, 95.f},
                           {ShoulderRTwist, 40.f},
                           {HipsX, 0.03f},
                           {HipsRoll, 4.f},
                           {KneeL, 14.f},
                           {HeadTurn, 8.f}})},
             {0.5f, stance({{ShoulderROut, 30.f},
                            {ElbowR, 92.f},
                            {ShoulderRTwist, 40.f},
                            {HipsX, 0.035f},
                            {HipsRoll, 5.f},
                            {KneeL, 16.f},
                            {HeadTurn, -10.f},
                            {HeadNod, 6.f}})}});
        // Made for a ground speed of 1.3. Slower movement mixes in the idle clip, and the step
        // rate follows the actual speed.
        def(Clip::Walk, {"walk", 1.1f, true, H::Slung, false, 1.3f, Clip::Idle},
            gait(24.f, 22.f, 3.f, 32.f, 0.03f, false));
        // Differs from the plain walk in its standing clip as well, so a slowing character keeps
        // the rifle at low ready instead of slinging it.
        def(Clip::WalkRifle, {"walk_rifle", 1.1f, true, H::LowReady, false, 1.3f, Clip::IdleRifle},
            gait(22.f, 0.f, 6.f, 30.f, 0.03f, true));
        def(Clip::Run, {"run", 0.7f, true, H::Slung, false, 3.6f, Clip::Idle},
            gait(42.f, 45.f, 12.f, 80.f, 0.06f, false));
        // The arm channels are those of low ready, but the hold is Across. With a rifle carried,
        // the hold decides, because the hands are placed on the weapon afterwards.
        def(Clip::RunRifle, {"run_rifle", 0.72f, true, H::Across, false, 3.4f, Clip::IdleRifle},
            gait(38.f, 0.f, 14.f, 75.f, 0.06f, true));
        def(Clip::RunFear, {"run_fear", 0.62f, true, H::Slung, false, 3.8f, Clip::Idle},
            gait(44.f, 0.f, 18.f, 85.f, 0.07f, false, true));
        def(Clip::RunFast, {"run_fast", 0.55f, true, H::Slung, false, 5.5f, Clip::Idle},
            gait(52.f, 60.f, 18.f, 100.f, 0.07f, false));
        // Both keys repeat nearly the whole pose. They have to, since a channel left out of one
        // key would fall to the stance value or to 0 and move the limb during the loop.
        def(Clip::Crouch, {"crouch", 2.4f, true, H::Slung, false, 0.f, Clip::Crouch},
            {{0.f, stance({{HipsY, -0.52f},
                           {HipsZ, -0.08f},
                           {HipsPitch, 28.f},
                           {HipLFwd, 105.f},
                           {HipRFwd, 100.f},
                           {KneeL, 135.f},
                           {KneeR, 130.f},
                           {AnkleL, 30.f},
                           {AnkleR, 28.f},
                           {SpineBend, 25.f},
                           {ChestBend, 15.f},
                           {HeadNod, 30.f},
                           {ShoulderLFwd, 150.f},
                           {ShoulderRFwd, 150.f},
                           {ShoulderLOut, 25.f},
                           {ShoulderROut, 25.f},
                           {ElbowL, 120.f},
                           {ElbowR, 120.f}})},
             {0.5f, stance({{HipsY, -0.5f},
                            {HipsZ, -0.08f},
                            {HipsPitch, 26.f},
                            {HipLFwd, 104.f},
                            {HipRFwd, 100.f},
                            {KneeL, 133.f},
                            {KneeR, 130.f},
                            {AnkleL, 30.f},
                            {AnkleR, 28.f},
                            {SpineBend, 24.f},
                            {ChestBend, 17.f},
                            {HeadNod, 28.f},
                            {HeadTurn, 15.f},
                            {ShoulderLFwd, 150.f},
                            {ShoulderRFwd, 148.f},
                            {ShoulderLOut, 25.f},
                            {ShoulderROut, 27.f},
                            {ElbowL, 120.f},
                            {ElbowR, 118.f}})}});
        def(Clip::CrouchRifle, {"crouch_rifle", 2.f, true, H::Shoulder, false, 0.f, Clip::CrouchRifle},
            {{0.f, aiming({{HipsY, -0.42f},
                           {HipLFwd, 85.f},
                           {KneeL, 95.f},
                           {AnkleL, 5.f},
                           {HipRFwd, -5.f},
                           {KneeR, 115.f},
                           {AnkleR, -60.f},
                           {SpineBend, 6.f}})},
             {0.5f, aiming({{HipsY, -0.42f},
                            {HipLFwd, 85.f},
                            {KneeL, 95.f},
                            {AnkleL, 5.f},
                            {HipRFwd, -5.f},
                            {KneeR, 115.f},
                            {AnkleR, -60.f},
                            {SpineBend, 7.f},
                            {HeadTurn, 10.f},
                            {ChestTwist, 14.f}})}});
        // The first two keys are equal, which keeps the shooter down for 0.35 of 3 s, or 1.05 s.
        // He rises until 1.5 s, stays up until 2.4 s and sinks again over the last 0.6 s as the
        // loop wraps.
        def(Clip::CoverShoot, {"cover_shoot", 3.f, true, H::Shoulder, false, 0.f, Clip::CoverShoot},
            {{0.f, aiming({{HipsY, -0.5f},
                           {HipLFwd, 95.f},
                           {HipRFwd, 95.f},
                           {KneeL, 120.f},
                           {KneeR, 120.f},
                           {AnkleL, 25.f},
                           {AnkleR, 25.f},
                           {SpineBend, 20.f},
                           {HeadNod, 15.f}})},
             {0.35f, aiming({{HipsY, -0.5f},
                             {HipLFwd, 95.f},
                             {HipRFwd, 95.f},
                             {KneeL, 120.f},
                             {KneeR, 120.f},
                             {AnkleL, 25.f},
                             {AnkleR, 25.f},
                             {SpineBend, 20.f},
                             {HeadNod, 15.f}})},
             {0.5f, aiming({{HipsY, -0.18f},
                            {HipLFwd, 40.f},
                            {HipRFwd, 40.f},
                            {KneeL, 50.f},
                            {KneeR, 50.f},
                            {AnkleL, 8.f},
                            {AnkleR, 8.f},
                            {SpineBend, 4.f}})},
             {0.8f, aiming({{HipsY, -0.18f},
                            {HipLFwd, 40.f},
                            {HipRFwd, 40.f},
                            {KneeL, 50.f},
                            {KneeR, 50.f},
                            {AnkleL, 8.f},
                            {AnkleR, 8.f},
                            {SpineBend, 4.f},
                            {ChestBend, -5.f}})}});
        // The chest kicks back at 0.08 s and is steady again by 0.3 s. The last key equals the
        // first, so the wrap back to the start is a still hold.
        def(Clip::ShootRifle, {"shoot_rifle", 1.f, true, H::Shoulder, false, 0.f, Clip::ShootRifle},
            {{0.f, aiming({{HipLFwd, 12.f}, {HipRFwd, -8.f}, {KneeL, 10.f}})},
             {0.08f,
              aiming({{HipLFwd, 12.f}, {HipRFwd, -8.f}, {KneeL, 10.f}, {ChestBend, -6.f}, {HeadNod, 2.f}})},
             {0.3f, aiming({{HipLFwd, 12.f}, {HipRFwd, -8.f}, {KneeL, 10.f}})}});
        // Legs come from a gentle gait and arms from the aiming pose. The gait is asked for
        // without a rifle because its arm values are overridden here anyway.
        def(Clip::ShootWalk, {"shoot_walk", 1.2f, true, H::Shoulder, false, 1.1f, Clip::ShootRifle}, [] {
            std::vector<Key> keys = gait(18.f, 0.f, 5.f, 25.f, 0.02f, false);
            for (Key& k : keys) {
                const std::vector<Value> arms = aiming({});
                for (const Value& a : arms)
                    if (a.channel >= ShoulderLFwd && a.channel <= WristR) k.values.push_back(a);
            }
            return keys;
        }());
        // The one clip with the pistol flag set, which makes evaluate() draw a carried pistol in
        // the right hand. The recoil lifts the right arm from 88 to 100 degrees at 0.1 s and is
        // over by 0.35 s.
        def(Clip::ShootPistol, {"shoot_pistol", 1.f, true, H::Slung, true, 0.f, Clip::ShootPistol},
            {{0.f, stance({{ShoulderRFwd, 88.f},
                           {ShoulderROut, -4.f},
                           {ElbowR, 4.f},
                           {ShoulderLFwd, 80.f},
                           {ShoulderLOut, -24.f},
                           {ElbowL, 20.f},
                           {HipLFwd, 10.f},
                           {HipRFwd, -6.f}})},
             {0.1f, stance({{ShoulderRFwd, 100.f},
                            {ShoulderROut, -4.f},
                            {ElbowR, 12.f},
                            {ShoulderLFwd, 88.f},
                            {ShoulderLOut, -24.f},
                            {ElbowL, 26.f},
                            {HipLFwd, 10.f},
                            {HipRFwd, -6.f}})},
             {0.35f, stance({{ShoulderRFwd, 88.f},
                             {ShoulderROut, -4.f},
                             {ElbowR, 4.f},
                             {ShoulderLFwd, 80.f},
                             {ShoulderLOut, -24.f},
                             {ElbowL, 20.f},
                             {HipLFwd, 10.f},
                             {HipRFwd, -6.f}})}});
        def(Clip::Talk, {"talk", 2.4f, true, H::Slung, false, 0.f, Clip::Talk},
            {{0.f, stance({{ShoulderRFwd, 30.f},
                           {ElbowR, 70.f},
                           {ShoulderLFwd, 15.f},
                           {ElbowL, 40.f},
                           {HeadNod, -4.f}})},
             {0.25f, stance({{ShoulderRFwd, 45.f},
                             {ShoulderROut, 18.f},
                             {ElbowR, 55.f},
                             {ShoulderLFwd, 22.f},
                             {ElbowL, 60.f},
                             {HeadTurn, 12.f},
                             {HeadNod, 4.f}})},
             {0.5f, stance({{ShoulderRFwd, 22.f},
                            {ElbowR, 85.f},
                            {ShoulderLFwd, 38.f},
                            {ShoulderLOut, 20.f},
                            {ElbowL, 50.f},
                            {HeadTurn, -8.f}})},
             {0.75f, stance({{ShoulderRFwd, 40.f},
                             {ElbowR, 60.f},
                             {ShoulderLFwd, 12.f},
                             {ElbowL, 30.f},
                             {HeadNod, 6.f},
                             {ChestTwist, 6.f}})}});
        // Sitting on a seat 0.45 m high, talking with the hands.
        auto seated = [](std::initializer_list<Value> more) {
            // Lowering the hips by 0.47 m brings the thigh joints from 0.94 to 0.47 m, just above
            // the seat. Thighs and knees at 88 degrees then put the shins almost upright.
            // SeatShown makes the seat itself visible.
            std::vector<Value> v = stance({{HipsY, -0.47f},
                                           {HipsZ, -0.1f},
                                           {HipLFwd, 88.f},
                                           {HipRFwd, 88.f},
                                           {KneeL, 88.f},
                                           {KneeR, 88.f},
                                           {SpineBend, 4.f},
                                           {SeatShown, 1.f}});
            for (const Value& m : more) {
                bool replaced = false;
                for (Value& e : v)
                    if (e.channel == m.channel) e.value = m.value, replaced = true;
                if (!replaced) v.push_back(m);
            }
            return v;
        };
        def(Clip::SitTalk, {"sit_talk", 2.8f, true, H::Slung, false, 0.f, Clip::SitTalk},
            {{0.f, seated({{ShoulderRFwd, 35.f}, {ElbowR, 70.f}, {ShoulderLFwd, 20.f}, {ElbowL, 60.f}})},
             {0.3f, seated({{ShoulderRFwd, 50.f}, {ShoulderROut, 20.f}, {ElbowR, 60.f}, {HeadTurn, 14.f}})},
             {0.65f, seated({{ShoulderRFwd, 28.f},
                             {ElbowR, 80.f},
                             {ShoulderLFwd, 40.f},
                             {ElbowL, 45.f},
                             {HeadTurn, -10.f},
                             {HeadNod, 5.f}})}});
        // ItemShown is 1 in all three keys, so it stays 1 throughout the loop. The right arm's
        // angles are only a starting point: evaluate() brings that hand to the ear, wherever the
        // head has turned.
        def(Clip::Phone, {"phone", 4.f, true, H::Slung, false, 0.f, Clip::Phone},
            {{0.f, stance({{ShoulderRFwd, 30.f},
                           {ShoulderROut, 38.f},
                           {ElbowR, 145.f},
                           {ShoulderRTwist, 30.f},
                           {ItemShown, 1.f},
                           {HeadNod, 4.f},
                           {HeadTurn, 8.f}})},
             {0.4f, stance({{ShoulderRFwd, 30.f},
                            {ShoulderROut, 38.f},
                            {ElbowR, 145.f},
                            {ShoulderRTwist, 30.f},
                            {ItemShown, 1.f},
                            {HeadNod, 10.f},
                            {HeadTurn, -6.f},
                            {ShoulderLFwd, 25.f},
                            {ElbowL, 50.f}})},
             {0.75f, stance({{ShoulderRFwd, 30.f},
                             {ShoulderROut, 38.f},
                             {ElbowR, 145.f},
                             {ShoulderRTwist, 30.f},
                             {ItemShown, 1.f},
                             {HeadNod, 2.f},
                             {HipsX, 0.02f}})}});
        // The sides move against each other, the left shoulder from 45 to 47 degrees while the
        // right goes from 45 to 43, so the hands seem to take turns.
        def(Clip::Typing, {"typing", 1.6f, true, H::Slung, false, 0.f, Clip::Typing},
            {{0.f, seated({{ShoulderLFwd, 45.f},
                           {ShoulderRFwd, 45.f},
                           {ElbowL, 55.f},
                           {ElbowR, 55.f},
                           {ShoulderLOut, -8.f},
                           {ShoulderROut, -8.f},
                           {HeadNod, 18.f},
                           {SpineBend, 12.f}})},
             {0.5f, seated({{ShoulderLFwd, 47.f},
                            {ShoulderRFwd, 43.f},
                            {ElbowL, 58.f},
                            {ElbowR, 52.f},
                            {ShoulderLOut, -8.f},
                            {ShoulderROut, -8.f},
                            {HeadNod, 20.f},
                            {SpineBend, 12.f}})}});
        // Kneeling: the hips drop 0.5 m, which puts the thigh joints at 0.44 m. A thigh 0.43 m
        // long, tilted by 10 degrees, reaches down 0.42 m, so the knees end about 0.02 m above the
        // ground.
        def(Clip::Pray, {"pray", 4.f, true, H::Slung, false, 0.f, Clip::Pray},
            {{0.f, stance({{HipsY, -0.5f},
                           {HipsZ, -0.04f},
                           {HipLFwd, 10.f},
                           {HipRFwd, 10.f},
                           {KneeL, 100.f},
                           {KneeR, 100.f},
                           {AnkleL, -70.f},
                           {AnkleR, -70.f},
                           {ShoulderLFwd, 60.f},
                           {ShoulderRFwd, 60.f},
                           {ShoulderLOut, -18.f},
                           {ShoulderROut, -18.f},
                           {ElbowL, 90.f},
                           {ElbowR, 90.f},
                           {HeadNod, 25.f}})},
             {0.5f, stance({{HipsY, -0.5f},
                            {HipsZ, -0.04f},
                            {HipLFwd, 10.f},
                            {HipRFwd, 10.f},
                            {KneeL, 100.f},
                            {KneeR, 100.f},
                            {AnkleL, -70.f},
                            {AnkleR, -70.f},
                            {ShoulderLFwd, 62.f},
                            {ShoulderRFwd, 62.f},
                            {ShoulderLOut, -18.f},
                            {ShoulderROut, -18.f},
                            {ElbowL, 92.f},
                            {ElbowR, 92.f},
                            {HeadNod, 32.f},
                            {SpineBend, 8.f}})}});
        def(Clip::HandsUp, {"hands_up", 2.f, true, H::Slung, false, 0.f, Clip::HandsUp},
            {{0.f, stance({{ShoulderLFwd, 20.f},
                           {ShoulderRFwd, 20.f},
                           {ShoulderLOut, 95.f},
                           {ShoulderROut, 95.f},
                           {ElbowL, 100.f},
                           {ElbowR, 100.f},
                           {ShoulderLTwist, -70.f},
                           {ShoulderRTwist, 70.f},
                           {HeadNod, 6.f}})},
             {0.5f, stance({{ShoulderLFwd, 22.f},
                            {ShoulderRFwd, 18.f},
                            {ShoulderLOut, 98.f},
                            {ShoulderROut, 92.f},
                            {ElbowL, 95.f},
                            {ElbowR, 104.f},
                            {ShoulderLTwist, -70.f},
                            {ShoulderRTwist, 70.f},
                            {HeadNod, 10.f},
                            {HeadTurn, 8.f}})}});
        // The second key swaps the left and right leg values of the first, so half a loop is half
        // a turn of the pedals. With a ground speed of 0, the pace does not follow the movement.
        def(Clip::Bike, {"bike", 1.f, true, H::Slung, false, 0.f, Clip::Bike},
            {{0.f, stance({{HipsY, -0.2f},
                           {HipsPitch, 20.f},
                           {HipLFwd, 70.f},
                           {HipRFwd, 40.f},
                           {KneeL, 90.f},
                           {KneeR, 70.f},
                           {ShoulderLFwd, 60.f},
                           {ShoulderRFwd, 60.f},
                           {ElbowL, 20.f},
                           {ElbowR, 20.f}})},
             {0.5f, stance({{HipsY, -0.2f},
                            {HipsPitch, 20.f},
                            {HipLFwd, 40.f},
                            {HipRFwd, 70.f},
                            {KneeL, 70.f},
                            {KneeR, 90.f},
                            {ShoulderLFwd, 60.f},
                            {ShoulderRFwd, 60.f},
                            {ElbowL, 20.f},
                            {ElbowR, 20.f}})}});
        // Struck: the knees give, the body falls back and lies still.
        def(Clip::Death, {"death", 1.3f, false, H::Slung, false, 0.f, Clip::Death},
            {{0.f, stance({})},
             {0.12f, stance({{HipsPitch, -8.f},
                             {ChestBend, -18.f},
                             {HeadNod, -25.f},
                             {ShoulderLOut, 35.f},
                             {ShoulderROut, 40.f},
                             {ShoulderLFwd, 30.f},
                             {ShoulderRFwd, 20.f},
                             {KneeL, 20.f},
                             {KneeR, 15.f}})},
             {0.45f, stance({{HipsY, -0.4f},
                             {HipsZ, -0.25f},
                             {HipsPitch, -35.f},
                             {ChestBend, -10.f},
                             {HeadNod, -20.f},
                             {ShoulderLOut, 60.f},
                             {ShoulderROut, 55.f},
                             {HipLFwd, 40.f},
                             {HipRFwd, 25.f},
                             {KneeL, 80.f},
                             {KneeR, 60.f}})},
             {0.75f, stance({{HipsY, -0.78f},
                             {HipsZ, -0.55f},
                             {HipsPitch, -82.f},
                             {HipsRoll, 6.f},
                             {ChestBend, 4.f},
                             {HeadNod, 10.f},
                             {ShoulderLOut, 80.f},
                             {ShoulderROut, 70.f},
                             {ShoulderLFwd, 20.f},
                             {HipLFwd, 30.f},
                             {HipRFwd, 12.f},
                             {KneeL, 45.f},
                             {KneeR, 20.f}})},
             {0.88f, stance({{HipsY, -0.8f},
                             {HipsZ, -0.6f},
                             {HipsPitch, -90.f},
                             {HipsRoll, 5.f},
                             {ChestBend, -3.f},
                             {HeadNod, 4.f},
                             {HeadTurn, 25.f},
                             {ShoulderLOut, 85.f},
                             {ShoulderROut, 75.f},
                             {ShoulderLFwd, 15.f},
                             {HipLFwd, 22.f},
                             {HipRFwd, 6.f},
                             {KneeL, 30.f},
                             {KneeR, 12.f}})},
             {1.f, stance({{HipsY, -0.82f},
                           {HipsZ, -0.6f},
                           {HipsPitch, -90.f},
                           {HipsRoll, 5.f},
                           {ChestBend, 0.f},
                           {HeadNod, 0.f},
                           {HeadTurn, 30.f},
                           {ShoulderLOut, 85.f},
                           {ShoulderROut, 75.f},
                           {ShoulderLFwd, 12.f},
                           {HipLFwd, 20.f},
                           {HipRFwd, 5.f},
                           {KneeL, 25.f},
                           {KneeR, 10.f}})}});
        // Falls forwards, with a positive hip pitch where the other death has a negative one. The
        // hips end 0.84 m lower, at 0.14 m above the ground. As the clip does not loop, its last
        // key is held from 1.2 s on.
        def(Clip::DeathFront, {"death_front", 1.2f, false, H::Slung, false, 0.f, Clip::DeathFront},
            {{0.f, stance({})},
             {0.15f, stance({{HipsPitch, 10.f},
                             {ChestBend, 15.f},
                             {HeadNod, 20.f},
                             {ShoulderLOut, 30.f},
                             {ShoulderROut, 30.f},
                             {KneeL, 30.f},
                             {KneeR, 25.f},
                             {HipLFwd, 15.f}})},
             {0.45f, stance({{HipsY, -0.42f},
                             {HipsZ, 0.2f},
                             {HipsPitch, 35.f},
                             {ChestBend, 10.f},
                             {HeadNod, 10.f},
                             {ShoulderLFwd, 60.f},
                             {ShoulderRFwd, 55.f},
                             {ElbowL, 40.f},
                             {ElbowR, 40.f},
                             {HipLFwd, 55.f},
                             {HipRFwd, 45.f},
                             {KneeL, 100.f},
                             {KneeR, 90.f}})},
             {0.75f, stance({{HipsY, -0.8f},
                             {HipsZ, 0.55f},
                             {HipsPitch, 84.f},
                             {HipsRoll, -5.f},
                             {HeadNod, -20.f},
                             {HeadTurn, -30.f},
                             {ShoulderLFwd, 165.f},
                             {ShoulderRFwd, 30.f},
                             {ShoulderLOut, 20.f},
                             {ShoulderROut, 35.f},
                             {ElbowL, 15.f},
                             {ElbowR, 20.f},
                             {HipLFwd, -6.f},
                             {HipRFwd, -4.f},
                             {KneeL, 20.f},
                             {KneeR, 10.f}})},
             {1.f, stance({{HipsY, -0.84f},
                           {HipsZ, 0.6f},
                           {HipsPitch, 90.f},
                           {HipsRoll, -5.f},
                           {HeadNod, -25.f},
                           {HeadTurn, -40.f},
                           {ShoulderLFwd, 172.f},
                           {ShoulderRFwd, 15.f},
                           {ShoulderLOut, 25.f},
                           {ShoulderROut, 40.f},
                           {ElbowL, 10.f},
                           {ElbowR, 15.f},
                           {HipLFwd, -8.f},
                           {HipRFwd, -5.f},
                           {KneeL, 15.f},
                           {KneeR, 5.f},
                           {AnkleL, -40.f},
                           {AnkleR, -40.f}})}});
        return c;
    }();
    return lib;
}

// Channel values at a time: keys interpolated with an ease, wrapping for loops.
void sampleDef(const ClipDef& d, float seconds, std::array<float, kChannelCount>& out) {
    // Clears whatever the caller's array held, since keys list only some of the channels and the
    // rest must read 0.
    out.fill(0.f);
    if (d.keys.empty()) return;
    // Avoids dividing by zero for a clip without a length.
    const float len = d.info.length > 0.f ? d.info.length : 1.f;
    float f = seconds / len;
    // The floor also brings negative times into range: -0.8 s in a 3.2 s clip gives -0.25, which
    // becomes 0.75. One-shot clips stop at their ends instead.
    if (d.info.loop)
        f -= std::floor(f);
    else
        f = std::clamp(f, 0.f, 1.f);
    // Finds the last key at or before `f`. The clips all start with a key at 0, so `f` is never
    // ahead of the first one.
    std::size_t i = 0;
    while (i + 1 < d.keys.size() && d.keys[i + 1].at <= f) ++i;
    const Key& a = d.keys[i];
    const bool wrap = i + 1 >= d.keys.size();
    // Past the last key of a one-shot clip there is nothing to blend towards, so its final pose
    // stays. This is what keeps a dead body lying.
    if (wrap && !d.info.loop) {
        for (const Value& v : a.values) out[v.channel] = v.value;
        return;
    }
    const Key& b = wrap ? d.keys.front() : d.keys[i + 1];
    // When wrapping, the first key counts as lying one clip length later. In the idle clip, from
    // 0.7 round to 0, the span is 1 + 0 - 0.7 = 0.3, so f = 0.85 is halfway.
    const float span = (wrap ? 1.f + b.at : b.at) - a.at;
    float t = span > 0.f ? (f - a.at) / span : 0.f;
    // Eases in and out, so the motion has no speed at a key and does not jerk there: 0.25 becomes
    // about 0.16, 0.5 stays 0.5.
    t = t * t * (3.f - 2.f * t);
    // The second key needs its own zeroed array. A channel listed in just one of the two keys then
    // fades to or from 0 instead of jumping.
    std::array<float, kChannelCount> tmp{};
    for (const Value& v : a.values) out[v.channel] = v.value;
    for (const Value& v : b.values) tmp[v.channel] = v.value;
    for (int c = 0; c < kChannelCount; ++c) out[c] += (tmp[c] - out[c]) * t;
}

// A positive angle tips an upright part forwards, towards +Z, and swings a hanging one backwards.
// That is why the arm and thigh channels are negated where they are used.
glm::quat rx(float deg) {
    return glm::angleAxis(glm::radians(deg), glm::vec3(1.f, 0.f, 0.f));
}
// A positive angle turns the facing direction, +Z, towards +X.
glm::quat ry(float deg) {
    return glm::angleAxis(glm::radians(deg), glm::vec3(0.f, 1.f, 0.f));
}
// A positive angle moves a hanging limb out towards +X, the character's right.
glm::quat rz(float deg) {
    return glm::angleAxis(glm::radians(deg), glm::vec3(0.f, 0.f, 1.f));
}

// Where a rifle sits in the chest's frame (grip, then the muzzle's direction).
glm::mat4 holdMatrix(Hold h) {
    // The result includes the chest's rest position, so it is valid in character space for an
    // unmoved chest. evaluate() removes that position again before applying the animated chest.
    const glm::vec3 chest = kJoints[Chest].rest;
    auto place = [&](glm::vec3 grip, float yaw, float pitch, float roll) {
        // Grip relative to the chest joint; pitch up positive, yaw to the left positive.
        return glm::translate(glm::mat4(1.f), chest + grip) *
               glm::mat4_cast(ry(-yaw) * rx(-pitch) * rz(roll));
    };
    switch (h) {
        case Hold::LowReady:
            return place({0.13f, -0.12f, 0.22f}, 28.f, -32.f, 0.f);
        case Hold::Shoulder:
            return place({0.13f, 0.15f, 0.3f}, 2.f, 0.f, 0.f);
        case Hold::Across:
            return place({0.1f, -0.02f, 0.24f}, 45.f, 28.f, 20.f);
        // Slung leaves the switch for the return below, which also serves a value that matches no
        // case.
        case Hold::Slung:
            break;
    }
    // On the back, muzzle up over the right shoulder.
    return place({-0.05f, 0.0f, -0.16f}, 0.f, 65.f, -25.f);
}

// Turns the rotation and moves the position separately, because mixing the matrices number by
// number would squash the weapon halfway. It works for rotation plus translation only, as
// holdMatrix() returns; a scale in the input would be lost or spoil the rotation.
glm::mat4 lerpMatrix(const glm::mat4& a, const glm::mat4& b, float t) {
    if (t <= 0.f) return a;
    if (t >= 1.f) return b;
    const glm::quat qa = glm::quat_cast(glm::mat3(a)), qb = glm::quat_cast(glm::mat3(b));
    glm::mat4 m = glm::mat4_cast(glm::slerp(qa, qb, t));
    m[3] = glm::vec4(glm::mix(glm::vec3(a[3]), glm::vec3(b[3]), t), 1.f);
    return m;
}

// Two-bone reach: moves an arm so its wrist is at `target` (blended by
// `weight` with where the clip put it), the elbow bending towards `pole`. Joint
// frames are in the character's space; their rest orientation is identity.
void reach(std::array<glm::mat4, kBoneCount>& f, int upper, int fore, int hand, glm::vec3 target,
           glm::vec3 pole, float weight) {
    // At weight 0 the clip's own arm stays untouched, wrist angle included.
    if (weight <= 0.f) return;
    const glm::vec3 sRest = kJoints[upper].rest, eRest = kJoints[fore].rest, wRest = kJoints[hand].rest;
    // Taken from the rest pose, about 0.281 m for the upper arm and 0.250 m for the forearm, so a
    // change to the joint table carries over by itself.
    const float l1 = glm::length(eRest - sRest), l2 = glm::length(wRest - eRest);
    const glm::vec3 s = glm::vec3(f[upper][3]);
    glm::vec3 d = target - s;
    float dist = glm::length(d);
    // With the target on the shoulder itself there is no direction to reach in, and the division
    // below would fail.
    if (dist < 1e-4f) return;
    const glm::vec3 dir = d / dist;
    // Keeps the triangle of shoulder, elbow and wrist solvable, here between about 0.03 and 0.53
    // m. For a target further away the arm stretches almost straight towards it and the wrist
    // stops short.
    dist = std::clamp(dist, std::abs(l1 - l2) + 1e-3f, l1 + l2 - 1e-3f);
    // Law of cosines: `a` is how far along the shoulder-wrist line the elbow lies, `h` how far off
    // it. For a distance of 0.4 m, a is about 0.220 and h about 0.174.
    const float a = (l1 * l1 - l2 * l2 + dist * dist) / (2.f * dist);
    const float h = std::sqrt(std::max(0.f, l1 * l1 - a * a));
    // Keeps just the part of `pole` at right angles to the reach, since moving the elbow along the
    // line would change the bone lengths.
    glm::vec3 side = pole - dir * glm::dot(pole, dir);
    const float sl = glm::length(side);
    // A pole in line with the reach leaves no sideways part, so the elbow drops straight down
    // instead.
    side = sl > 1e-4f ? side / sl : glm::vec3(0.f, -1.f, 0.f);
    // Elbow and wrist are blended as points between the clip's pose and the solved one, so a
    // partial weight moves the hand in a straight line towards its hold.
    const glm::vec3 elbow = glm::mix(glm::vec3(f[fore][3]), s + dir * a + side * h, weight);
    const glm::vec3 wrist = glm::mix(glm::vec3(f[hand][3]), s + dir * dist, weight);
    // The shortest turn from a bone's rest direction to its present one. It can stand as the whole
    // orientation only because the rest frames are unrotated. Points that coincide give no
    // direction, so the bone then keeps its rest orientation.
    auto aim = [](glm::vec3 from, glm::vec3 to, glm::vec3 restDir) {
        const glm::vec3 v = to - from;
        const float n = glm::length(v);
        return n > 1e-5f ? glm::quat(glm::normalize(restDir), v / n) : glm::quat(1.f, 0.f, 0.f, 0.f);
    };
    const glm::quat qu = aim(s, elbow, eRest - sRest), qf = aim(elbow, wrist, wRest - eRest);
    f[upper] = glm::translate(glm::mat4(1.f), s) * glm::mat4_cast(qu);
    f[fore] = glm::translate(glm::mat4(1.f), elbow) * glm::mat4_cast(qf);
    // The hand takes over the forearm's rotation, so the wrist angle of the clip is dropped once
    // this function has acted.
    f[hand] = glm::translate(glm::mat4(1.f), wrist) * glm::mat4_cast(qf);
}

// Local rotations of every part from channel values.
void localRotations(const std::array<float, kChannelCount>& ch, std::array<glm::quat, kBoneCount>& q) {
    // Root, Weapon, Item and Seat have no angle channels and keep this identity.
    q.fill(glm::quat(1.f, 0.f, 0.f, 0.f));
    // The rightmost factor acts first: the pelvis rolls, then pitches, then yaws. Changing the
    // order would alter poses that combine large angles, such as the deaths.
    q[Pelvis] = ry(ch[HipsYaw]) * rx(ch[HipsPitch]) * rz(-ch[HipsRoll]);
    q[Spine] = ry(ch[SpineTwist]) * rx(ch[SpineBend]);
    q[Chest] = ry(ch[ChestTwist]) * rx(ch[ChestBend]);
    q[Neck] = rx(ch[NeckBend]);
    q[Head] = ry(ch[HeadTurn]) * rx(ch[HeadNod]);
    // Arms hang down: forward swings are negative about X, the left arm goes out
    // along -X (negative about Z), the right one along +X.
    q[UpperArmL] = rx(-ch[ShoulderLFwd]) * rz(-ch[ShoulderLOut]) * ry(ch[ShoulderLTwist]);
    // Bends the forearm forwards: at 90 degrees a hanging one points along +Z.
    q[ForearmL] = rx(-ch[ElbowL]);
    q[HandL] = rx(-ch[WristL]);
    q[UpperArmR] = rx(-ch[ShoulderRFwd]) * rz(ch[ShoulderROut]) * ry(ch[ShoulderRTwist]);
    q[ForearmR] = rx(-ch[ElbowR]);
    q[HandR] = rx(-ch[WristR]);
    q[ThighL] = rx(-ch[HipLFwd]) * rz(-ch[HipLOut]);
    // Opposite in sign to the elbow, because a knee folds the shin backwards.
    q[ShinL] = rx(ch[KneeL]);
    q[FootL] = rx(-ch[AnkleL]);
    q[ThighR] = rx(-ch[HipRFwd]) * rz(ch[HipROut]);
    q[ShinR] = rx(ch[KneeR]);
    q[FootR] = rx(-ch[AnkleR]);
}

// Joint frames (character space, 1.8 m) from local rotations and the hip offset.
void jointFrames(const std::array<float, kChannelCount>& ch, std::array<glm::mat4, kBoneCount>& frame) {
    // Frames are chained from parent to child in table order, so turning the chest carries neck,
    // head and arms with it.
    std::array<glm::quat, kBoneCount> q;
    localRotations(ch, q);
    frame[Root] = glm::mat4(1.f);
    for (int b = 1; b < kBoneCount; ++b) {
        const int p = kJoints[b].parent;
        // Rest positions are absolute, so the difference is the bone from the parent: neck at 1.5
        // and head at 1.6 give 0.1 m upwards.
        glm::vec3 offset = kJoints[b].rest - kJoints[p].rest;
        // Shifting the pelvis moves the whole body but not the seat, which hangs on the root and
        // therefore stays put under a sitting character.
        if (b == Pelvis) offset += glm::vec3(ch[HipsX], ch[HipsY], ch[HipsZ]);
        frame[b] = frame[p] * glm::translate(glm::mat4(1.f), offset) * glm::mat4_cast(q[b]);
    }
}

// ---- zone tables -------------------------------------------------------------------

constexpr int kZoneSamples = 32;

struct ZoneTable {
    std::array<Zones, kZoneSamples + 1> at;  // the last repeats the first for loops
    // The greatest distance that one of the three zone points gets from its place at the clip's
    // start, for a figure of 1.8 m.
    float travel = 0.f;
};

// Reduces a pose to three points: a head centre and the two ends of a body line. Standing at rest
// they are at heights of 1.7, 0 and 1.48 m. Head and upper body points are carried by their
// joint's frame, so they follow a bend or a fall.
Zones zonesOf(const std::array<glm::mat4, kBoneCount>& f) {
    Zones z;
    z.head = glm::vec3(f[Head] * glm::vec4(0.f, 0.1f, 0.02f, 1.f));
    // From the soles (under the ankles) to the shoulders.
    z.bodyLow = (glm::vec3(f[FootL][3]) + glm::vec3(f[FootR][3])) * 0.5f - glm::vec3(0.f, 0.08f, 0.f);
    z.bodyHigh = glm::vec3(f[Chest] * glm::vec4(0.f, 0.2f, 0.f, 1.f));
    return z;
}

// Samples every clip in advance, so asking for zones later costs a lookup and a few blends instead
// of a full pose. The first call pays for the whole set, and for the clip library if that does not
// exist yet. Arms play no part in the zones, so the weapon and phone corrections are not needed.
const std::array<ZoneTable, static_cast<std::size_t>(Clip::kClipCount)>& zoneTables() {
    static const auto tables = [] {
        std::array<ZoneTable, static_cast<std::size_t>(Clip::kClipCount)> t{};
        std::array<float, kChannelCount> ch;
        std::array<glm::mat4, kBoneCount> f;
        for (std::size_t c = 0; c < t.size(); ++c) {
            const ClipDef& d = library()[c];
            // Runs one past the sample count. At the full length a looping clip wraps to its first
            // pose and a one-shot clip gives its last, so an interval always has both ends.
            for (int i = 0; i <= kZoneSamples; ++i) {
                sampleDef(d, d.info.length * static_cast<float>(i) / kZoneSamples, ch);
                jointFrames(ch, f);
                t[c].at[static_cast<std::size_t>(i)] = zonesOf(f);
            }
            float travel = 0.f;
            const Zones& z0 = t[c].at[0];
            // Measured between the 33 samples and the first of them, not between neighbours, so it
            // describes reach from the start and not speed.
            for (const Zones& z : t[c].at)
                travel = std::max({travel, glm::length(z.head - z0.head), glm::length(z.bodyLow - z0.bodyLow),
                                   glm::length(z.bodyHigh - z0.bodyHigh)});
            t[c].travel = travel;
        }
        return t;
    }();
    return tables;
}

Zones lerpZones(const Zones& a, const Zones& b, float t) {
    return {glm::mix(a.head, b.head, t), glm::mix(a.bodyLow, b.bodyLow, t),
            glm::mix(a.bodyHigh, b.bodyHigh, t)};
}

// Expects a real clip, as it indexes both tables without a range check. Times are wrapped or
// clamped by the same rule as in sampleDef(), which keeps the zones in step with the drawn pose.
Zones zonesAt(Clip c, float seconds) {
    const ClipDef& d = library()[static_cast<std::size_t>(c)];
    const ZoneTable& table = zoneTables()[static_cast<std::size_t>(c)];
    const float len = d.info.length > 0.f ? d.info.length : 1.f;
    float f = seconds / len;
    f = d.info.loop ? f - std::floor(f) : std::clamp(f, 0.f, 1.f);
    const float x = f * kZoneSamples;
    // A finished one-shot clip gives x = 32. Limiting the index to 31 makes the fraction 1, which
    // yields the last sample without reading past the end.
    const int i = std::min(static_cast<int>(x), kZoneSamples - 1);
    return lerpZones(table.at[static_cast<std::size_t>(i)], table.at[static_cast<std::size_t>(i + 1)], x - i);
}

// How locomotion plays at a ground speed: its weight against standing, and its pace.
void locomotion(Clip c, float seconds, float groundSpeed, Clip& standing, float& moving,
                float& pacedSeconds) {
    const ClipInfo& info = clipInfo(c);
    standing = info.standing;
    moving = 1.f;
    pacedSeconds = seconds;
    // A clip without its own ground speed, or a negative speed from the caller, plays as written:
    // full weight and unchanged time.
    if (info.groundSpeed <= 0.f || groundSpeed < 0.f) return;
    // Fully moving from a quarter of the clip's speed. For the walk, made for 1.3, that is 0.325,
    // and a speed of 0.13 gives a weight of 0.4 against standing.
    moving = std::clamp(groundSpeed / (0.25f * info.groundSpeed), 0.f, 1.f);
    // Matches the steps to the ground covered: 2.6 plays the 1.3 walk twice as fast. The limits
    // keep a creeping character from freezing in mid-step and a very fast one from blurring.
    pacedSeconds = seconds * std::clamp(groundSpeed / info.groundSpeed, 0.6f, 2.5f);
}

}  // namespace

// Positions are for the 1.8 m figure, unscaled. An index outside the skeleton gives the origin.
glm::vec3 restJoint(int bone) {
    return bone >= 0 && bone < kBoneCount ? kJoints[bone].rest : glm::vec3(0.f);
}

// Both the root and an invalid index give -1, so a walk up the chain ends in either case.
int parentOf(int bone) {
    return bone > 0 && bone < kBoneCount ? kJoints[bone].parent : -1;
}

// A value outside the table falls back to its first entry, so the reference is valid for any
// input.
const ClipInfo& clipInfo(Clip c) {
    const auto i = static_cast<std::size_t>(c);
    return library()[i < library().size() ? i : 0].info;
}

// Names must match exactly. An unknown name gives Idle, which looks the same as asking for "idle";
// isClipName() tells the two apart.
Clip clipByName(std::string_view name) {
    const auto& lib = library();
    for (std::size_t i = 0; i < lib.size(); ++i)
        if (lib[i].info.name == name) return static_cast<Clip>(i);
    return Clip::Idle;
}

bool isClipName(std::string_view name) {
    for (const ClipDef& d : library())
        if (d.info.name == name) return true;
    return false;
}

// Samples the clip as written, without speed matching or fading. An out-of-range clip uses the
// first entry, as in clipInfo().
void sampleClip(Clip c, float seconds, std::array<float, kChannelCount>& out) {
    const auto i = static_cast<std::size_t>(c);
    sampleDef(library()[i < library().size() ? i : 0], seconds, out);
}

// Mixes up to four clips in two stages. Each of the current and the previous clip is first blended
// with its standing clip by ground speed, then the two results are cross-faded by `weight`.
void sampleInput(const PoseInput& in, std::array<float, kChannelCount>& out) {
    auto one = [&](Clip c, float seconds, std::array<float, kChannelCount>& o) {
        Clip standing;
        float moving, paced;
        locomotion(c, seconds, in.groundSpeed, standing, moving, paced);
        sampleClip(c, paced, o);
        if (moving < 1.f) {
            std::array<float, kChannelCount> still;
            // The standing clip runs on the unscaled time, since its pace has nothing to do with
            // the ground speed.
            sampleClip(standing, seconds, still);
            for (int k = 0; k < kChannelCount; ++k) o[k] = still[k] + (o[k] - still[k]) * moving;
        }
    };
    one(in.clip, in.seconds, out);
    // From a weight of 1 the previous clip is not sampled at all, so `from` and `fromSeconds` do
    // not matter then.
    if (in.weight < 1.f) {
        std::array<float, kChannelCount> from;
        one(in.from, in.fromSeconds, from);
        const float w = std::clamp(in.weight, 0.f, 1.f);
        // Works on channel values, before any matrices exist, so limbs turn about their joints
        // during a fade and keep their length.
        for (int k = 0; k < kChannelCount; ++k) out[k] = from[k] + (out[k] - from[k]) * w;
    }
}

// The order matters: body pose first, then the rifle on the chest, then the hands on the rifle,
// then the phone, and the part matrices last, so that they include the corrected arms.
void evaluate(const PoseInput& in, PartMatrices& out) {
    std::array<float, kChannelCount> ch;
    sampleInput(in, ch);
    std::array<glm::mat4, kBoneCount> frame;
    jointFrames(ch, frame);
    const ClipInfo& now = clipInfo(in.clip);
    const ClipInfo& before = clipInfo(in.from);
    const float w = in.weight < 1.f ? std::clamp(in.weight, 0.f, 1.f) : 1.f;
    // Cancels the chest position already contained in holdMatrix(), leaving the weapon relative to
    // the chest joint.
    const glm::mat4 toChestRest = glm::translate(glm::mat4(1.f), -kJoints[Chest].rest);
    // A rifle held as the clips hold it (blended with the clip faded from); the
    // hands take hold of it wherever that puts it.
    glm::mat4 rifle(1.f);
    if (in.carry == Carry::Rifle) {
        rifle = frame[Chest] * toChestRest * lerpMatrix(holdMatrix(before.hold), holdMatrix(now.hold), w);
        // How firmly the hands are on the weapon. A slung rifle needs none: fading from Idle to
        // IdleRifle with w at 0.25 gives 0.25, while a fade between two held poses stays at 1
        // throughout.
        const float hands =
            (now.hold != Hold::Slung ? w : 0.f) + (before.hold != Hold::Slung ? 1.f - w : 0.f);
        const glm::mat3 chest(frame[Chest]);
        // Chooses the elbow's direction: out to the side when aiming, down and back otherwise.
        const bool aimed = now.hold == Hold::Shoulder;
        // Targets are given in the rifle's own frame, whose origin is the grip and whose +Z is the
        // barrel. The right wrist goes just behind the grip and the left one 0.3 m forward of it,
        // so both follow a hold that is still blending.
        reach(frame, UpperArmR, ForearmR, HandR, glm::vec3(rifle * glm::vec4(0.f, 0.025f, -0.05f, 1.f)),
              chest * (aimed ? glm::vec3(1.f, -0.5f, -0.3f) : glm::vec3(0.6f, -0.5f, -1.f)), hands);
        reach(frame, UpperArmL, ForearmL, HandL, glm::vec3(rifle * glm::vec4(-0.025f, -0.02f, 0.3f, 1.f)),
              chest * glm::vec3(-0.5f, -1.f, 0.f), hands);
    }
    // The phone goes to the ear.
    if (ch[ItemShown] > 0.5f) {
        const glm::vec3 ear = glm::vec3(frame[Head] * glm::vec4(0.1f, 0.06f, 0.03f, 1.f));
        // Comes after the rifle's reach and at full weight, so the phone wins the right hand. The
        // wrist is placed 0.09 m below the ear, which leaves room for the hand.
        reach(frame, UpperArmR, ForearmR, HandR,
              ear + glm::mat3(frame[Head]) * glm::vec3(0.03f, -0.09f, 0.03f),
              glm::mat3(frame[Chest]) * glm::vec3(1.f, -0.6f, 0.2f), 1.f);
    }
    // The item's frame was built before the arm was moved, so it is set again from the hand's
    // final place.
    frame[Item] = frame[HandR] * glm::translate(glm::mat4(1.f), kJoints[Item].rest - kJoints[HandR].rest);
    // A height of 0 or less means the standard figure. A height of 1.62 m gives a scale of 0.9.
    const float s = in.height > 0.f ? in.height / 1.8f : 1.f;
    const glm::mat4 scale = glm::scale(glm::mat4(1.f), glm::vec3(s));
    // A part's geometry is expected where it lies in the rest pose. The translation brings its
    // joint to the origin, the frame then poses it; for an unmoved joint the two cancel and only
    // the scale is left.
    for (int b = 0; b < kBoneCount; ++b)
        out[b] = scale * frame[b] * glm::translate(glm::mat4(1.f), -kJoints[b].rest);
    out[Root] = scale;
    // The weapon: the rifle as held, a pistol in the right hand while it is drawn.
    if (in.carry == Carry::Rifle) {
        // No rest position is taken off here: the weapon's geometry is taken to start at the grip,
        // unlike the body parts.
        out[Weapon] = scale * rifle;
    } else if (in.carry == Carry::Pistol && (now.pistol || (w < 1.f && before.pistol))) {
        // The quarter turn points the barrel along the hand, downwards on a hanging arm, so
        // raising the arm to 88 degrees aims it nearly level.
        out[Weapon] = scale * frame[HandR] * glm::translate(glm::mat4(1.f), {0.f, -0.08f, 0.03f}) *
                      glm::mat4_cast(rx(90.f));
    } else {
        // A zero scale shrinks the part to a point, so it vanishes while the array keeps an entry
        // for it.
        out[Weapon] = glm::scale(glm::mat4(1.f), glm::vec3(0.f));
    }
    // The switch fades like an angle: going from Idle to Phone, the item stays hidden until the
    // fade reaches a half.
    if (ch[ItemShown] < 0.5f) out[Item] = glm::scale(glm::mat4(1.f), glm::vec3(0.f));
    if (ch[SeatShown] < 0.5f) out[Seat] = glm::scale(glm::mat4(1.f), glm::vec3(0.f));
}

// Follows the blending of sampleInput(), but mixes finished points instead of angles. During a
// fade the zones are therefore a close stand for the drawn body and not an exact copy.
Zones zones(const PoseInput& in) {
    auto one = [&](Clip c, float seconds) {
        Clip standing;
        float moving, paced;
        locomotion(c, seconds, in.groundSpeed, standing, moving, paced);
        Zones z = zonesAt(c, paced);
        // Weighted by `moving`, so 0 is the standing zones and 1 the clip's own.
        if (moving < 1.f) z = lerpZones(zonesAt(standing, seconds), z, moving);
        return z;
    };
    Zones z = one(in.clip, in.seconds);
    if (in.weight < 1.f) z = lerpZones(one(in.from, in.fromSeconds), z, std::clamp(in.weight, 0.f, 1.f));
    // The same scale as in evaluate(), needed to keep the zones on the drawn figure.
    const float s = in.height > 0.f ? in.height / 1.8f : 1.f;
    z.head *= s;
    z.bodyLow *= s;
    z.bodyHigh *= s;
    return z;
}

// Not scaled by a character's height: for one of 1.62 m the caller has to multiply by 0.9. A clip
// outside the table gives the first entry's value.
float zoneTravel(Clip c) {
    const auto i = static_cast<std::size_t>(c);
    return zoneTables()[i < zoneTables().size() ? i : 0].travel;
}

}  // namespace vx::fps::humanoid
