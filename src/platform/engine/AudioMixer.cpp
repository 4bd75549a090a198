/*
 * Plays voices held in a fixed table of slots, moved on by one of two paths. With a device
 * attached, mix() renders them and advances the clock; otherwise frameEnd() only moves their
 * positions and the clock, and keeps copies from which meter() can render the levels later. The
 * main thread starts, stops and updates voices through handles that go stale once a slot is
 * released. Voices, listeners and the clock step of both paths are handled under mutex_, and
 * sync() is what carries source settings to running voices and frees finished ones.
 */
#include "platform/engine/AudioMixer.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/AudioListener.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"

namespace vx {
namespace {
constexpr int kScratchFrames = 1024;
// Longest frame the null backend mixes; a longer stall just skips ahead quietly.
constexpr double kMaxFrameSeconds = 60.0;
}  // namespace

AudioMixer::AudioMixer() : scratch_(static_cast<std::size_t>(kScratchFrames) * 2) {
    listeners_.reserve(4);
}

AudioMixer::~AudioMixer() = default;

void AudioMixer::setMasterVolume(float volume) {
    master_.store(std::clamp(std::isfinite(volume) ? volume : 0.f, 0.f, 1.f), std::memory_order_relaxed);
}

// ---- mixing ------------------------------------------------------------------

void AudioMixer::mixVoice(Voice& v, float* out, int frames, std::int64_t clock) {
    // A voice scheduled inside this block starts partway through it: with startFrame 1000, clock
    // 800 and 512 frames, its first sample lands at output frame 200.
    int begin = 0;
    if (v.startFrame > clock) {
        const std::int64_t wait = v.startFrame - clock;
        if (wait >= frames) return;
        begin = static_cast<int>(wait);
    }
    if (v.step <= 0.0) return;  // pitch 0: held still, silent
    const float* d = v.data;
    const std::int64_t n = v.frames;
    const double len = static_cast<double>(n);
    double pos = v.position;
    const double step = v.step;
    const float gl = v.gainL, gr = v.gainR;
    const bool loop = v.loop;
    for (int i = begin; i < frames; ++i) {
        const auto idx = static_cast<std::int64_t>(pos);
        const float frac = static_cast<float>(pos - static_cast<double>(idx));
        std::int64_t next = idx + 1;
        // The last frame has no successor to interpolate towards: a loop blends into frame 0, a
        // one-shot holds its last sample.
        if (next >= n) next = loop ? 0 : idx;
        if (v.channels == 1) {
            const float a = d[idx];
            const float s = a + (d[next] - a) * frac;
            out[2 * i] += s * gl;
            out[2 * i + 1] += s * gr;
        } else {
            const float al = d[2 * idx], ar = d[2 * idx + 1];
            out[2 * i] += (al + (d[2 * next] - al) * frac) * gl;
            out[2 * i + 1] += (ar + (d[2 * next + 1] - ar) * frac) * gr;
        }
        pos += step;
        if (pos >= len) {
            if (!loop) {
                v.state = State::Finished;
                break;
            }
            // One step can be longer than a short clip, so subtracting the length once is not
            // enough: position 1 plus step 3 in a 2-frame clip gives 4, which must wrap to 0.
            pos = std::fmod(pos, len);
        }
    }
    v.position = pos;
}

void AudioMixer::mix(float* out, int frames) {
    if (frames <= 0) return;
    std::fill(out, out + 2 * static_cast<std::size_t>(frames), 0.f);
    // The buffer is already zeroed, so a paused mixer returns silence without touching the voices
    // or the clock.
    if (paused()) return;
    {
        std::lock_guard lock(mutex_);
        const std::int64_t clock = clock_.load(std::memory_order_relaxed);
        for (Voice& v : voices_)
            if (v.state == State::Playing) mixVoice(v, out, frames, clock);
        clock_.store(clock + frames, std::memory_order_release);
    }
    // The sum of many voices may exceed full scale, so the clamp comes last, after the master
    // volume. It works on the caller's buffer alone and needs no lock.
    const float master = masterVolume();
    for (int i = 0; i < 2 * frames; ++i) out[i] = std::clamp(out[i] * master, -1.f, 1.f);
}

void AudioMixer::advanceVoice(Voice& v, std::int64_t frames, std::int64_t clock) {
    std::int64_t begin = 0;
    if (v.startFrame > clock) {
        begin = v.startFrame - clock;
        if (begin >= frames) return;
    }
    if (v.step <= 0.0) return;
    const double len = static_cast<double>(v.frames);
    double pos = v.position + v.step * static_cast<double>(frames - begin);
    if (pos >= len) {
        if (!v.loop) {
            v.state = State::Finished;
            return;
        }
        pos = std::fmod(pos, len);
    }
    v.position = pos;
}

void AudioMixer::frameEnd() {
    // Runs first, with or without a device, so that the frame below is advanced and copied with
    // current settings and without finished voices.
    sync();
    // The copies share ownership of their clips; letting go here keeps a stopped clip from living
    // past the next frame end.
    for (int i = 0; i < meterFrame_.count; ++i) meterFrame_.voices[static_cast<std::size_t>(i)].clip.reset();
    meterFrame_.count = 0;
    meterFrame_.frames = 0;
    metered_ = false;
    if (deviceAttached_ || paused()) return;
    const double dt = std::clamp(static_cast<double>(Time::unscaledDeltaTime()), 0.0, kMaxFrameSeconds);
    // Fractions carry over to the next frame: at 1/144 s a frame is worth 333.33 samples, so the
    // mixer advances by 333, 333, then 334.
    pendingFrames_ += dt * kSampleRate;
    // The small epsilon keeps 1/60 s frames at exactly 800 samples despite float rounding.
    auto todo = static_cast<std::int64_t>(std::floor(pendingFrames_ + 1e-3));
    // The epsilon can round 799.9995 up to 800, which would leave a slightly negative remainder;
    // max() drops it.
    pendingFrames_ = std::max(0.0, pendingFrames_ - static_cast<double>(todo));
    if (todo <= 0) return;
    std::lock_guard lock(mutex_);
    const std::int64_t clock = clock_.load(std::memory_order_relaxed);
    meterFrame_.clock = clock;
    meterFrame_.frames = todo;
    meterFrame_.master = masterVolume();
    for (Voice& v : voices_) {
        if (v.state != State::Playing) continue;
        // Copied before advanceVoice() moves it, because the meter has to render from where the
        // voice stood at the start of the frame.
        meterFrame_.voices[static_cast<std::size_t>(meterFrame_.count++)] = v;
        advanceVoice(v, todo, clock);
    }
    clock_.store(clock + todo, std::memory_order_release);
}

void AudioMixer::meter() const {
    // Rendering moves the copied voices on, so a second pass over the same frame would measure the
    // wrong audio. The flag limits it to one pass until frameEnd() makes a new copy.
    if (metered_) return;
    metered_ = true;
    lastPeak_ = lastRms_ = 0.f;
    MeterFrame& f = meterFrame_;
    if (f.frames <= 0) return;
    double sumSquares = 0.0;
    float peak = 0.f;
    std::int64_t clock = f.clock;
    for (std::int64_t todo = f.frames; todo > 0;) {
        const int chunk = static_cast<int>(std::min<std::int64_t>(todo, kScratchFrames));
        float* out = scratch_.data();
        std::fill(out, out + 2 * static_cast<std::size_t>(chunk), 0.f);
        for (int i = 0; i < f.count; ++i) {
            Voice& v = f.voices[static_cast<std::size_t>(i)];
            if (v.state == State::Playing) mixVoice(v, out, chunk, clock);
        }
        for (int i = 0; i < 2 * chunk; ++i) {
            const float s = std::clamp(out[i] * f.master, -1.f, 1.f);
            peak = std::max(peak, std::fabs(s));
            sumSquares += static_cast<double>(s) * s;
        }
        clock += chunk;
        todo -= chunk;
    }
    lastPeak_ = peak;
    // Both channels went into the sum, hence two samples per frame in the mean.
    lastRms_ = static_cast<float>(std::sqrt(sumSquares / (2.0 * static_cast<double>(f.frames))));
}

// ---- voices (main thread) --------------------------------------------------------

AudioMixer::Voice* AudioMixer::live(AudioVoiceId id) {
    if (id.index >= voices_.size()) return nullptr;
    Voice& v = voices_[id.index];
    // release() raises the generation, so a handle to an earlier voice in this slot no longer
    // matches. A finished voice still counts as live until it is released.
    return v.generation == id.generation && v.state != State::Free ? &v : nullptr;
}

const AudioMixer::Voice* AudioMixer::live(AudioVoiceId id) const {
    return const_cast<AudioMixer*>(this)->live(id);
}

// The caller holds mutex_, so the mixing thread cannot be reading data while the clip behind it is
// dropped.
void AudioMixer::release(Voice& v) {
    v.state = State::Free;
    v.data = nullptr;
    v.clip.reset();
    v.owner.reset();
    ++v.generation;
}

void AudioMixer::applySettings(Voice& v, const AudioSource& s) {
    float gain =
        s.mute ? 0.f : std::clamp(std::isfinite(s.volume) ? s.volume : 0.f, 0.f, 1.f) * v.volumeScale;
    float pan = std::clamp(std::isfinite(s.panStereo) ? s.panStereo : 0.f, -1.f, 1.f);
    const float blend = std::clamp(std::isfinite(s.spatialBlend) ? s.spatialBlend : 0.f, 0.f, 1.f);
    if (blend > 0.f) {
        AudioListener* ear = nullptr;
        // Searches from the newest listener back, skipping those that no longer exist.
        for (auto it = listeners_.rbegin(); it != listeners_.rend() && !ear; ++it) ear = it->get();
        if (ear) {
            const glm::vec3 offset = s.transform().position() - ear->transform().position();
            const float dist = glm::length(offset);
            const float minD = std::max(0.01f, s.minDistance);
            const float maxD = std::max(minD, s.maxDistance);
            // With a minimum distance of 1 and a listener 4 away this is 0.25; at blend 0.5 the
            // gain is then scaled by 0.625.
            const float att = minD / std::clamp(dist, minD, maxD);  // inverse-distance rolloff
            gain *= 1.f + (att - 1.f) * blend;
            // At almost zero distance there is no usable direction and the division would blow up,
            // so the source's own pan stays.
            if (dist > 1e-4f) {
                const float side = glm::dot(offset / dist, ear->transform().right());
                pan += (side - pan) * blend;
            }
        }
    }
    // Balance law: the centre keeps both channels at full level.
    v.gainL = gain * std::min(1.f, 1.f - pan);
    // At pan 0.5 the left channel gets half the gain and the right keeps all of it.
    v.gainR = gain * std::min(1.f, 1.f + pan);
    const float pitch = std::clamp(std::isfinite(s.pitch) ? s.pitch : 1.f, 0.f, 3.f);
    // A 24000 Hz clip has rateRatio 0.5, so at pitch 1 it moves half a clip frame per output
    // frame.
    v.step = pitch * v.rateRatio;
    // One-shots keep the false set by startVoice(), even when their source loops.
    if (v.isMain) v.loop = s.loop;
}

AudioVoiceId AudioMixer::startVoice(AudioSource& owner, AudioClipPtr clip, bool isMain, float volumeScale,
                                    std::int64_t startFrame) {
    if (!clip || clip->frames() == 0) return {};
    std::lock_guard lock(mutex_);
    Voice* slot = nullptr;
    for (Voice& v : voices_)
        if (v.state == State::Free || v.state == State::Finished) {
            slot = &v;
            break;
        }
    if (!slot) {
        // Full: replace the oldest one-shot, or failing that the oldest voice.
        for (Voice& v : voices_)
            if (!v.isMain && (!slot || v.serial < slot->serial)) slot = &v;
        // Reached only when all slots hold main voices; then the one with the lowest serial gives
        // way.
        if (!slot)
            for (Voice& v : voices_)
                if (!slot || v.serial < slot->serial) slot = &v;
    }
    // A finished or replaced voice is released first, so that its old handle cannot control the
    // new one.
    if (slot->state != State::Free) release(*slot);
    Voice& v = *slot;
    v.clip = std::move(clip);
    v.owner = &owner;
    v.volumeScale = std::max(0.f, std::isfinite(volumeScale) ? volumeScale : 0.f);
    v.isMain = isMain;
    v.serial = ++serial_;
    v.data = v.clip->samples().data();
    v.frames = static_cast<std::int64_t>(v.clip->frames());
    v.channels = v.clip->channels();
    v.rateRatio = static_cast<double>(v.clip->sampleRate()) / kSampleRate;
    v.position = 0.0;
    v.startFrame = startFrame;
    v.loop = false;
    // Sets gain, step and loop before the voice can be mixed, instead of leaving them to the next
    // sync().
    applySettings(v, owner);
    v.state = State::Playing;
    return {static_cast<std::uint32_t>(&v - voices_.data()), v.generation};
}

void AudioMixer::stopVoice(AudioVoiceId id) {
    std::lock_guard lock(mutex_);
    if (Voice* v = live(id)) release(*v);
}

void AudioMixer::stopVoicesOf(const AudioSource& owner) {
    const Ref<AudioSource> key(const_cast<AudioSource*>(&owner));
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_)
        if (v.state != State::Free && v.owner.sameTarget(key)) release(v);
}

