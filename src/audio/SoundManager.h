#pragma once
// The scene's sound manager: the game's one-shot interface and event sounds and
// the two saved volumes ("Music", "Sound"). Every scene that makes sounds holds
// one; the newest one created is the class-wide `instance`. Each one-shot
// operation restarts its source from the beginning; a source that is not set is
// skipped. Main thread only.

#include <vector>

#include "platform/engine/AudioClip.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/Component.h"
#include "platform/engine/UIControls.h"
#include "platform/engine/UIWidgets.h"

class SoundManager final : public vx::Component {
    VX_COMPONENT(SoundManager)
public:
    // The sound manager created last; never cleared (the next scene's replaces it).
    static inline vx::Ref<SoundManager> instance;

    vx::Ref<vx::Slider> Music;  // settings slider; its value is the saved "Music" volume
    vx::Ref<vx::Slider> Sound;  // settings slider; its value is the saved "Sound" volume
    vx::Ref<vx::Text> Musictext, soundtext;
    vx::AudioClipPtr impact;  // kept for scene data; not reflected (clips have no path)
    vx::Ref<vx::GameObject> MusicOff, soundOff, MusicONbtn, soundOnbtn;
    vx::Ref<vx::AudioSource> General_GamePlaySound;  // the music; follows "Music"
    vx::Ref<vx::AudioSource> bulletHit;
    vx::Ref<vx::AudioSource> EnemyDie;
    vx::Ref<vx::AudioSource> Loading;
    vx::Ref<vx::AudioSource> LevelComplete;
    vx::Ref<vx::AudioSource> LevelFailed;
    vx::Ref<vx::AudioSource> typingSound;
    vx::Ref<vx::AudioSource> levelStartSound;
    vx::Ref<vx::AudioSource> Level2Annous;
    vx::Ref<vx::AudioSource> Level3Fir;
    vx::Ref<vx::AudioSource> stempedSound;
    vx::Ref<vx::AudioSource> HeadShotSound;
    vx::Ref<vx::AudioSource> CameraSound;
    vx::Ref<vx::AudioSource> EnmySpotd;
    vx::Ref<vx::AudioSource> Clicksound;
    vx::Ref<vx::AudioSource> WeaponBtnClick;
    // The sources whose volume follows the "Sound" setting.
    std::vector<vx::Ref<vx::AudioSource>> Audsources;

    // Registers `instance`.
    void awake() override;
    // Writes the first-run volumes once ("firsttime"), puts the sliders on the
    // saved volumes and applies them.
    void start() override;

    // Every source in `Audsources` gets the saved "Sound" volume.
    void CheckSoundVolume();
    // `General_GamePlaySound` gets the saved "Music" volume.
    void CheckMusicVolume();
    // Value-changed handlers of the `Sound` / `Music` sliders: save the slider's
    // value, then apply it.
    void VolumeSlider();
    void MusicSlider();

    void ButtonClickSound();
    void WeaponButtonClickSound();
    void BulletHitSoundFun();
    void EnemyKillSound();
    void HeadshotFun();
    void EnemySpotted();
    void LevelStartSoundPlay();
    void GameCompleteSound();
    void TypingSoundFun();
    void Level2AnnousmantFun();
    void Level5FireingFun();
    // Stops the scripted gunfire of level 5 (nothing when it is not playing).
    void Level5FireingStopFun();
    void StempedFun();
};
