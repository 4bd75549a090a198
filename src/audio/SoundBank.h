#pragma once
// The game's sounds by name ("click", "gunshot", "musicLoop", ...), made once
// on first use and shared for the rest of the run. Scene assemblers hand these
// clips to the sources of the sound manager and the weapons.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/AudioClip.h"

namespace vx::audio {

class SoundBank {
public:
    // The bank, synthesised on the first call (thread-safe); later calls are free.
    static const SoundBank& shared();

    // The clip of that name, or nullptr for an unknown name.
    AudioClipPtr find(std::string_view name) const;
    // All names, in the synthesiser's catalogue order.
    std::vector<std::string> names() const;
    std::size_t size() const { return clips_.size(); }

    // Makes a private bank (tests); shared() is the one the game uses.
    SoundBank();

private:
    std::vector<std::pair<std::string, AudioClipPtr>> clips_;
};

}  // namespace vx::audio
