/*
 * Checks the mixer and its sources by reading mixed samples back. Clips of one constant value turn
 * gain, pan and timing into levels and positions that can be worked out by hand. A test makes a
 * source through the fixture, starts it and then moves time in one of two ways: mix() pulls a
 * block from the mixer into `out`, while frames() steps the engine, which advances the mixer by
 * 800 samples a frame. Settings changed on a playing source reach its voice at mixer.sync(), so
 * tests that mix by hand call it after such a change. The last test mixes on a second thread while
 * the main one starts and stops sounds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "platform/engine/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

using namespace vx;

namespace {

constexpr int kRate = AudioMixer::kSampleRate;

// A clip holding one value in every sample: mixed levels can be read off exactly.
AudioClipPtr level(double seconds, float left, float right = -2.f, int rate = kRate) {
    // The default right of -2 lies outside the sample range and means mono, so any level from -1
    // up can be asked for as a real right channel.
    const int channels = right < -1.f ? 1 : 2;
    // Rounded, not cut off, so a length such as 200.0 / kRate gives 200 frames even if the product
    // lands just below it.
    const auto frames = static_cast<std::size_t>(std::llround(seconds * rate));
    // Samples are interleaved: the buffer is filled with the left value and the odd places are
    // then overwritten. For level(0.05, 0.3f, 0.6f) that is 2400 frames, or 4800 samples going
    // 0.3, 0.6, 0.3, 0.6.
    std::vector<float> s(frames * channels, left);
    if (channels == 2)
        for (std::size_t i = 1; i < s.size(); i += 2) s[i] = right;
    return AudioClip::create("level", channels, rate, std::move(s));
}

struct AudioFixture : ::testing::Test {
    static constexpr double kDt = 1.0 / 60.0;  // 800 samples a frame
    Engine engine;
    AudioMixer& mixer = engine.service<AudioMixer>();
    std::vector<float> out;

    void SetUp() override { log::setEcho(false); }

    // Adds a new object with a source on each call. The clip may be null, for a source that plays
    // one-shots alone.
    AudioSource* source(AudioClipPtr clip, const char* name = "speaker") {
        auto* s = engine.createObject(name)->addComponent<AudioSource>();
        s->clip = std::move(clip);
        return s;
    }
    // Mixes by hand (as a device would) and keeps the block in `out`.
    void mix(int frames) {
        // Filled with 99 first, so a sample the mixer leaves unwritten shows up as a wrong level
        // and counts as sounding. Silence has to be written, not assumed.
        out.assign(2 * static_cast<std::size_t>(frames), 99.f);
        mixer.mix(out.data(), frames);
    }
    float left(int frame) const { return out[2 * static_cast<std::size_t>(frame)]; }
    float right(int frame) const { return out[2 * static_cast<std::size_t>(frame) + 1]; }
    // Output frames in the block where either channel is not silent.
    int soundingFrames() const {
        int n = 0;
        for (std::size_t i = 0; i < out.size(); i += 2) n += out[i] != 0.f || out[i + 1] != 0.f;
        return n;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.step(kDt);
    }
};

TEST_F(AudioFixture, PlayRestartsStopSilencesAndStartsAreCounted) {
    AudioSource* s = source(level(1.0, 0.5f));
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(s->playCount(), 0);

    s->play();
    EXPECT_TRUE(s->isPlaying());
    mix(4800);
    // 4800 samples at 48000 a second are 0.1 s.
    EXPECT_NEAR(s->time(), 0.1f, 1e-4f);
    EXPECT_FLOAT_EQ(left(0), 0.5f);

    s->play();  // restarts from the beginning
    EXPECT_EQ(s->playCount(), 2);
    EXPECT_FLOAT_EQ(s->time(), 0.f);

    s->stop();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_FLOAT_EQ(s->time(), 0.f);
    mix(256);
    EXPECT_EQ(soundingFrames(), 0);
    s->stop();  // stopping a stopped source does nothing

    s->clip = nullptr;
    s->play();  // nothing to play: not a start
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(s->playCount(), 2);
    EXPECT_EQ(mixer.activeVoices(), 0);
}

TEST_F(AudioFixture, PauseHoldsThePositionAndUnpauseGoesOn) {
    AudioSource* s = source(level(1.0, 0.5f));
    s->play();
    mix(2400);
    s->pause();
    EXPECT_FALSE(s->isPlaying());
    mix(2400);
    EXPECT_EQ(soundingFrames(), 0);
    // Of the 4800 samples mixed so far, the 2400 during the pause do not move the position. It
    // stays at 0.05 s and reaches 0.1 s after the next block.
    EXPECT_NEAR(s->time(), 0.05f, 1e-4f);
    s->unPause();
    EXPECT_TRUE(s->isPlaying());
    mix(2400);
    EXPECT_NEAR(s->time(), 0.1f, 1e-4f);
}

TEST_F(AudioFixture, OneShotPlaysAlongsideTheClipAndStopEndsBoth) {
    AudioSource* s = source(level(1.0, 0.25f));
    s->loop = true;
    s->play();
    s->playOneShot(level(0.01, 0.5f), 0.5f);  // 480 samples at 0.5 x 0.5
    EXPECT_EQ(s->playCount(), 2);
    mix(960);
    // The clip's 0.25 plus the one-shot's 0.5 x 0.5 = 0.25. Frame 479 is the last of the
    // one-shot's 480, so the sum holds up to there.
    EXPECT_FLOAT_EQ(left(0), 0.5f);
    EXPECT_FLOAT_EQ(left(479), 0.5f);
    EXPECT_FLOAT_EQ(left(480), 0.25f);  // the one-shot is over, the clip goes on
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 0.02f, 1e-4f);  // the one-shot did not restart the clip

    s->playOneShot(level(0.5, 0.5f));
    s->stop();
    EXPECT_FALSE(s->isPlaying());
    mix(256);
    EXPECT_EQ(soundingFrames(), 0);

    // A one-shot alone keeps the source playing until it ends.
    s->playOneShot(level(0.01, 0.5f));
    EXPECT_TRUE(s->isPlaying());
    mix(960);
    EXPECT_FALSE(s->isPlaying());

    log::clear();
    s->playOneShot(nullptr);
    // One play() and three one-shots with a clip make 4. The null one logs an error and is not
    // counted as a start.
    EXPECT_EQ(s->playCount(), 4);
    EXPECT_EQ(log::errorLines().size(), 1u);
}

TEST_F(AudioFixture, ClipEndsAfterItsLengthUnlessItLoops) {
    AudioSource* once = source(level(0.5, 0.5f), "once");
    AudioSource* looped = source(level(0.5, 0.5f), "looped");
    looped->loop = true;
    once->play();
    looped->play();
    frames(29);  // 23200 of 24000 samples mixed
    EXPECT_TRUE(once->isPlaying());
    // The thirtieth frame brings the total to 30 x 800 = 24000 samples, exactly the clip's length,
    // and the voice ends within that frame, not one later.
    frames(1);
    EXPECT_FALSE(once->isPlaying());
    EXPECT_FLOAT_EQ(once->time(), 0.f);
    frames(10);  // 32000 samples: 8000 into the second pass
    EXPECT_TRUE(looped->isPlaying());
    EXPECT_NEAR(looped->time(), 8000.0 / kRate, 1e-4);
    EXPECT_EQ(mixer.clockFrames(), 40 * 800);
    EXPECT_EQ(mixer.activeVoices(), 1);  // the finished voice has been given back
}

TEST_F(AudioFixture, ScheduledPlayStartsOnItsSampleAndNotBefore) {
    AudioSource* s = source(level(1.0, 0.5f));
    s->playScheduled(0.1);  // clock frame 4800
    // A source waiting for its start time already counts as playing, and as started.
    EXPECT_TRUE(s->isPlaying());
    EXPECT_EQ(s->playCount(), 1);
    mix(4000);
    EXPECT_EQ(soundingFrames(), 0);
    // This block covers clock frames 4000 to 5599, so the start at 4800 falls on index 800 and the
    // remaining 800 frames sound.
    mix(1600);
    EXPECT_EQ(left(799), 0.f);
    EXPECT_FLOAT_EQ(left(800), 0.5f);
    EXPECT_EQ(soundingFrames(), 800);

    // A time already past starts at once.
    s->playScheduled(0.0);
    mix(16);
    EXPECT_EQ(soundingFrames(), 16);
}

TEST_F(AudioFixture, PausedClockStandsStillAndScheduledSoundsWait) {
    AudioSource* s = source(level(1.0, 0.5f));
    frames(3);
    ASSERT_EQ(mixer.clockFrames(), 2400);
    mixer.setPaused(true);
    // The clock stands at 2400 frames, or 0.05 s, so the start is due at 0.1 s. The 30 engine
    // frames that follow would go far past it if the clock still ran.
    s->playScheduled(mixer.audioClock() + 0.05);  // frame 4800
    frames(30);
    EXPECT_EQ(mixer.clockFrames(), 2400);
    EXPECT_FLOAT_EQ(mixer.lastPeak(), 0.f);
    EXPECT_TRUE(s->isPlaying());
    mixer.setPaused(false);
    // Three frames mix clock frames 2400 to 4799, one short of the start, so the peak is still 0.
    // The fourth frame holds the first sounding sample.
    frames(3);
    EXPECT_EQ(mixer.clockFrames(), 4800);
    EXPECT_FLOAT_EQ(mixer.lastPeak(), 0.f);
    frames(1);
    EXPECT_FLOAT_EQ(mixer.lastPeak(), 0.5f);
}

// The null backend plays the frame without mixing it; its meters mix that
// frame when read, even after the voice has stopped or moved on since.
TEST_F(AudioFixture, HeadlessMetersReadTheLastFramesAudio) {
    AudioSource* s = source(level(1.0, 0.5f));
    s->play();
    frames(1);
    // Stopped before the meters are read, so they have to answer from the frame that was played,
    // not from the voices alive now.
    s->stop();
    EXPECT_FLOAT_EQ(mixer.lastPeak(), 0.5f);
    EXPECT_FLOAT_EQ(mixer.lastRms(), 0.5f);
    frames(1);
    EXPECT_FLOAT_EQ(mixer.lastPeak(), 0.f);
    // A clip that ends a quarter into the frame: a quarter of the frame sounds.
    AudioSource* shortOne = source(level(200.0 / kRate, 0.8f), "short");
    shortOne->play();
    frames(1);
    EXPECT_FALSE(shortOne->isPlaying());
    EXPECT_FLOAT_EQ(mixer.lastPeak(), 0.8f);
    // 200 of the 800 samples are at 0.8, so the mean square is 0.64 / 4 = 0.16 and the root 0.4.
    EXPECT_NEAR(mixer.lastRms(), 0.8f * std::sqrt(0.25f), 1e-5f);
    // Three frames of 800. Reading the meters mixes audio but must not move the clock.
    EXPECT_EQ(mixer.clockFrames(), 2400);
}

TEST_F(AudioFixture, VolumeMuteAndMasterScaleTheMix) {
    // The expected level is the clip's 0.8 x volume x master, with volume held to 1 at most and
    // mute giving 0. For example 0.8 x 0.25 x 1 = 0.2.
    struct Case {
        float volume, master;
        bool mute;
        float expected;
    };
    const Case cases[] = {
        {0.f, 1.f, false, 0.f},  {0.25f, 1.f, false, 0.2f}, {0.5f, 1.f, false, 0.4f},
        {1.f, 1.f, false, 0.8f}, {1.f, 0.5f, false, 0.4f},  {1.f, 1.f, true, 0.f},
        {2.f, 1.f, false, 0.8f},  // clamped to 1
    };
    AudioSource* s = source(level(1.0, 0.8f));
    s->loop = true;
    s->play();
    for (const Case& c : cases) {
        s->volume = c.volume;
        s->mute = c.mute;
        mixer.setMasterVolume(c.master);
        mixer.sync();  // settings reach a playing voice each frame
        // The seven blocks add up to 3360 samples, far less than the clip's 48000, so the position
        // does not wrap and a plain greater-than is enough.
        const float before = s->time();
        mix(480);
        EXPECT_FLOAT_EQ(left(100), c.expected) << c.volume << " " << c.master << " " << c.mute;
        EXPECT_FLOAT_EQ(right(100), c.expected);
        EXPECT_GT(s->time(), before);  // silent or not, it plays on
    }
}

TEST_F(AudioFixture, PitchAndSampleRateSetTheDuration) {
    // The duration is 0.1 s x 48000 / pitch, whatever the clip's own rate. At 22050 and pitch 2
    // the clip has 2205 samples and is read 2 x 22050 / 48000 = 0.91875 samples per output frame,
    // which again gives 2400.
    struct Case {
        float pitch;
        int clipRate;
        int frames;  // output frames the 0.1 s clip lasts
    };
    const Case cases[] = {
        {1.f, kRate, 4800}, {2.f, kRate, 2400}, {0.5f, kRate, 9600}, {1.f, 24000, 4800}, {2.f, 22050, 2400}};
    for (const Case& c : cases) {
        AudioSource* s = source(level(0.1, 0.5f, -2.f, c.clipRate));
        s->pitch = c.pitch;
        s->play();
        mix(12000);
        // One frame of tolerance, since the reading step is not always a whole number and the end
        // can fall between two output frames.
        EXPECT_NEAR(soundingFrames(), c.frames, 1) << c.pitch << " at " << c.clipRate;
        EXPECT_FALSE(s->isPlaying());
    }
}

TEST_F(AudioFixture, PanPlacesMonoAndStereoClips) {
    // Panning lowers the side turned away from, in proportion, and leaves the other as it was: a
    // mono 0.6 at -0.5 gives 0.6 on the left and 0.6 x 0.5 = 0.3 on the right. Stereo follows the
    // same rule on its own two levels, so the left sound is not moved into the right channel.
    struct Case {
        float pan;
        bool stereo;
        float l, r;
    };
    const Case cases[] = {
        {-1.f, false, 0.6f, 0.f},   {1.f, false, 0.f, 0.6f}, {0.f, false, 0.6f, 0.6f},
        {-0.5f, false, 0.6f, 0.3f}, {-1.f, true, 0.3f, 0.f}, {1.f, true, 0.f, 0.6f},
        {0.f, true, 0.3f, 0.6f},
    };
    for (const Case& c : cases) {
        AudioSource* s = source(c.stereo ? level(0.05, 0.3f, 0.6f) : level(0.05, 0.6f));
        s->panStereo = c.pan;
        s->play();
        mix(1200);
        // The clip lasts 2400 frames and the block takes 1200, so without the stop this source
        // would still sound in the next row.
        s->stop();
        float maxL = 0.f, maxR = 0.f;
        for (int i = 0; i < 1200; ++i)
            maxL = std::max(maxL, std::fabs(left(i))), maxR = std::max(maxR, std::fabs(right(i)));
        EXPECT_FLOAT_EQ(maxL, c.l) << c.pan << (c.stereo ? " stereo" : " mono");
        EXPECT_FLOAT_EQ(maxR, c.r) << c.pan << (c.stereo ? " stereo" : " mono");
    }
}

TEST_F(AudioFixture, SpatialBlendAttenuatesByDistanceAndPansBySide) {
    GameObject* cam = engine.createObject("Camera");
    cam->addComponent<AudioListener>();
    AudioSource* s = source(level(1.0, 0.8f));
    s->loop = true;
    s->spatialBlend = 1.f;
    s->gameObject().transform().setPosition({10.f, 0.f, 0.f});  // to the right, 10 m
    s->play();
    // No sync is needed here, because the position and blend were set before play(). The level
    // falls as one over the distance, 0.8 / 10 = 0.08, and a source straight to the right leaves
    // the left silent.
    mix(64);
    EXPECT_NEAR(left(10), 0.f, 1e-6f);
    EXPECT_NEAR(right(10), 0.08f, 1e-6f);

    s->gameObject().transform().setPosition({0.f, 0.f, 4.f});  // ahead, 4 m
    mixer.sync();
    mix(64);
    EXPECT_NEAR(left(10), 0.2f, 1e-6f);
    EXPECT_NEAR(right(10), 0.2f, 1e-6f);

    cam->transform().setPosition({0.f, 0.f, 3.5f});  // the listener walks up to it
    mixer.sync();
    mix(64);
    // Half a unit away the same rule would give 1.6, but closeness does not raise a sound above
    // its own level.
    EXPECT_NEAR(left(10), 0.8f, 1e-6f);

    s->spatialBlend = 0.f;
    cam->transform().setPosition({0.f, 0.f, -100.f});
    mixer.sync();
    mix(64);
    EXPECT_NEAR(left(10), 0.8f, 1e-6f);  // flat: distance does not matter

    s->spatialBlend = 1.f;
    cam->setActive(false);  // no listener: played flat
    mixer.sync();
    mix(64);
    EXPECT_NEAR(left(10), 0.8f, 1e-6f);
}

TEST_F(AudioFixture, SourceIsReflectedForTheConsole) {
    AudioSource* s = source(level(1.0, 0.5f));
    const TypeInfo* t = TypeInfo::find("AudioSource");
    ASSERT_EQ(t, &AudioSource::staticType());
    ASSERT_NE(TypeInfo::find("AudioListener"), nullptr);
    for (const char* f : {"volume", "pitch", "spatialBlend", "panStereo", "loop", "mute", "playOnAwake"}) {
        ASSERT_NE(t->field(f), nullptr) << f;
        // They have to be plain fields, because the write below goes through the field's address
        // in the object and not through a setter.
        EXPECT_FALSE(t->field(f)->isProperty()) << f;
    }
    std::string err, result;
    ASSERT_TRUE(fromText(*t->field("volume")->type, t->field("volume")->address(s), "0.25", err)) << err;
    EXPECT_FLOAT_EQ(s->volume, 0.25f);
    EXPECT_EQ(t->field("isPlaying")->read(s), "false");
    ASSERT_TRUE(t->op("play")->invoke(s, s, "play", {}, result, err)) << err;
    EXPECT_EQ(t->field("isPlaying")->read(s), "true");
    EXPECT_EQ(t->field("playCount")->read(s), "1");
    // A clip reads as the name it was created with.
    EXPECT_EQ(t->field("clip")->read(s), "level");
    std::vector<Arg> when{{"2.5"}};
    ASSERT_TRUE(t->op("playScheduled")->invoke(s, s, "playScheduled", when, result, err)) << err;
    EXPECT_EQ(t->field("playCount")->read(s), "2");
    ASSERT_TRUE(t->field("time")->write(s, "0.5", err));
    ASSERT_TRUE(t->op("stop")->invoke(s, s, "stop", {}, result, err)) << err;
    EXPECT_EQ(t->field("isPlaying")->read(s), "false");
}

TEST_F(AudioFixture, DisablingStopsAndEnablingPlaysOnAwake) {
    AudioSource* s = source(level(1.0, 0.5f));
    s->play();
    GameObject& g = s->gameObject();
    g.setActive(false);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(mixer.activeVoices(), 0);
    g.setActive(true);  // playOnAwake is on by default
    EXPECT_TRUE(s->isPlaying());
    // The play() above and the start on being enabled each count.
    EXPECT_EQ(s->playCount(), 2);
    s->playOnAwake = false;
    g.setActive(false);
    g.setActive(true);
    EXPECT_FALSE(s->isPlaying());

    s->play();
    s->playOneShot(level(1.0, 0.5f));
    engine.destroy(&g);
    frames(2);
    // Both the clip's voice and the one-shot's must go with the object, or they would sound on
    // with no source left to stop them.
    EXPECT_EQ(mixer.activeVoices(), 0);
}

TEST_F(AudioFixture, CopiedSourceStartsSilentAndUncounted) {
    AudioSource* s = source(level(1.0, 0.5f));
    // Switched off so that the copy has no reason to start by itself. If it played, the playing
    // state must have been copied along with the settings.
    s->playOnAwake = false;
    s->volume = 0.3f;
    s->play();
    GameObject* copy = engine.instantiate(s->gameObject());
    auto* c = copy->getComponent<AudioSource>();
    ASSERT_NE(c, nullptr);
    EXPECT_FLOAT_EQ(c->volume, 0.3f);
    EXPECT_EQ(c->clip, s->clip);
    EXPECT_FALSE(c->isPlaying());
    EXPECT_EQ(c->playCount(), 0);
    EXPECT_TRUE(s->isPlaying());
}

TEST_F(AudioFixture, VoicesAreCappedAndOneShotsGiveWayFirst) {
    AudioSource* music = source(level(10.0, 0.01f), "music");
    music->play();
    AudioSource* s = source(nullptr, "fx");
    const AudioClipPtr shot = level(5.0, 0.01f);
    // With the music this asks for 37 voices more than the cap. The music is the oldest voice, so
    // it survives because one-shots are given up before it, not because of its age. Those given up
    // still count as starts.
    for (int i = 0; i < AudioMixer::kMaxVoices + 36; ++i) s->playOneShot(shot);
    EXPECT_EQ(mixer.activeVoices(), AudioMixer::kMaxVoices);
    EXPECT_TRUE(music->isPlaying());
    EXPECT_EQ(s->playCount(), AudioMixer::kMaxVoices + 36);
    mix(64);
    EXPECT_LE(left(0), 1.f);  // 64 voices at 0.01 each stay well inside the range
}

TEST_F(AudioFixture, BadClipsAreRejectedWithAMessage) {
    log::clear();
    EXPECT_EQ(AudioClip::create("three", 3, kRate, std::vector<float>(9)), nullptr);
    EXPECT_EQ(AudioClip::create("slow", 1, 0, std::vector<float>(9)), nullptr);
    // Nine samples cannot be split into left and right pairs.
    EXPECT_EQ(AudioClip::create("ragged", 2, kRate, std::vector<float>(9)), nullptr);
    ASSERT_EQ(log::errorLines().size(), 3u);
    EXPECT_NE(log::errorLines()[0].find("three"), std::string::npos);
    EXPECT_NE(log::errorLines()[2].find("ragged"), std::string::npos);

    auto clip = AudioClip::create("nan", 1, kRate, {0.5f, std::nanf(""), INFINITY});
    ASSERT_NE(clip, nullptr);
    // NaN and infinity become 0 on creation. Left in, a single one would spoil whatever sum it was
    // mixed into.
    EXPECT_EQ(clip->samples(), (std::vector<float>{0.5f, 0.f, 0.f}));
    EXPECT_DOUBLE_EQ(clip->length(), 3.0 / kRate);

    auto empty = AudioClip::create("empty", 1, kRate, {});
    AudioSource* s = source(empty);
    // An empty clip is a valid object, unlike the three rejected above, but playing it starts
    // nothing.
    s->play();
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioFixture, DeviceThreadMixesWhileTheMainThreadPlaysAndStops) {
    // From here the second thread alone mixes. If engine.step() mixed as well, the clock would
    // pass the exact 400 x 256 = 102400 frames checked at the end.
    mixer.setDeviceAttached(true);
    // 960 samples last 3.75 blocks, so voices can run out on the device thread while the main
    // thread restarts, stops and frees them.
    AudioSource* a = source(level(0.02, 0.1f), "a");
    AudioSource* b = source(level(0.02, 0.1f), "b");
    constexpr int kBlocks = 400, kFrames = 256;
    std::thread device([&] {
        std::vector<float> buf(2 * kFrames);
        for (int i = 0; i < kBlocks; ++i) mixer.mix(buf.data(), kFrames);
    });
    for (int i = 0; i < kBlocks; ++i) {
        a->play();
        b->playOneShot(a->clip, 0.5f);
        if (i % 3 == 0) b->stop();
        engine.step(kDt);  // frameEnd syncs and frees voices; with a device it does not mix
    }
    device.join();
    EXPECT_EQ(mixer.clockFrames(), kBlocks * kFrames);
    // The last pass of the loop started `a` again, and nothing mixes after the join that could
    // bring it to its end.
    a->stop();
    b->stop();
    EXPECT_EQ(mixer.activeVoices(), 0);
}

}  // namespace