void AudioMixer::pauseVoicesOf(const AudioSource& owner, bool paused) {
    const Ref<AudioSource> key(const_cast<AudioSource*>(&owner));
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_) {
        // A finished voice stays finished either way. The clock runs on while a single voice is
        // paused, so one whose start time passes meanwhile begins as soon as it is resumed.
        if (!v.owner.sameTarget(key)) continue;
        if (paused && v.state == State::Playing)
            v.state = State::Paused;
        else if (!paused && v.state == State::Paused)
            v.state = State::Playing;
    }
}

bool AudioMixer::voiceActive(AudioVoiceId id) const {
    std::lock_guard lock(mutex_);
    const Voice* v = live(id);
    return v && v->state == State::Playing;
}

bool AudioMixer::anyVoiceActive(const AudioSource& owner) const {
    const Ref<AudioSource> key(const_cast<AudioSource*>(&owner));
    std::lock_guard lock(mutex_);
    for (const Voice& v : voices_)
        if (v.state == State::Playing && v.owner.sameTarget(key)) return true;
    return false;
}

double AudioMixer::voiceTime(AudioVoiceId id) const {
    std::lock_guard lock(mutex_);
    const Voice* v = live(id);
    if (!v || v->state == State::Finished) return 0.0;
    // The divisor is the clip's own rate: position 12000 in a 24000 Hz clip is 0.5 seconds,
    // whatever the pitch.
    return v->position / (v->rateRatio * kSampleRate);
}

