#pragma once
// A sound emitter on a scene object. Plays its `clip` as the source's own voice
// (play, playScheduled; pause, stop), plus any number of overlapping one-shots
// (playOneShot). The sound itself is made by the AudioMixer service; the source
// only holds settings and the handle of its voice. Main thread only.

#include <cstdint>
#include <string>

#include "platform/engine/AudioClip.h"
#include "platform/engine/Component.h"

namespace vx {

// Handle of a mixer voice; reads as not playing once the voice has been reused.
struct AudioVoiceId {
    std::uint32_t index = UINT32_MAX;
    std::uint32_t generation = 0;
};

class AudioSource final : public Component {
    VX_COMPONENT(AudioSource)
public:
    AudioClipPtr clip;          // what play() and playScheduled() play; not reflected
    float volume = 1.f;         // 0..1, applied each frame to the playing sound
    float pitch = 1.f;          // playback speed, 0..3 (0 holds the sound still; no reverse)
    float spatialBlend = 0.f;   // 0 = flat stereo, 1 = placed in the world around the listener
    float panStereo = 0.f;      // -1 hard left .. +1 hard right
    float minDistance = 1.f;    // metres: full volume within this distance of the listener
    float maxDistance = 500.f;  // metres: the distance attenuation stops growing beyond this
    bool loop = false;
    bool mute = false;        // silent but keeps playing (time advances)
    bool playOnAwake = true;  // play `clip` whenever the source becomes enabled

    // Starts `clip` from its beginning, now (a playing or paused clip restarts).
    // One-shots are left alone. Counts as a start. Nothing happens without a clip.
    void play();
    // Plays `oneShot` once over whatever else this source plays, at volume x
    // volumeScale; later setting changes of the source apply to it too. Counts as
    // a start. A null clip logs an error.
    void playOneShot(AudioClipPtr oneShot, float volumeScale = 1.f);
    // Like play(), but the first sample sounds at `audioClockTime` (seconds of
    // the mixer's audio clock, see AudioMixer::audioClock); a time already
    // past starts at once. Counts as a start when called.
    void playScheduled(double audioClockTime);
    // Stops the clip and every one-shot of this source; time goes back to 0.
    void stop();
    // Holds the clip and the one-shots where they are; unPause() goes on.
    void pause();
    void unPause();

    // True while the clip or a one-shot plays, or the clip waits for its
    // scheduled time; false while paused.
    bool isPlaying() const;
    // Times started (play, playOneShot, playScheduled) since the source was made.
    int playCount() const { return playback_.starts; }
    // Position of the clip in seconds of the clip (0 when it does not play).
    float time() const;
    // Moves the playing clip to `seconds` (clamped into the clip).
    void setTime(float seconds);
    // Name of `clip`, empty without one (console: AudioSource.clip).
    std::string clipName() const;

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    // Runtime state; a copy of the source (instantiate) starts silent and uncounted.
    struct Playback {
        AudioVoiceId voice;
        int starts = 0;
        Playback() = default;
        Playback(const Playback&) {}
        Playback& operator=(const Playback&) { return *this; }
    };
    Playback playback_;
};

}  // namespace vx
