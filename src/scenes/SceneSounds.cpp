/*
 * Builds the sound manager's object tree: a root carrying the SoundManager, a looping music source
 * and one child source per row of kEffects. A row names the manager field it fills, so a single
 * loop creates, assigns and lists the effects. The settings sliders are optional; each one given
 * is stored in the manager and bound to it by operation name.
 */
#include "scenes/SceneSounds.h"

#include <string>

#include "audio/SoundBank.h"
#include "audio/SoundManager.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/UIControls.h"

namespace vx::scenes {

namespace {

struct SourceSpec {
    // Pointer to member: picks the SoundManager reference that receives the created source,
    // applied with ->* in addSoundManager.
    Ref<AudioSource> SoundManager::*field;
    const char* object;
    const char* clip;
    bool loop;
};

// Every effect source with its clip. All of them follow the "Sound" setting.
constexpr SourceSpec kEffects[] = {
    {&SoundManager::bulletHit, "BulletHitSound", "bulletHit", false},
    {&SoundManager::EnemyDie, "EnemyDieSound", "enemyDown", false},
    {&SoundManager::Loading, "LoadingSound", "levelStart", false},
    {&SoundManager::LevelComplete, "LevelCompleteSound", "levelComplete", false},
    {&SoundManager::LevelFailed, "LevelFailedSound", "stamp", false},
    {&SoundManager::typingSound, "TypingSound", "typing", false},
    {&SoundManager::levelStartSound, "LevelStartSound", "levelStart", false},
    {&SoundManager::Level2Annous, "AnnouncementSound", "announcement", false},
    // Runs until the level's completion stops it.
    {&SoundManager::Level3Fir, "ScriptedFireSound", "gunfire", true},
    {&SoundManager::stempedSound, "StampSound", "stamp", false},
    {&SoundManager::HeadShotSound, "HeadShotSound", "headshot", false},
    {&SoundManager::CameraSound, "CameraSound", "weaponClick", false},
    {&SoundManager::EnmySpotd, "EnemySpottedSound", "enemySpotted", false},
    {&SoundManager::Clicksound, "ClickSound", "click", false},
    {&SoundManager::WeaponBtnClick, "WeaponClickSound", "weaponClick", false},
};

// Makes a source of its own on each call, even for a repeated clip: Loading and levelStartSound
// both name "levelStart" yet end up on separate child objects.
AudioSource* makeSource(Engine& engine, GameObject* parent, const char* name, const char* clip, bool loop,
                        bool playOnAwake) {
    GameObject* g = engine.createObject(name, parent);
    auto* s = g->addComponent<AudioSource>();
    s->clip = audio::SoundBank::shared().find(clip);
    s->loop = loop;
    s->playOnAwake = playOnAwake;
    return s;
}

// The operation is passed as text, so renaming the manager's method compiles without touching it
// and the two must be changed together. The binding is appended, which leaves earlier ones on the
// slider in place.
void bindSlider(Slider& slider, const char* op, GameObject* manager) {
    ButtonBinding b;
    b.target = op;
    b.targetObject = manager;
    slider.onValueChanged.push_back(std::move(b));
}

}  // namespace

SoundManager* addSoundManager(Engine& engine, const SoundManagerOptions& options) {
    GameObject* root = engine.createObject("SoundManager");
    auto* manager = root->addComponent<SoundManager>();
    manager->impact = audio::SoundBank::shared().find("bulletHit");

    AudioSource* music = makeSource(engine, root, "MusicSource", "musicLoop", true, options.music);
    // Kept out of Audsources, which takes only the kEffects sources: those follow the "Sound"
    // setting, while music has a slider of its own.
    manager->General_GamePlaySound = music;

    for (const SourceSpec& desc : kEffects) {
        AudioSource* s = makeSource(engine, root, desc.object, desc.clip, desc.loop, false);
        manager->*desc.field = s;
        manager->Audsources.emplace_back(s);
    }

    if (options.musicSlider) {
        manager->Music = options.musicSlider;
        bindSlider(*options.musicSlider, "SoundManager.MusicSlider", root);
    }
    if (options.soundSlider) {
        manager->Sound = options.soundSlider;
        bindSlider(*options.soundSlider, "SoundManager.VolumeSlider", root);
    }
    return manager;
}

}  // namespace vx::scenes
