#pragma once
// The SDL sound device (48 kHz float stereo) that drives the engine's mixer:
// SDL's audio thread calls AudioMixer::mix, so the audio clock counts the
// samples actually played. Close it before the Engine goes. Main thread.

#include <string>

namespace vx {
class AudioMixer;
}

namespace vx::shell {

class AudioDevice {
public:
    ~AudioDevice() { close(); }
    // False with a message when no device opens (the mixer then stays its own
    // null backend). `quiet` keeps the sound libraries' own complaints (a
    // machine without a sound card) off the terminal: the message says it.
    bool open(AudioMixer& mixer, std::string& error, bool quiet = false);
    void close();
    bool isOpen() const { return device_ != 0; }
    const std::string& driver() const { return driver_; }

private:
    static void callback(void* user, unsigned char* stream, int len);
    unsigned device_ = 0;
    AudioMixer* mixer_ = nullptr;
    std::string driver_;
};

}  // namespace vx::shell
