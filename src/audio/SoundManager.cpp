#include "audio/SoundManager.h"

#include "platform/engine/GameObject.h"

VX_REFLECT(SoundManager) {
    VX_STATIC(instance);
    VX_FIELD(General_GamePlaySound);
    VX_FIELD(LevelComplete);
    VX_FIELD(levelStartSound);
    VX_FIELD(Level3Fir);
    VX_FIELD(HeadShotSound);
    VX_FIELD(EnmySpotd);
    VX_FIELD(Clicksound);
    VX_OP(ButtonClickSound);
    VX_OP(HeadshotFun);
    VX_OP(EnemySpotted);
    VX_OP(LevelStartSoundPlay);
    VX_OP(GameCompleteSound);
    VX_OP(Level5FireingStopFun);
}

namespace {
void restart(const vx::Ref<vx::AudioSource>& source) {
    if (vx::AudioSource* s = source.get()) s->play();
}
}  // namespace

void SoundManager::awake() { instance = this; }

void SoundManager::ButtonClickSound() { restart(Clicksound); }
void SoundManager::HeadshotFun() { restart(HeadShotSound); }
void SoundManager::EnemySpotted() { restart(EnmySpotd); }
void SoundManager::LevelStartSoundPlay() { restart(levelStartSound); }
void SoundManager::GameCompleteSound() { restart(LevelComplete); }

void SoundManager::Level5FireingStopFun() {
    if (vx::AudioSource* s = Level3Fir.get()) s->stop();
}
