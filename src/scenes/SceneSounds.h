#pragma once
// The sound manager every scene brings: one object "SoundManager" with a child
// audio source per sound of the game, clips from the shared SoundBank. Call
// inside the scene assembler (between beginAssembly and endAssembly). Main thread.

class SoundManager;

namespace vx {
class Engine;
class Slider;
}  // namespace vx

namespace vx::scenes {

struct SoundManagerOptions {
    // The settings screen's sliders, when the scene has them: they are bound to
    // the manager's MusicSlider / VolumeSlider and set from the saved volumes.
    Slider* musicSlider = nullptr;
    Slider* soundSlider = nullptr;
    // Starts the music loop with the scene.
    bool music = true;
};

// Adds the scene's sound manager; it registers itself as SoundManager.instance
// when the assembly closes.
SoundManager* addSoundManager(Engine& engine, const SoundManagerOptions& options = {});

}  // namespace vx::scenes
