/*
 * Applies two saved volumes and plays one-shot sounds. Volumes travel through the preference
 * store: the slider handlers write to it, and the two Check methods read it back and set the
 * sources, so saving must come before applying. awake() publishes the instance through which other
 * components reach the manager; start() seeds the store on a first run, moves the sliders and
 * applies the volumes. The one-shot operations share one helper that skips an unset source.
 */
#include "audio/SoundManager.h"

#include "mission/SavedKeys.h"
#include "platform/engine/App.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/PrefStore.h"

VX_REFLECT(SoundManager) {
    VX_STATIC(instance);
    VX_FIELD(Music);
    VX_FIELD(Sound);
    VX_FIELD(Musictext);
    VX_FIELD(soundtext);
    VX_FIELD(MusicOff);
    VX_FIELD(soundOff);
    VX_FIELD(MusicONbtn);
    VX_FIELD(soundOnbtn);
    VX_FIELD(General_GamePlaySound);
    VX_FIELD(bulletHit);
    VX_FIELD(EnemyDie);
    VX_FIELD(Loading);
    VX_FIELD(LevelComplete);
    VX_FIELD(LevelFailed);
    VX_FIELD(typingSound);
    VX_FIELD(levelStartSound);
    VX_FIELD(Level2Annous);
    VX_FIELD(Level3Fir);
    VX_FIELD(stempedSound);
    VX_FIELD(HeadShotSound);
    VX_FIELD(CameraSound);
    VX_FIELD(EnmySpotd);
    VX_FIELD(Clicksound);
    VX_FIELD(WeaponBtnClick);
    VX_FIELD(Audsources);
    VX_OP(CheckSoundVolume);
    VX_OP(CheckMusicVolume);
    VX_OP(VolumeSlider);
    VX_OP(MusicSlider);
    VX_OP(ButtonClickSound);
    VX_OP(WeaponButtonClickSound);
    VX_OP(BulletHitSoundFun);
    VX_OP(EnemyKillSound);
    VX_OP(HeadshotFun);
    VX_OP(EnemySpotted);
    VX_OP(LevelStartSoundPlay);
    VX_OP(GameCompleteSound);
    VX_OP(TypingSoundFun);
    VX_OP(Level2AnnousmantFun);
    VX_OP(Level5FireingFun);
    VX_OP(Level5FireingStopFun);
    VX_OP(StempedFun);
}

namespace {
// A saved volume outside the slider's 0..1 (an edited store) is applied clamped.
float savedVolume(std::string_view key) {
    const float v = vx::prefs().getFloat(key);
    // NaN fails both comparisons, so it takes the error path along with out-of-range values: 1.7
    // becomes 1, while -0.2 and NaN become 0. The store itself is not corrected here.
    if (v >= 0.f && v <= 1.f) return v;
    const float fixed = v > 1.f ? 1.f : 0.f;  // NaN reads as silence
    vx::log::error("Saved volume \"" + std::string(key) + "\" is " + vx::formatFloat(v) +
                   ", outside 0..1; using " + vx::formatFloat(fixed));
    return fixed;
}

void restart(const vx::Ref<vx::AudioSource>& source) {
    if (vx::AudioSource* s = source.get()) s->play();
}
}  // namespace

void SoundManager::awake() {
    instance = this;
}

void SoundManager::start() {
    vx::PrefStore& store = vx::prefs();
    // Any nonzero flag keeps the saved volumes. The flag is written after both volumes are set.
    if (store.getInt(keys::firsttime) == 0) {
        store.setFloat(keys::Sound, 1.f);
        store.setFloat(keys::Music, 1.f);
        store.setInt(keys::firsttime, 1);
    }
    // Setting a slider may run its value-changed binding, which saves the same value again.
    if (vx::Slider* s = Sound.get()) s->setValue(store.getFloat(keys::Sound));
    if (vx::Slider* m = Music.get()) m->setValue(store.getFloat(keys::Music));
    // Applied explicitly because either slider may be unset, and then no handler would run for it.
    CheckSoundVolume();
    CheckMusicVolume();
}

void SoundManager::CheckSoundVolume() {
    // Read once before the loop, so a bad saved value is logged once rather than for each source.
    const float v = savedVolume(keys::Sound);
    for (const vx::Ref<vx::AudioSource>& ref : Audsources)
        if (vx::AudioSource* s = ref.get()) s->volume = v;
}

void SoundManager::CheckMusicVolume() {
    if (vx::AudioSource* s = General_GamePlaySound.get()) s->volume = savedVolume(keys::Music);
}

void SoundManager::VolumeSlider() {
    vx::Slider* s = Sound.get();
    if (!s) return;
    // Saved first because CheckSoundVolume() takes the value from the store, not from the slider.
    vx::prefs().setFloat(keys::Sound, s->value());
    CheckSoundVolume();
}

void SoundManager::MusicSlider() {
    vx::Slider* m = Music.get();
    // Without the slider nothing is saved or applied, so the music keeps its current volume.
    if (!m) return;
    vx::prefs().setFloat(keys::Music, m->value());
    CheckMusicVolume();
}

void SoundManager::ButtonClickSound() {
    restart(Clicksound);
}
void SoundManager::WeaponButtonClickSound() {
    restart(WeaponBtnClick);
}
void SoundManager::BulletHitSoundFun() {
    restart(bulletHit);
}
void SoundManager::EnemyKillSound() {
    restart(EnemyDie);
}
void SoundManager::HeadshotFun() {
    restart(HeadShotSound);
}
void SoundManager::EnemySpotted() {
    restart(EnmySpotd);
}
void SoundManager::LevelStartSoundPlay() {
    restart(levelStartSound);
}
void SoundManager::GameCompleteSound() {
    restart(LevelComplete);
}
void SoundManager::TypingSoundFun() {
    restart(typingSound);
}
void SoundManager::Level2AnnousmantFun() {
    restart(Level2Annous);
}
void SoundManager::Level5FireingFun() {
    // The level 5 gunfire plays on the Level3Fir source, the same one that Level5FireingStopFun()
    // stops.
    restart(Level3Fir);
}
void SoundManager::StempedFun() {
    restart(stempedSound);
}

void SoundManager::Level5FireingStopFun() {
    if (vx::AudioSource* s = Level3Fir.get(); s && s->isPlaying()) s->stop();
}
