// The sound manager's saved volumes, sliders and one-shots, the level sound
// events, and the typewriter's pace, in small scenes of their own.
#include <gtest/gtest.h>

#include <string>

#include "MenuFixture.h"
#include "audio/LevelSoundsOnEvent.h"
#include "audio/SoundManager.h"
#include "menus/UITextTypeWriter.h"
#include "platform/engine/AudioMixer.h"
#include "platform/engine/UIControls.h"
#include "platform/engine/UIWidgets.h"
#include "scenes/SceneSounds.h"

using namespace vx;

namespace {

// The option fields are read inside the scene builder, which runs when the scene loads, so a test
// sets them after SetUp() and before start(). A change made later has no effect on the scene
// already built.
struct SoundTest : MenuFixture {
    bool withSliders = true;
    bool music = true;
    bool typewriter = false;
    std::string story;

    // Does not call MenuFixture::SetUp(): it makes its own runtime with an in-memory store and
    // without the game's scenes, then registers the one small scene these tests load.
    void SetUp() override {
        vx::log::setEcho(false);
        RuntimeOptions o;
        o.memoryStore = true;
        o.buildScenes = false;
        runtime = std::make_unique<GameRuntime>(o);
        // Captures the fixture itself, not copies of its fields, so the builder sees the values a
        // test has set by the time it loads the scene.
        engine().registerScene("Sounds", [this](Engine& e) {
            scenes::SoundManagerOptions opts;
            opts.music = music;
            if (withSliders) {
                opts.musicSlider = e.createObject("MusicSlider")->addComponent<Slider>();
                opts.soundSlider = e.createObject("SoundSlider")->addComponent<Slider>();
            }
            scenes::addSoundManager(e, opts);
            e.createObject("LevelEvents")->addComponent<LevelSoundsOnEvent>();
            if (typewriter) {
                GameObject* label = e.createObject("Typed");
                label->addComponent<Text>();
                label->addComponent<UITextTypeWriter>()->story = story;
            }
        });
    }
    // Dereferences the global instance, so it may be called only once start() has loaded the
    // scene.
    SoundManager& sm() { return *SoundManager::instance; }
    void start() {
        load("Sounds");
        ASSERT_TRUE(SoundManager::instance);
    }
};

// The store starts empty, which counts as a first run: loading sets the "firsttime" mark and saves
// both volumes as 1, and the sliders and sources then show the same value.
TEST_F(SoundTest, FirstRunWritesFullVolumesOnce) {
    start();
    EXPECT_EQ(store().getInt("firsttime"), 1);
    EXPECT_FLOAT_EQ(store().getFloat("Sound"), 1.f);
    EXPECT_FLOAT_EQ(store().getFloat("Music"), 1.f);
    EXPECT_FLOAT_EQ(sm().Sound->value(), 1.f);
    EXPECT_FLOAT_EQ(sm().Music->value(), 1.f);
    // These are the effect sources only. The music source is not in the list, which the next test
    // shows by giving the two groups different volumes.
    ASSERT_EQ(sm().Audsources.size(), 15u);
    for (const auto& s : sm().Audsources) {
        ASSERT_TRUE(s);
        EXPECT_FLOAT_EQ(s->volume, 1.f) << s->gameObject().name();
        EXPECT_NE(s->clip, nullptr) << s->gameObject().name();
    }
    EXPECT_TRUE(sm().General_GamePlaySound->isPlaying());
    EXPECT_TRUE(sm().General_GamePlaySound->loop);
}

TEST_F(SoundTest, SavedVolumesAreKeptAndAppliedToTheirSources) {
    // With the mark already set, loading must leave the saved volumes alone. Without this line the
    // start would count as a first run and put 1 over both.
    store().setInt("firsttime", 1);
    // Zero is a real saved choice (muted), so it must not be taken for a missing value and
    // replaced with the default.
    store().setFloat("Sound", 0.f);
    store().setFloat("Music", 0.3f);
    start();
    EXPECT_FLOAT_EQ(store().getFloat("Sound"), 0.f);
    EXPECT_FLOAT_EQ(sm().Sound->value(), 0.f);
    EXPECT_FLOAT_EQ(sm().Music->value(), 0.3f);
    EXPECT_FLOAT_EQ(sm().General_GamePlaySound->volume, 0.3f);
    for (const auto& s : sm().Audsources) EXPECT_FLOAT_EQ(s->volume, 0.f);

    // Moving a slider saves at once and applies only to its own sources.
    sm().Sound->setValue(0.5f);
    EXPECT_FLOAT_EQ(store().getFloat("Sound"), 0.5f);
    EXPECT_FLOAT_EQ(sm().Clicksound->volume, 0.5f);
    EXPECT_FLOAT_EQ(sm().General_GamePlaySound->volume, 0.3f);
    sm().Music->setValue(0.8f);
    EXPECT_FLOAT_EQ(store().getFloat("Music"), 0.8f);
    EXPECT_FLOAT_EQ(sm().General_GamePlaySound->volume, 0.8f);
    EXPECT_FLOAT_EQ(sm().Clicksound->volume, 0.5f);
}

// Clamping happens only where a volume is applied: 7.5 plays as 1 and -2 plays as 0, while the
// store keeps the number it had. The out-of-range value is also reported in the log with its key.
TEST_F(SoundTest, VolumesOutsideTheSliderRangeAreAppliedClamped) {
    withSliders = false;  // a gameplay scene: nothing rewrites the saved value
    store().setInt("firsttime", 1);
    store().setFloat("Sound", 7.5f);
    store().setFloat("Music", -2.f);
    start();
    EXPECT_FLOAT_EQ(sm().Clicksound->volume, 1.f);
    EXPECT_FLOAT_EQ(sm().General_GamePlaySound->volume, 0.f);
    EXPECT_TRUE(loggedError("\"Sound\" is 7.5, outside 0..1"));
    sm().VolumeSlider();  // no slider in this scene: nothing to save
    EXPECT_FLOAT_EQ(store().getFloat("Sound"), 7.5f);
}

TEST_F(SoundTest, OneShotsRestartTheirSourceInsteadOfOverlapping) {
    // Music would hold a voice of its own; with it off, the mixer's count below is that of the
    // click source alone.
    music = false;
    start();
    auto& mixer = engine().service<AudioMixer>();
    sm().ButtonClickSound();
    frames(1);
    sm().ButtonClickSound();
    frames(1);
    // Two plays but one voice: the second press started the same source again and added no voice
    // beside the first.
    EXPECT_EQ(sm().Clicksound->playCount(), 2);
    EXPECT_EQ(mixer.activeVoices(), 1);

    // Pairs a sound method with the source it must start, both as member pointers, so one loop can
    // check them all. The names need not match: Level5FireingFun plays Level3Fir.
    struct Case {
        void (SoundManager::*op)();
        Ref<AudioSource> SoundManager::*source;
    };
    const Case cases[] = {
        {&SoundManager::WeaponButtonClickSound, &SoundManager::WeaponBtnClick},
        {&SoundManager::BulletHitSoundFun, &SoundManager::bulletHit},
        {&SoundManager::EnemyKillSound, &SoundManager::EnemyDie},
        {&SoundManager::HeadshotFun, &SoundManager::HeadShotSound},
        {&SoundManager::EnemySpotted, &SoundManager::EnmySpotd},
        {&SoundManager::LevelStartSoundPlay, &SoundManager::levelStartSound},
        {&SoundManager::GameCompleteSound, &SoundManager::LevelComplete},
        {&SoundManager::TypingSoundFun, &SoundManager::typingSound},
        {&SoundManager::Level2AnnousmantFun, &SoundManager::Level2Annous},
        {&SoundManager::Level5FireingFun, &SoundManager::Level3Fir},
        {&SoundManager::StempedFun, &SoundManager::stempedSound},
    };
    for (const Case& c : cases) {
        AudioSource& s = *(sm().*c.source);
        (sm().*c.op)();
        // Exactly one play also shows that loading the scene had not started this source, and that
        // no earlier entry in the table started it by mistake.
        EXPECT_EQ(s.playCount(), 1) << s.gameObject().name();
        EXPECT_TRUE(s.isPlaying()) << s.gameObject().name();
    }
}

TEST_F(SoundTest, ScriptedGunfireStopsOnlyWhenPlaying) {
    start();
    AudioSource& fire = *sm().Level3Fir;
    // Stopping before anything has played must do nothing, and must not count as a play.
    sm().Level5FireingStopFun();
    EXPECT_FALSE(fire.isPlaying());
    EXPECT_EQ(fire.playCount(), 0);
    auto* events = engine().findObjectOfType<LevelSoundsOnEvent>();
    // The level events hold no sounds that the test looks at; their effect is read from the sound
    // manager's sources.
    events->Level5Sound();
    run(2.0);
    EXPECT_TRUE(fire.isPlaying());  // loops until the level stops it
    sm().Level5FireingStopFun();
    EXPECT_FALSE(fire.isPlaying());
    events->Level2Sound();
    events->LevelFailedStamp();
    EXPECT_EQ(sm().Level2Annous->playCount(), 1);
    EXPECT_EQ(sm().stempedSound->playCount(), 1);
}

// Each character takes 0.02 s and the first appears at once, so character n (from 0) is due at n *
// 0.02 s, and the fiftieth at 0.98 s.
TEST_F(SoundTest, TypewriterTypesFiftyCharactersInAboutOneSecond) {
    typewriter = true;
    story = std::string(50, 'x');
    start();
    Text& label = *engine().findAny("Typed")->getComponent<Text>();
    EXPECT_EQ(label.text.size(), 1u);
    run(0.9);
    EXPECT_LT(label.text.size(), 50u);
    // After 0.9 s about 0.9 / 0.02 = 45 further characters are due; the bound of 44 leaves room
    // for frame rounding.
    EXPECT_GE(label.text.size(), 44u);
    // Brings the total to 0.99 s, just past the last character's 0.98 s.
    run(0.09);
    EXPECT_EQ(label.text, story);
    // The typing sound belongs to the whole text: one play for fifty characters.
    EXPECT_EQ(sm().typingSound->playCount(), 1);

    // Shown again: from an empty label, with one more typing sound.
    GameObject* g = engine().findAny("Typed");
    g->setActive(false);
    // No frame runs between this and the checks, so switching the object on must itself clear the
    // label, type the first character and start the sound.
    g->setActive(true);
    EXPECT_EQ(label.text, "x");
    EXPECT_EQ(sm().typingSound->playCount(), 2);
}

TEST_F(SoundTest, TypewriterCountsSixteenBitUnits) {
    // "\xC3\xA9" is one unit, the emoji two (a surrogate pair): 5 units, done after 0.1 s.
    typewriter = true;
    // The literal is split because b is a hex digit: written in one piece, \xA9b would be read as
    // a single escape that is too large for a char.
    story =
        "a\xC3\xA9"
        "b\xF0\x9F\x8E\xAF";
    // Makes one frame as long as one unit, so each frame below brings exactly one more unit due.
    // It is set before start() so that the loading frames use it too.
    runtime->setFrameTime(0.02);
    start();
    auto* writer = engine().findAny("Typed")->getComponent<UITextTypeWriter>();
    Text& label = *writer->txt;
    // Frames of 0.02 s; a frame catches up on every unit due by then.
    std::vector<std::string> seen;
    // Each unit is followed by its own wait. The five are due at 0, 0.02, 0.04, 0.06 and 0.08 s,
    // so the routine is over at 0.10 s, which is the fourth frame recorded here.
    std::vector<bool> running;
    for (int i = 0; i < 5; ++i) {
        frames(1);
        seen.push_back(label.text);
        running.push_back(writer->isRoutineRunning("PlayText"));
    }
    // Frames end at 0.04, 0.06, 0.08, 0.10 and 0.12 s after the start.
    EXPECT_EQ(seen[0],
              "a\xC3\xA9"
              "b");
    // The fourth unit, due at 0.06 s, is the first half of the emoji. The label shows the whole
    // character from then on, never half of one.
    EXPECT_EQ(seen[1], story);
    // The emoji's second unit still takes its 0.02 s before the routine ends.
    EXPECT_EQ(running, (std::vector<bool>{true, true, true, false, false}));
}

// The story keeps its default, the empty string: there is nothing to type, yet showing the label
// still plays the sound once.
TEST_F(SoundTest, EmptyStoryStillPlaysTheTypingSound) {
    typewriter = true;
    start();
    EXPECT_EQ(engine().findAny("Typed")->getComponent<Text>()->text, "");
    EXPECT_EQ(sm().typingSound->playCount(), 1);
}

}  // namespace