void AudioMixer::setVoiceTime(AudioVoiceId id, double seconds) {
    std::lock_guard lock(mutex_);
    Voice* v = live(id);
    if (!v || v->state == State::Finished || !std::isfinite(seconds)) return;
    const double frames = seconds * v->rateRatio * kSampleRate;
    // Stops at the last frame, because mixVoice() reads a sample before it checks for the end.
    v->position = std::clamp(frames, 0.0, static_cast<double>(v->frames - 1));
}

int AudioMixer::activeVoices() const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const Voice& v : voices_) n += v.state == State::Playing || v.state == State::Paused;
    return n;
}

void AudioMixer::sync() {
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_) {
        if (v.state == State::Free) continue;
        AudioSource* s = v.owner.get();
        if (v.state == State::Finished || !s) {
            release(v);
            continue;
        }
        applySettings(v, *s);
    }
}

void AudioMixer::stopAll() {
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_)
        if (v.state != State::Free) release(v);
}

void AudioMixer::listenerEnabled(AudioListener& listener) {
    // Removing it first avoids duplicates and makes a re-enabled listener the newest. This has to
    // precede the lock, since listenerDisabled() takes the same non-recursive mutex.
    listenerDisabled(listener);
    std::lock_guard lock(mutex_);
    listeners_.emplace_back(&listener);
}

void AudioMixer::listenerDisabled(AudioListener& listener) {
    const Ref<AudioListener> key(&listener);
    std::lock_guard lock(mutex_);
    // Also sweeps out entries whose listener is already gone.
    std::erase_if(listeners_, [&](const Ref<AudioListener>& r) { return r.sameTarget(key) || !r.get(); });
}

}  // namespace vx
