/*
 * Connects an SDL output device to the engine's mixer. open() prepares the audio subsystem, opens
 * a paused device and then starts it, after which SDL's audio thread pulls samples through
 * callback(). mixer_ is shared between the two threads, so it is set before the device opens and
 * cleared only once the device is closed.
 */
#include "app/AudioDevice.h"

#include <cstdio>
#include <cstring>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <unistd.h>
#endif

#include <SDL.h>

#include "platform/engine/AudioMixer.h"

namespace vx::shell {

void AudioDevice::callback(void* user, unsigned char* stream, int len) {
    auto* self = static_cast<AudioDevice*>(user);
    // One frame is two floats, 8 bytes, so a buffer of 8192 bytes asks the mixer for 1024 frames.
    const int frames = len / static_cast<int>(2 * sizeof(float));
    if (self->mixer_)
        self->mixer_->mix(reinterpret_cast<float*>(stream), frames);
    else
        std::memset(stream, 0, static_cast<std::size_t>(len));
}

namespace {

// Standard error pointed at the null device for a scope (the sound libraries
// write straight to it); put back when the scope ends.
class QuietStderr {
public:
    explicit QuietStderr(bool on) {
#if defined(__unix__) || defined(__APPLE__)
        if (!on) return;
        // Text already buffered is flushed first, so it still reaches the real terminal.
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY);
        // Redirects only if the original was saved, because otherwise the destructor could not
        // restore it.
        if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
        if (null >= 0) ::close(null);
#else
        (void)on;
#endif
    }
    ~QuietStderr() {
#if defined(__unix__) || defined(__APPLE__)
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        ::close(saved_);
#endif
    }
    // A copy would restore and close the same saved descriptor twice.
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};

}  // namespace

bool AudioDevice::open(AudioMixer& mixer, std::string& error, bool quiet) {
    close();
    QuietStderr hush(quiet);
    // close() leaves the subsystem running, so a later open() skips this initialization.
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("no sound device: ") + SDL_GetError();
        return false;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = AudioMixer::kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &AudioDevice::callback;
    want.userdata = this;
    mixer_ = &mixer;
    // No changes allowed: SDL converts to whatever the hardware wants.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        mixer_ = nullptr;
        error = std::string("no sound device: ") + SDL_GetError();
        return false;
    }
    const char* d = SDL_GetCurrentAudioDriver();
    driver_ = d ? d : "";
    // Attached before the device is unpaused, so the mixer knows about the device before the first
    // callback asks for samples.
    mixer.setDeviceAttached(true);
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void AudioDevice::close() {
    // Makes a repeated close harmless, such as the destructor's after an explicit one.
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);  // waits for the callback to finish
    device_ = 0;
    if (mixer_) mixer_->setDeviceAttached(false);
    mixer_ = nullptr;
}

}  // namespace vx::shell
