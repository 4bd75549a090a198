/*
 * Turns an audio component's settings and calls into mixer voices. Starting a sound asks the
 * engine for the mixer service, while stopping, pausing and queries use one that already exists
 * and do nothing without it. playback_.voice names the clip's own voice, which time() and
 * setTime() work on; stop, pause and isPlaying go by the source itself, so they cover one-shots
 * too.
 */
#include "platform/engine/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/AudioMixer.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"

namespace vx {

VX_REFLECT(AudioSource) {
    VX_FIELD(volume);
    VX_FIELD(pitch);
    VX_FIELD(spatialBlend);
    VX_FIELD(panStereo);
    VX_FIELD(minDistance);
    VX_FIELD(maxDistance);
    VX_FIELD(loop);
    VX_FIELD(mute);
    VX_FIELD(playOnAwake);
    VX_PROPERTY("isPlaying", isPlaying);
    VX_PROPERTY("playCount", playCount);
    VX_PROPERTY("clip", clipName);
    VX_PROPERTY_RW("time", time, setTime);
    VX_OP(play);
    VX_OP(playScheduled);
    VX_OP(stop);
    VX_OP(pause);
    VX_OP(unPause);
}

namespace {
AudioMixer& mixer() {
    return Engine::current().service<AudioMixer>();
}
// For queries and teardown: never creates the mixer, and copes with no engine.
AudioMixer* existingMixer() {
    return Engine::hasCurrent() ? Engine::current().findService<AudioMixer>() : nullptr;
}
}  // namespace

void AudioSource::play() {
    AudioMixer& m = mixer();
    // Must run before the handle is overwritten: afterwards the old voice could not be stopped on
    // its own and would sound along with the new one.
    m.stopVoice(playback_.voice);
    playback_.voice = m.startVoice(*this, clip, true, 1.f, 0);
    // A null or empty clip still ends the old voice but does not count as a start.
    if (clip && clip->frames() > 0) ++playback_.starts;
}

void AudioSource::playOneShot(AudioClipPtr oneShot, float volumeScale) {
    if (!oneShot) {
        log::error("AudioSource on '" + gameObject().name() + "': playOneShot without a clip");
        return;
    }
    if (oneShot->frames() == 0) return;
    // The returned handle is dropped, so time() and setTime() never refer to a one-shot.
    mixer().startVoice(*this, std::move(oneShot), false, volumeScale, 0);
    ++playback_.starts;
}

void AudioSource::playScheduled(double audioClockTime) {
    AudioMixer& m = mixer();
    m.stopVoice(playback_.voice);
    // NaN, infinities and negative times become 0, so llround gets a finite value; -2.5 gives
    // start frame 0.
    const double t = std::isfinite(audioClockTime) ? std::max(0.0, audioClockTime) : 0.0;
    const auto startFrame = static_cast<std::int64_t>(std::llround(t * AudioMixer::kSampleRate));
    playback_.voice = m.startVoice(*this, clip, true, 1.f, startFrame);
    if (clip && clip->frames() > 0) ++playback_.starts;
}

void AudioSource::stop() {
    if (AudioMixer* m = existingMixer()) m->stopVoicesOf(*this);
    // Back to the default handle, so time() no longer asks about the stopped voice.
    playback_.voice = {};
}

void AudioSource::pause() {
    if (AudioMixer* m = existingMixer()) m->pauseVoicesOf(*this, true);
}

void AudioSource::unPause() {
    if (AudioMixer* m = existingMixer()) m->pauseVoicesOf(*this, false);
}

bool AudioSource::isPlaying() const {
    const AudioMixer* m = existingMixer();
    return m && m->anyVoiceActive(*this);
}

float AudioSource::time() const {
    const AudioMixer* m = existingMixer();
    return m ? static_cast<float>(m->voiceTime(playback_.voice)) : 0.f;
}

void AudioSource::setTime(float seconds) {
    if (AudioMixer* m = existingMixer()) m->setVoiceTime(playback_.voice, seconds);
}

std::string AudioSource::clipName() const {
    return clip ? clip->name() : std::string();
}

void AudioSource::onEnable() {
    // onDisable stops the source, so enabling it again plays the clip from its beginning, not from
    // where it was.
    if (playOnAwake && clip) play();
}

void AudioSource::onDisable() {
    stop();
}

void AudioSource::onDestroy() {
    stop();
}

}  // namespace vx
