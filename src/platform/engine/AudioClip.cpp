/*
 * Turns raw samples into an immutable clip that the mixer can index by whole frames without
 * further checks. Bad input is logged and answered with nullptr before a clip is constructed.
 */
#include "platform/engine/AudioClip.h"

#include <cmath>

#include "platform/engine/Log.h"

namespace vx {

AudioClip::AudioClip(Key, std::string name, int channels, int sampleRate, std::vector<float> samples)
    : name_(std::move(name)), channels_(channels), sampleRate_(sampleRate), samples_(std::move(samples)) {}

std::shared_ptr<const AudioClip> AudioClip::create(std::string name, int channels, int sampleRate,
                                                   std::vector<float> samples) {
    // Must come before the modulo below, which divides by this count.
    if (channels != 1 && channels != 2) {
        log::error("audio clip '" + name + "': " + std::to_string(channels) +
                   " channels (only 1 or 2 are supported)");
        return nullptr;
    }
    if (sampleRate < 1000 || sampleRate > 192000) {
        log::error("audio clip '" + name + "': sample rate " + std::to_string(sampleRate) +
                   " Hz is outside 1000..192000");
        return nullptr;
    }
    // An empty buffer passes, since 0 % 2 is 0, and makes a clip of zero frames;
    // AudioMixer::startVoice() refuses to play one.
    if (samples.size() % static_cast<std::size_t>(channels) != 0) {
        log::error("audio clip '" + name + "': " + std::to_string(samples.size()) +
                   " samples do not make whole frames of " + std::to_string(channels) + " channels");
        return nullptr;
    }
    for (float& s : samples)
        if (!std::isfinite(s)) s = 0.f;
    return std::make_shared<const AudioClip>(Key{}, std::move(name), channels, sampleRate,
                                             std::move(samples));
}

}  // namespace vx
