/*
 * Registers this folder's two component types with the reflection system.
 */
#include "audio/AudioTypes.h"

#include "audio/LevelSoundsOnEvent.h"
#include "audio/SoundManager.h"
#include "platform/engine/Reflection.h"

void registerAudioTypes() {
    vx::registerTypes<LevelSoundsOnEvent, SoundManager>();
}
