/*
 * Builds every catalogue sound once into a list of name and clip pairs. shared() constructs its
 * bank on first use, and lookups only read the list.
 */
#include "audio/SoundBank.h"

#include "audio/SoundSynth.h"

namespace vx::audio {

SoundBank::SoundBank() {
    for (const SoundSynth::Entry& e : SoundSynth::catalogue()) clips_.emplace_back(e.name, e.make());
}

const SoundBank& SoundBank::shared() {
    static const SoundBank bank;
    return bank;
}

AudioClipPtr SoundBank::find(std::string_view name) const {
    // Linear scan in catalogue order; the first match would win among duplicates.
    for (const auto& [n, clip] : clips_)
        if (n == name) return clip;
    return nullptr;
}

std::vector<std::string> SoundBank::names() const {
    std::vector<std::string> out;
    out.reserve(clips_.size());
    for (const auto& entry : clips_) out.push_back(entry.first);
    return out;
}

}  // namespace vx::audio
