#pragma once
// The scene's sound manager: the game's one-shot interface and event sounds.
// Every scene that makes sounds holds one; the newest one created is the
// class-wide `instance`. Each one-shot operation restarts its source from the
// beginning; a source that is not set is skipped. Main thread only.

#include "platform/engine/AudioSource.h"
#include "platform/engine/Component.h"

class SoundManager final : public vx::Component {
    VX_COMPONENT(SoundManager)
public:
    // The sound manager created last; never cleared.
    static inline vx::Ref<SoundManager> instance;

    vx::Ref<vx::AudioSource> General_GamePlaySound;
    vx::Ref<vx::AudioSource> LevelComplete;
    vx::Ref<vx::AudioSource> levelStartSound;
    vx::Ref<vx::AudioSource> Level3Fir;
    vx::Ref<vx::AudioSource> HeadShotSound;
    vx::Ref<vx::AudioSource> EnmySpotd;
    vx::Ref<vx::AudioSource> Clicksound;

    void awake() override;

    void ButtonClickSound();
    void HeadshotFun();
    void EnemySpotted();
    void LevelStartSoundPlay();
    void GameCompleteSound();
    // Stops the scripted gunfire of level 5.
    void Level5FireingStopFun();
};
