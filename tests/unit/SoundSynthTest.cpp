#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "audio/SoundBank.h"
#include "audio/SoundSynth.h"

using namespace vx;
using vx::audio::SoundBank;
using vx::audio::SoundSynth;

namespace {

struct Expected {
    const char* name;
    double minSeconds, maxSeconds;
    bool loops;
};

// Rough lengths: long enough to be heard as what they are, short enough not to drag.
const Expected kSounds[] = {
    {"click", 0.02, 0.1, false},       {"weaponClick", 0.08, 0.3, false},  {"bulletHit", 0.2, 0.6, false},
    {"enemyDown", 0.6, 1.5, false},    {"headshot", 0.5, 1.2, false},      {"enemySpotted", 0.3, 1.0, false},
    {"levelStart", 0.6, 1.5, false},   {"levelComplete", 1.3, 2.0, false}, {"typing", 0.02, 0.1, false},
    {"announcement", 1.0, 2.5, false}, {"gunfire", 0.8, 3.0, true},        {"stamp", 0.2, 0.7, false},
    {"gunshot", 0.8, 2.5, false},      {"reload", 0.3, 1.0, false},        {"musicLoop", 8.0, 16.0, true},
};

float peak(const AudioClip& c) {
    float p = 0.f;
    for (float v : c.samples()) p = std::max(p, std::fabs(v));
    return p;
}

float rms(const AudioClip& c) {
    double sum = 0.0;
    for (float v : c.samples()) sum += static_cast<double>(v) * v;
    return static_cast<float>(std::sqrt(sum / static_cast<double>(c.samples().size())));
}

TEST(SoundSynthTest, EverySoundIsAudibleNormalisedAndOfItsLength) {
    const SoundBank& bank = SoundBank::shared();
    ASSERT_EQ(bank.size(), std::size(kSounds));
    for (const Expected& e : kSounds) {
        SCOPED_TRACE(e.name);
        const AudioClipPtr clip = bank.find(e.name);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->name(), e.name);
        ASSERT_GT(clip->frames(), 0u);
        EXPECT_GE(clip->length(), e.minSeconds);
        EXPECT_LE(clip->length(), e.maxSeconds);
        EXPECT_GT(rms(*clip), 0.02f);              // not silence, not a lone click
        EXPECT_NEAR(peak(*clip), 0.708f, 0.005f);  // -3 dBFS
        const std::vector<float>& s = clip->samples();
        const std::size_t ch = static_cast<std::size_t>(clip->channels());
        for (std::size_t c = 0; c < ch; ++c) {
            const float first = s[c], last = s[s.size() - ch + c];
            if (e.loops) {
                // The end runs on into the start: no step at the seam.
                EXPECT_LT(std::fabs(last - first), 0.05f) << "channel " << c;
            } else {
                // Faded in and out, so starting and stopping does not click.
                EXPECT_LT(std::fabs(first), 0.01f) << "channel " << c;
                EXPECT_LT(std::fabs(last), 0.01f) << "channel " << c;
            }
        }
    }
    EXPECT_EQ(bank.find("musicLoop")->channels(), 2);
    EXPECT_EQ(bank.find("gunshot")->channels(), 1);
}

TEST(SoundSynthTest, MusicLoopSeamIsNoRougherThanItsMiddle) {
    const AudioClipPtr music = SoundBank::shared().find("musicLoop");
    ASSERT_NE(music, nullptr);
    const std::vector<float>& s = music->samples();
    for (std::size_t c = 0; c < 2; ++c) {
        // The usual step between neighbouring frames inside the loop...
        double sum = 0.0;
        for (std::size_t i = 2 + c; i < s.size(); i += 2) sum += std::fabs(s[i] - s[i - 2]);
        const double usual = sum / static_cast<double>(s.size() / 2 - 1);
        // ...is about the step from the last frame back to the first (a cut-off
        // pad or bass note would jump by ten times that).
        EXPECT_LE(std::fabs(s[c] - s[s.size() - 2 + c]), 4.0 * usual) << "channel " << c;
    }
}

TEST(SoundSynthTest, SoundsAreTheSameEveryRun) {
    for (const SoundSynth::Entry& e : SoundSynth::catalogue()) {
        const AudioClipPtr again = e.make();
        const AudioClipPtr banked = SoundBank::shared().find(e.name);
        ASSERT_NE(banked, nullptr) << e.name;
        EXPECT_EQ(again->samples(), banked->samples()) << e.name;
        EXPECT_EQ(again->sampleRate(), banked->sampleRate()) << e.name;
    }
}

TEST(SoundSynthTest, BankIsMadeOnceAndKnowsOnlyItsNames) {
    const SoundBank& a = SoundBank::shared();
    EXPECT_EQ(&a, &SoundBank::shared());
    EXPECT_EQ(a.find("gunshot"), a.find("gunshot"));  // the same clip, not a new one
    EXPECT_EQ(a.find("no such sound"), nullptr);
    EXPECT_EQ(a.find(""), nullptr);
    const std::vector<std::string> names = a.names();
    ASSERT_EQ(names.size(), std::size(kSounds));
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(names[i], kSounds[i].name);
}

}  // namespace
