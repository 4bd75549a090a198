#pragma once
// The audio mixer: adds up every playing voice into interleaved stereo float
// at 48000 Hz and keeps the audio clock (seconds of audio mixed so far).
// Reach it as Engine::current().service<AudioMixer>().
//
// Backends. A sound device (the desktop shell's SDL callback, opened as 48000 Hz
// float stereo) calls mix() from its own thread and so drives the clock; call
// setDeviceAttached(true) first, and stop the device before the Engine goes.
// Without a device the mixer is its own null backend: every frameEnd advances
// the voices and the clock by the frame's unscaled time, deterministically with
// the frames. Nobody hears that audio, so it is not mixed unless its level
// meters are read (lastPeak / lastRms mix the frame's audio then, from the
// voices as they were at the frame's start).
//
// Threading: one short std::mutex. mix() holds it while it adds up the voices
// of one block; main-thread calls hold it for a few field writes. Voices keep
// their clip alive with a shared_ptr that is only ever dropped on the main
// thread (sync, stop), so the audio thread never frees memory. Nothing
// allocates after construction: voices and the scratch buffer are preallocated.

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/engine/AudioClip.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/Engine.h"

namespace vx {

class AudioListener;

class AudioMixer final : public EngineService {
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kMaxVoices = 64;  // a start beyond this replaces the oldest one-shot

    AudioMixer();
    ~AudioMixer() override;
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // ---- device side (one thread at a time, any thread) ----

    // Overwrites out[0 .. 2 x frames) with the mix (L, R, L, R ...) and advances
    // the clock by `frames`. While paused: silence, and the clock stands still.
    void mix(float* out, int frames);

    // ---- clock (any thread) ----

    double audioClock() const { return static_cast<double>(clockFrames()) / kSampleRate; }
    std::int64_t clockFrames() const { return clock_.load(std::memory_order_acquire); }
    // The clock as it read when the frame began: what game code reads, so that
    // one frame sees one time although a device moves the clock on meanwhile.
    double frameAudioClock() const { return static_cast<double>(frameClock_) / kSampleRate; }
    std::int64_t frameClockFrames() const { return frameClock_; }
    // Puts the clock where a recorded device had it (a replay, between frames).
    void setClockFrames(std::int64_t frames) { clock_.store(frames, std::memory_order_release); }

    // ---- main thread ----

    // A paused mixer is silent, its clock stands still and scheduled sounds wait.
    void setPaused(bool paused) { paused_.store(paused, std::memory_order_release); }
    bool paused() const { return paused_.load(std::memory_order_acquire); }
    void setMasterVolume(float volume);  // clamped to 0..1
    float masterVolume() const { return master_.load(std::memory_order_relaxed); }
    // True while a sound device calls mix(); frameEnd then leaves the mixing to it.
    void setDeviceAttached(bool attached) { deviceAttached_ = attached; }
    bool deviceAttached() const { return deviceAttached_; }
    // Levels of the audio the null backend played in the last frameEnd (0 with a device).
    float lastPeak() const {
        meter();
        return lastPeak_;
    }
    float lastRms() const {
        meter();
        return lastRms_;
    }
    // Voices playing, paused or waiting for their scheduled time.
    int activeVoices() const;
    // Applies each source's current settings (volume, pitch, pan, spatial,
    // loop, mute, listener position) to its voices and frees finished voices
    // and those of destroyed sources. Runs in frameEnd; call it after changing
    // settings when driving mix() by hand.
    void sync();
    void stopAll();

    void frameBegin() override { frameClock_ = clockFrames(); }
    void frameEnd() override;
    // In the background the mixer is paused (silent, clock still); back, it plays on.
    void applicationPause(bool paused) override { setPaused(paused); }

    // ---- for AudioSource and AudioListener (main thread) ----

    // Starts a voice of `owner` playing `clip` (non-empty) from the start, its
    // first sample at clock frame `startFrame` (0 or a past frame = at once).
    AudioVoiceId startVoice(AudioSource& owner, AudioClipPtr clip, bool isMain, float volumeScale,
                            std::int64_t startFrame);
    void stopVoice(AudioVoiceId id);
    void stopVoicesOf(const AudioSource& owner);
    void pauseVoicesOf(const AudioSource& owner, bool paused);
    // Playing or waiting for its time (not paused, not finished, not reused).
    bool voiceActive(AudioVoiceId id) const;
    bool anyVoiceActive(const AudioSource& owner) const;
    double voiceTime(AudioVoiceId id) const;  // seconds into its clip; 0 when not live
    void setVoiceTime(AudioVoiceId id, double seconds);
    void listenerEnabled(AudioListener& listener);
    void listenerDisabled(AudioListener& listener);

private:
    enum class State : std::uint8_t { Free, Playing, Paused, Finished };
    struct Voice {
        // Main thread only.
        AudioClipPtr clip;
        Ref<AudioSource> owner;
        float volumeScale = 1.f;
        bool isMain = false;
        std::uint64_t serial = 0;  // start order, for replacing the oldest
        // Shared with the mixing thread, under mutex_.
        const float* data = nullptr;
        std::int64_t frames = 0;
        int channels = 1;
        double rateRatio = 1.0;  // clip rate / mixer rate
        double position = 0.0;   // in clip frames
        double step = 1.0;       // clip frames per output frame
        float gainL = 0.f, gainR = 0.f;
        std::int64_t startFrame = 0;
        bool loop = false;
        State state = State::Free;
        std::uint32_t generation = 1;
    };

    Voice* live(AudioVoiceId id);
    const Voice* live(AudioVoiceId id) const;
    void release(Voice& v);
    void applySettings(Voice& v, const AudioSource& s);
    static void mixVoice(Voice& v, float* out, int frames, std::int64_t clock);
    // Moves a voice on by `frames` output frames without mixing it.
    static void advanceVoice(Voice& v, std::int64_t frames, std::int64_t clock);
    void meter() const;

    mutable std::mutex mutex_;
    std::array<Voice, kMaxVoices> voices_;
    std::uint64_t serial_ = 0;
    std::atomic<std::int64_t> clock_{0};
    std::int64_t frameClock_ = 0;
    std::atomic<bool> paused_{false};
    std::atomic<float> master_{1.f};
    bool deviceAttached_ = false;
    double pendingFrames_ = 0.0;  // null backend: fraction of a frame carried over
    // The null backend's last frame, mixed on demand: its voices as they were
    // when it began (their clips kept alive), its first clock frame and length.
    struct MeterFrame {
        std::array<Voice, kMaxVoices> voices;
        int count = 0;
        std::int64_t clock = 0;
        std::int64_t frames = 0;
        float master = 1.f;
    };
    mutable MeterFrame meterFrame_;
    mutable bool metered_ = true;
    mutable float lastPeak_ = 0.f;
    mutable float lastRms_ = 0.f;
    mutable std::vector<float> scratch_;
    std::vector<Ref<AudioListener>> listeners_;  // enabled ones; the last live one hears
};

}  // namespace vx
