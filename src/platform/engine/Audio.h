#pragma once
// The engine's audio in one include: clips, sources, the listener and the mixer.

#include "platform/engine/AudioClip.h"
#include "platform/engine/AudioListener.h"
#include "platform/engine/AudioMixer.h"
#include "platform/engine/AudioSource.h"
