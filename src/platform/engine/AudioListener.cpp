/*
 * Registers the listener with the mixer while it is enabled; disabling does nothing without a
 * current engine or a mixer.
 */
#include "platform/engine/AudioListener.h"

#include "platform/engine/AudioMixer.h"
#include "platform/engine/Engine.h"

namespace vx {

VX_REFLECT(AudioListener) {}

void AudioListener::onEnable() {
    Engine::current().service<AudioMixer>().listenerEnabled(*this);
}

void AudioListener::onDisable() {
    if (!Engine::hasCurrent()) return;
    if (AudioMixer* m = Engine::current().findService<AudioMixer>()) m->listenerDisabled(*this);
}

}  // namespace vx
