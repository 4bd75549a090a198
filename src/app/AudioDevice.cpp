#include "app/AudioDevice.h"

#include <cstring>

#include <SDL.h>

#include "platform/engine/AudioMixer.h"

namespace vx::shell {

void AudioDevice::callback(void* user, unsigned char* stream, int len) {
    auto* self = static_cast<AudioDevice*>(user);
    const int frames = len / static_cast<int>(2 * sizeof(float));
    if (self->mixer_)
        self->mixer_->mix(reinterpret_cast<float*>(stream), frames);
    else
        std::memset(stream, 0, static_cast<std::size_t>(len));
}

bool AudioDevice::open(AudioMixer& mixer, std::string& error) {
    close();
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("no audio: ") + SDL_GetError();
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
        error = std::string("no audio device: ") + SDL_GetError();
        return false;
    }
    const char* d = SDL_GetCurrentAudioDriver();
    driver_ = d ? d : "";
    mixer.setDeviceAttached(true);
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void AudioDevice::close() {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);  // waits for the callback to finish
    device_ = 0;
    if (mixer_) mixer_->setDeviceAttached(false);
    mixer_ = nullptr;
}

}  // namespace vx::shell
