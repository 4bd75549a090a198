#pragma once
// The game's sounds, synthesised in code at start-up instead of shipped as
// files. Each maker returns a fresh clip named as the maker; the same call
// always gives the same samples (fixed-seed noise). Peaks are normalised to
// -3 dBFS and one-off sounds fade in and out over a few milliseconds so they
// start and stop without clicks; the loops (gunfire, musicLoop) are rendered
// circularly so their end runs on into their start.
// Effects are mono at 48000 Hz; the music is stereo at 22050 Hz.
// Any thread (no shared state); use SoundBank to make them once.

#include <span>

#include "platform/engine/AudioClip.h"

namespace vx::audio {

class SoundSynth {
public:
    static AudioClipPtr click();          // interface click: short filtered tick
    static AudioClipPtr weaponClick();    // dry-fire mechanical click
    static AudioClipPtr bulletHit();      // impact crack and thud
    static AudioClipPtr enemyDown();      // low thump and falling groan
    static AudioClipPtr headshot();       // bright metallic ping and whoosh
    static AudioClipPtr enemySpotted();   // alert two-tone sting
    static AudioClipPtr levelStart();     // rising arpeggio fanfare
    static AudioClipPtr levelComplete();  // major-chord victory jingle, about 1.5 s
    static AudioClipPtr typing();         // keyboard tick
    static AudioClipPtr announcement();   // two-note chime before a radio message
    static AudioClipPtr gunfire();        // distant burst of gunfire, loopable
    static AudioClipPtr stamp();          // rubber stamp hitting paper
    static AudioClipPtr gunshot();        // sniper shot: crack, noise tail, low boom, echo
    static AudioClipPtr reload();         // two mechanical clicks with a slide between
    static AudioClipPtr musicLoop();      // 10 s tense A-minor loop: bass, pad, percussion

    struct Entry {
        const char* name;
        AudioClipPtr (*make)();
    };
    // Every sound above, in a fixed order.
    static std::span<const Entry> catalogue();
};

}  // namespace vx::audio
