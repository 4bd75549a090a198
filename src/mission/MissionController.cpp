/*
 * Runs a mission from loading to its end for both modes, with the differences taken from `mode_`
 * and the derived class's flags from `statics_`. start switches on the level's objects and fills
 * the HUD, and update refreshes health and ammo and watches for the pause key. The mission ends in
 * Onlevelcomplete, which pays and unlocks, or in Onlevelfail, which names a cause. Revives and
 * other rewards pass through requestReward, and the matching grant methods restore the controls
 * and the time scale. Panels, pause and the objective view share the global time scale, so each
 * path that freezes it relies on another to restore it.
 */
#include "mission/MissionController.h"

#include <string>

#include "ads/GoogleAdMobController.h"
#include "ads/RewardDispatch.h"
#include "ads/ShowToast.h"
#include "audio/SoundManager.h"
#include "menus/LevelSelection.h"
#include "menus/Links.h"
#include "menus/MenuUtil.h"
#include "mission/ActiveController.h"
#include "mission/LevelController.h"
#include "mission/LevelHandler.h"
#include "mission/MissionUi.h"
#include "mission/SavedKeys.h"
#include "platform/engine/App.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/PrefStore.h"
#include "platform/engine/Time.h"
#include "platform/fps/InputBindings.h"
#include "platform/fps/LookInput.h"
#include "platform/fps/PlayerAvatar.h"
#include "platform/fps/WeaponRack.h"
#include "platform/sdk/AnalyticsSdk.h"
#include "weapons/WeaponBehavior.h"

using mission::setActive;

VX_REFLECT_RECORD(MissionController::Pedistrians, Pedistrians, "Pedistrians") {
    VX_FIELD(name);
    VX_FIELD(people);
}

const std::vector<std::string>& vxEnumNames(FailReason) {
    static const std::vector<std::string> names{"NONE", "TIME", "CIVILIAN", "ESCAPED", "AMMO", "KILLED"};
    return names;
}

std::string_view failReasonLine(FailReason reason) {
    switch (reason) {
        case FailReason::TIME:
            return "TIME UP: the clock ran out";
        case FailReason::CIVILIAN:
            return "CIVILIAN SHOT: never fire on civilians";
        case FailReason::ESCAPED:
            return "TARGET ESCAPED: a target reached an exit";
        case FailReason::AMMO:
            return "OUT OF AMMO: every round is spent";
        case FailReason::KILLED:
            return "KILLED IN ACTION: you were taken down";
        case FailReason::NONE:
            break;
    }
    // Reached for NONE and for a value outside the enum, so the panel has a text in either case.
    return "The mission could not be completed";
}

namespace {

// The value at which the health bar is full: a player revived with 200 points sees it at 200 / 500
// = 0.4.
constexpr float kFullHealth = 500.f;
constexpr float kRevivedHealth = 200.f;
constexpr float kExtraTime = 120.f;

// May be null, so callers test the result and carry on without ads.
GoogleAdMobController* ads() {
    return GoogleAdMobController::Instance.get();
}
// Adds to the saved cash; near the int limit it holds there instead of wrapping negative.
void addCash(int amount) {
    vx::prefs().setInt(keys::TotalCurrency,
                       menus::addSaturated(vx::prefs().getInt(keys::TotalCurrency), amount));
}
SoundManager* sounds() {
    return SoundManager::instance.get();
}
LevelHandler* handler() {
    return LevelHandler::instance.get();
}

void logEvent(std::string_view name) {
    vx::sdk::analytics().logEvent(name);
}

// The entry of a per-level list for the current level, or null.
template <class List>
auto* levelEntry(List& list) {
    // Levels count from 1 and lists from 0, so level 3 reads index 2. A level beyond the end of
    // the list gives null, which callers treat as nothing to do.
    const int i = currentLevel() - 1;
    return i >= 0 && i < static_cast<int>(list.size()) ? &list[static_cast<std::size_t>(i)] : nullptr;
}

}  // namespace

// ---- level start and objectives -------------------------------------------------

void MissionController::awake() {
    // Everything below indexes per-level lists by the current level.
    clampCurrentLevel();
}

void MissionController::start() {
    registerInstance();
    levelstart = false;
    // Arms the out-of-ammo sequence again. The two flags after it are statics that outlive the
    // scene, so a value left by an earlier level is cleared here.
    newonce = false;
    *statics_.SkipLevelBol = false;
    *statics_.isdoublereward = false;
    setActive(TouchControlsRoot, true);
    setActive(FPSCanvas, true);
    *statics_.LevelChecked = false;
    // Activating the level's objects registers their LevelHandler, so this must come before
    // handler() is read for the target count below.
    LevelLoaded();
    LevelDescriptionFun();
    ShowLevelTxtFun();
    invoke("StartBtnFun", 4.f);
    mission::setNumber(LevelNum, currentLevel());
    // Shows the goal that fits the level: helicopter hits where the mode counts them, otherwise
    // kills.
    if (LevelHandler* h = handler())
        mission::setNumber(TotalEnemyTxt,
                           mode_->countsHelicopterHits(currentLevel()) ? h->HitHeliTarget : h->EnemyKill);
    // The HUD stays hidden during the objective view; ObjectiveCameraoff brings it up, and BackKey
    // will not pause until then.
    setActive(Gameplaycanves, false);
    if (GoogleAdMobController* a = ads()) {
        a->OnShowBannerNormalTop();
        a->OnHideBannerRectangleBottomLeft();
    }
    levelNewDescriptionFun();
    logLevelEvent(mode_->events.start);
    // A flag left set from an earlier shot would make update record a bullet camera as soon as
    // this level starts.
    if (vx::fps::PlayerAvatar* p = vx::fps::PlayerAvatar::instance.get()) p->bulletTime = false;
}

void MissionController::update() {
    vx::fps::PlayerAvatar* player = vx::fps::PlayerAvatar::instance.get();
    if (vx::Image* bar = PlayerH.get(); bar && player) bar->setFillAmount(player->hitPoints / kFullHealth);
    // The bullet time ends at contact; the level is still in its final shot until it completes.
    if (player && player->bulletTime && levelstart) bulletCameraSeen_ = true;
    if (const vx::fps::InputBindings* in = player ? player->inputBindings.get() : nullptr;
        in && in->pausePress())
        BackKey();
    WeaponBehavior* weapon = WeaponBehavior::instance.get();
    // Nothing below can run without a weapon; health and the pause key are handled above so that
    // they still work.
    if (!weapon) return;
    mission::setNumber(BulletLeft, weapon->bulletsLeft);
    mission::setNumber(Ammo, weapon->ammo);
    // Both the magazine and the reserve must be empty. newonce lets the sequence start once, since
    // this condition stays true on the following frames.
    if (weapon->ammo <= 0 && weapon->bulletsLeft <= 0 && !newonce) {
        AmmoZeroFun();
        newonce = true;
    }
}

void MissionController::LevelLoaded() {
    // Entry i belongs to level i + 1: on level 3 only index 2 is switched on and the others are
    // switched off.
    for (std::size_t i = 0; i < LevelToActive.size(); ++i)
        setActive(LevelToActive[i], currentLevel() == static_cast<int>(i) + 1);
}

void MissionController::LevelDescriptionFun() {
    // Hides all descriptions first, so that a level without an entry shows none instead of a stale
    // one.
    for (auto& d : levelDescriptionTxt) setActive(d, false);
    if (auto* d = levelEntry(levelDescriptionTxt)) setActive(*d, true);
}

void MissionController::ShowLevelTxtFun() {
    mission::setNumber(getLevelNumber, currentLevel());
}

void MissionController::levelNewDescriptionFun() {
    // Walks the strings without showing them, as the level screens always did.
    for ([[maybe_unused]] const std::string& line : LevelNewDescriotion) {
    }
}

void MissionController::StartBtnFun() {
    setActive(ObjectiveStartBtn, true);
}

void MissionController::Objectiveashow() {
    // Freezes the game while the objective is on screen; ObjectiveCameraoff sets the scale back to
    // 1.
    vx::Time::setTimeScale(0.f);
}

void MissionController::ObjectiveCameraoff() {
    vx::Time::setTimeScale(1.f);
    if (LevelHandler* h = handler()) setActive(h->ObjectiveCamera, false);
    setActive(Gameplaycanves, true);
}

void MissionController::StartboolFunc() {
    // This flag lets LevelHandler's clock run, lets BackKey pause and lets update record the
    // bullet camera.
    levelstart = true;
}

void MissionController::levelSartSoundFun() {
    if (SoundManager* s = sounds()) s->LevelStartSoundPlay();
}

void MissionController::KillEnemyShown() {
    mission::setNumber(NumEnemyKill, EnemyKillcount);
}

void MissionController::TargetHeliFun() {
    mission::setNumber(NumEnemyKill, TargetHeli);
}

void MissionController::TotalKillOnHeadFun() {
    mission::setNumber(HeadShotCount, EnemyKillOnHead);
}

void MissionController::HeadShotAnimFunc() {
    // Switching off before on gives a fresh activation even when the object is still showing an
    // earlier headshot.
    setActive(HeadshotAnim, false);
    setActive(HeadshotAnim, true);
    invoke("CancleHeadShow", 2.f);
}

void MissionController::CancleHeadShow() {
    setActive(HeadshotAnim, false);
}

void MissionController::ShowKillAnimFun() {
    setActive(KillCityzenAnim, true);
    invoke("ShowKillAnimFunOff", 2.f);
}

void MissionController::ShowKillAnimFunOff() {
    setActive(KillCityzenAnim, false);
}

void MissionController::HeliBlast(vx::Transform* pos) {
    // Without a prefab or a position there is no blast, and the mission goes on.
    if (HeliBlastPrefab && pos) vx::instantiate(*HeliBlastPrefab, pos->position(), pos->rotation());
}

void MissionController::BigHeliBlast(vx::Transform* pos) {
    if (BigHeliBlastPrefab && pos) vx::instantiate(*BigHeliBlastPrefab, pos->position(), pos->rotation());
}

// Overwrites the animation flags of each person in the current level's group, then applies them
// and sends the person to their goal. Entries that are empty or lack a LevelController are
// skipped.
void MissionController::RunPedestrians(const PedestrianFlags& f) {
    Pedistrians* group = levelEntry(peopletorun);
    if (!group) return;
    for (auto& person : group->people) {
        vx::GameObject* g = person.get();
        LevelController* lc = g ? g->getComponent<LevelController>() : nullptr;
        if (!lc) continue;
        lc->IsTalking = f.istalking;
        lc->IsWalking = f.iswalking;
        lc->IsFastRunning = f.isfastruning;
        lc->IsPhoneTalking = f.isphonetalking;
        lc->IsRifleRun = f.isRifleRun;
        lc->IsHandCrouch = f.ishandscrouch;
        // In a mode without these two flags the values set on the character itself are kept rather
        // than overwritten by defaults.
        if (mode_->twelveFlagPedestrians) {
            lc->IsBikeRider = f.isbikerider;
            lc->ISRifleCrouchNewPose = f.isriflecrouch;
        }
        lc->IsHandsUp = f.ishandsup;
        lc->IsTyping = f.istypingpar;
        lc->IsPrying = f.ispraying;
        lc->IsRuning = f.isruning;
        // Has to follow the assignments above, because it reads the flags at the moment of the
        // call.
        lc->Pedestrian_Animation();
        lc->FindDistination();
    }
}

void MissionController::MakePedestriansRun() {
    PedestrianFlags f;
    // The other flags keep the struct's defaults, and RunPedestrians writes those over the
    // characters' earlier values.
    f.isruning = true;
    RunPedestrians(f);
}

void MissionController::AmmoZeroFun() {
    // Recorded now because the failure itself comes 2.5 + 0.3 = 2.8 s later, and noteFailCause
    // keeps whichever cause was noted first.
    noteFailCause(FailReason::AMMO);
    setActive(bulletLeftPanel, true);
    invoke("AmmoZeroPanelOffFun", 2.5f);
}

void MissionController::AmmoZeroPanelOffFun() {
    setActive(bulletLeftPanel, false);
    invoke("Onlevelfail", 0.3f);
}

// ---- completion ------------------------------------------------------------------

void MissionController::RateUsPanelFun() {
    // The rating panel comes up on each fourth level until `rateus` is saved as non-zero. Level 8
    // can show it, while level 7 goes straight to completion.
    if (currentLevel() % 4 != 0 || vx::prefs().getInt(keys::rateus) != 0) {
        Onlevelcomplete();
        return;
    }
    setActive(RateUsPanel, true);
}

void MissionController::RateUs() {
    openLink(links().storePage, "store page");
    // Saved as soon as the store page is opened, whatever the player does there, so the panel is
    // not offered again.
    vx::prefs().setInt(keys::rateus, 1);
    invoke("Onlevelcomplete", 1.f);
    logEvent(mode_->events.rateus);
}

void MissionController::Onlevelcomplete() {
    // Time keeps running for 2.8 s behind the completion panel before StopTSLevelCom freezes it.
    invoke("StopTSLevelCom", 2.8f);
    setActive(TouchControlsRoot, false);
    setActive(FPSCanvas, false);
    setActive(RateUsPanel, false);
    LevelHandler* h = handler();
    // Without a handler the level still completes and unlocks, with a reward of 0.
    const int reward = h ? h->WinScore : 0;
    {
        // The reward and the unlock are saved together: a crash between them
        // must not leave a paid level locked (replaying it would pay again).
        vx::PrefStore::Transaction save(vx::prefs());
        addCash(reward);
        mission::setNumber(Cashtext, reward);
        if (h) mission::setNumber(TotalEnemyKillCOmp, h->EnemyKill);
        setActive(LevelComplete, true);
        if (SoundManager* s = sounds()) s->GameCompleteSound();
        // Stops the level clock, so that it cannot run out and ask for a revive after the win.
        LevelHandler::isGameOver = true;
        UnlockLevel();
    }
    if (GoogleAdMobController* a = ads()) a->OnShowInterstitial();
    if (mode_->level5SoundStep && currentLevel() == 5)
        if (SoundManager* s = sounds()) s->Level5FireingStopFun();
    logLevelEvent(mode_->events.completed);
}

namespace {
// Opens the level after `level` when `level` is the newest open one of the mode.
void unlockAfter(int level, std::string_view progressKey) {
    const int progress = vx::prefs().getInt(progressKey);
    // With a progress of 3, finishing level 4 stores 4, while replaying level 2 changes nothing.
    // The last level has no successor, so it stores nothing.
    if (level != keys::kLevelCount && level == progress + 1) vx::prefs().setInt(progressKey, progress + 1);
}
}  // namespace

void MissionController::UnlockLevel() {
    unlockAfter(currentLevel(), mode_->progressKey);
}

void MissionController::StopTSLevelCom() {
    vx::Time::setTimeScale(0.f);
}

void MissionController::VictoryEffectFun() {
    setActive(TouchControlsRoot, false);
    setActive(FPSCanvas, false);
}

void MissionController::VictoryEffectFunOff() {
    setActive(VictoryEffectCnv, false);
}

void MissionController::NextMission() {
    // Completion froze the game, and the scale is global, so it is restored before the next level
    // loads.
    vx::Time::setTimeScale(1.f);
    setActive(Loading, true);
    OnNext();
    setActive(LevelComplete, false);
}

void MissionController::OnNext() {
    // After the last level the player returns to the main menu. A value above kLevelCount matches
    // neither branch and loads nothing.
    if (LevelSelection::LoadLevel == keys::kLevelCount) {
        startLevelLoad(kMainMenuScene);
        return;
    }
    if (LevelSelection::LoadLevel < keys::kLevelCount) {
        // LoadLevel is a static, so the new number survives the scene load that follows.
        LevelSelection::LoadLevel += 1;
        LevelLoaded();
        if (mode_->blockingNextLoad)
            vx::Engine::current().loadScene(mode_->scene);
        else
            startLevelLoad(mode_->scene);
    }
}

// The name is taken by value because the coroutine goes on after its caller returns; a view could
// outlive its text.
vx::Routine MissionController::LevelLoad(std::string sceneName) {
    // The shared pointer lives in the coroutine and keeps the load alive while it is polled once
    // per frame.
    std::shared_ptr<vx::AsyncLoad> load = vx::Engine::current().loadSceneAsync(sceneName);
    while (!load->isDone) co_await vx::nextFrame();
}

void MissionController::startLevelLoad(std::string_view scene) {
    startRoutine("LevelLoad", LevelLoad(std::string(scene)));
}

// ---- failure and revives -----------------------------------------------------------

void MissionController::noteFailCause(FailReason reason) {
    // The first cause wins: when ammo runs out and a target escapes during the 2.8 s delay, the
    // reason stays AMMO.
    if (pendingFail_ == FailReason::NONE) pendingFail_ = reason;
}

FailReason MissionController::failCause() const {
    // A declined offer names its own cause; otherwise what set the failure going.
    if (mission::activeInHierarchy(HealthRevivePanel)) return FailReason::KILLED;
    if (mission::activeInHierarchy(TimeReviePanel)) return FailReason::TIME;
    if (pendingFail_ != FailReason::NONE) return pendingFail_;
    // The last resort when no panel is up and no cause was noted: hit points at or below zero mean
    // killed, otherwise the general text is used.
    if (vx::fps::PlayerAvatar* p = vx::fps::PlayerAvatar::instance.get(); p && p->hitPoints <= 0.f)
        return FailReason::KILLED;
    return FailReason::NONE;
}

void MissionController::Onlevelfail() {
    // The panel keeps the reason of the first failure.
    if (!mission::activeInHierarchy(LevelFailed)) {
        // Must run before TimeReviePanel is hidden below, since failCause recognises a declined
        // time offer by that panel being visible.
        failReason = failCause();
        mission::setText(FailReasonText, failReasonLine(failReason));
    }
    setActive(TouchControlsRoot, false);
    setActive(FPSCanvas, false);
    setActive(TimeReviePanel, false);
    vx::Time::setTimeScale(0.f);
    setActive(LevelFailed, true);
    if (GoogleAdMobController* a = ads()) a->OnShowInterstitial();
    logLevelEvent(mode_->events.fail);
}

void MissionController::LevelFailedNow() {
    Onlevelfail();
}

void MissionController::LevelFailedHealth() {
    // Fails first and hides the panel afterwards: failCause reads the visible health panel as
    // KILLED, and the reverse order would lose that cause.
    Onlevelfail();
    setActive(HealthRevivePanel, false);
}

void MissionController::ShowRevivePanel() {
    // LevelHandler can ask for this on several frames in a row, and a mission that already shows
    // its result must not get a revive offer on top.
    if (mission::activeInHierarchy(LevelComplete) || mission::activeInHierarchy(LevelFailed)) return;
    setActive(TimeReviePanel, true);
    vx::Time::setTimeScale(0.f);
}

void MissionController::ShowHealthRevivePanel() {
    // Keeps damage that arrives after the mission has ended from covering the result panel.
    if (mission::activeInHierarchy(LevelComplete) || mission::activeInHierarchy(LevelFailed)) return;
    setActive(TouchControlsRoot, false);
    setActive(FPSCanvas, false);
    setActive(HealthRevivePanel, true);
    vx::Time::setTimeScale(0.f);
}

void MissionController::OnTimeRevive() {
    requestReward(*statics_.isrevive);
}

void MissionController::GetTimeOnReviv() {
    vx::Time::setTimeScale(1.f);
    // Replaces the remaining time instead of adding to it, as the clock has run out;
    // GetTimeOnPause adds.
    if (LevelHandler* h = handler()) h->timer = kExtraTime;
    setActive(TimeReviePanel, false);
    setActive(TouchControlsRoot, true);
    setActive(FPSCanvas, true);
    ShowToast::showToastMessage("Extra Time Added");
    logEvent(mode_->events.timeRevive);
}

void MissionController::OnHealthReviveRV() {
    requestReward(*statics_.isHealthRevive);
}

void MissionController::GetHealthOnRevive() {
    vx::Time::setTimeScale(1.f);
    if (vx::fps::PlayerAvatar* p = vx::fps::PlayerAvatar::instance.get()) {
        p->hitPoints = kRevivedHealth;
        // Looking around is enabled again here, so that a player who was taken down can aim after
        // the revive.
        if (vx::fps::LookInput* look = p->lookComponent.get()) look->setEnabled(true);
    }
    setActive(HealthRevivePanel, false);
    setActive(TouchControlsRoot, true);
    setActive(FPSCanvas, true);
    if (vx::fps::PlayerAvatar* p = vx::fps::PlayerAvatar::instance.get())
        if (vx::fps::WeaponRack* rack = p->weaponRack.get()) rack->Reinitialize();
    ShowToast::showToastMessage("Health Revive");
    logEvent(mode_->events.healthRevive);
}

// ---- pause and rewards ---------------------------------------------------------------

void MissionController::Pause() {
    // The pausing itself is kept in pauseLevel so that BackKey can use it without requesting an
    // interstitial.
    pauseLevel();
    if (GoogleAdMobController* a = ads()) a->OnShowInterstitial();
}

void MissionController::pauseLevel() {
    vx::Time::setTimeScale(0.f);
    setActive(TouchControlsRoot, false);
    setActive(FPSCanvas, false);
    setActive(LevelPaused, true);
    if (SoundManager* s = sounds()) s->ButtonClickSound();
}

void MissionController::BackKey() {
    // The key toggles: with the pause panel up it resumes. This test comes first because the
    // frozen time scale would otherwise end the method below.
    if (mission::activeInHierarchy(LevelPaused)) {
        Resume();
        return;
    }
    const bool panelUp =
        mission::activeInHierarchy(LevelComplete) || mission::activeInHierarchy(LevelFailed) ||
        mission::activeInHierarchy(TimeReviePanel) || mission::activeInHierarchy(HealthRevivePanel) ||
        mission::activeInHierarchy(RateUsPanel);
    // The HUD (with its pause button) is up only while the level runs.
    if (panelUp || !levelstart || vx::Time::timeScale() <= 0.f || !mission::activeInHierarchy(Gameplaycanves))
        return;
    pauseLevel();
}

void MissionController::Resume() {
    if (SoundManager* s = sounds()) s->ButtonClickSound();
    setActive(LevelPaused, false);
    setActive(TouchControlsRoot, true);
    setActive(FPSCanvas, true);
    vx::Time::setTimeScale(1.f);
    if (mode_->bannerOnResumeAndSkip)
        if (GoogleAdMobController* a = ads()) a->OnHideBannerRectangleBottomLeft();
}

void MissionController::OnPuseTimeRevive() {
    requestReward(*statics_.isPauseRevive);
}

void MissionController::GetTimeOnPause() {
    vx::Time::setTimeScale(1.f);
    if (GoogleAdMobController* a = ads()) a->OnShowBannerNormalTop();
    // Adds to what is left: pausing with 45 s on the clock gives 45 + 120 = 165 s.
    if (LevelHandler* h = handler()) h->timer += kExtraTime;
    if (SoundManager* s = sounds()) s->ButtonClickSound();
    setActive(LevelPaused, false);
    setActive(TouchControlsRoot, true);
    setActive(FPSCanvas, true);
    ShowToast::showToastMessage("Extra Time Added");
    logEvent(mode_->events.timeRevive);
}

namespace {
void payDoubleReward(int reward) {
    addCash(reward);
    addCash(reward);
}
}  // namespace

void MissionController::DoubleRewardRV() {
    // Paid in cash even when the answer comes after the player has moved on.
    LevelHandler* h = handler();
    // The reward and the mode are copied into the callback, so it does not touch this controller
    // or the level handler, which may be gone when the answer comes.
    requestReward(*statics_.isdoublereward, [reward = h ? h->WinScore : 0, mode = mode_] {
        payDoubleReward(reward);
        ShowToast::showGainToast("Reward Doubled");
        logEvent(mode->events.rewardDoubled);
    });
}

void MissionController::GiveDoubleReward() {
    LevelHandler* h = handler();
    const int reward = h ? h->WinScore : 0;
    payDoubleReward(reward);
    // Multiplying as long long keeps a large reward from overflowing int in the display.
    mission::setNumber(Cashtext, 2LL * reward);
    setActive(doubleRbutton, false);
    setActive(doubleRtext, false);
    ShowToast::showGainToast("Reward Doubled");
    logEvent(mode_->events.rewardDoubled);
}

void MissionController::SkipLevelRV() {
    // An answer that comes after the player has left still counts the level as done.
    requestReward(*statics_.SkipLevelBol, [level = currentLevel(), mode = mode_] {
        // Uses the level captured at the request, because the player may be on another level by
        // now. unlockAfter ignores a level that is not the newest open one, so a repeat does no
        // harm to the progress.
        unlockAfter(level, mode->progressKey);
        ShowToast::showGainToast("Reward Skipped");
        logEvent(mode->events.rewardSkipped);
    });
}

void MissionController::SkipLevel() {
    // Opens the next level without paying WinScore; the progress is saved before the menu starts
    // loading.
    UnlockLevel();
    *statics_.LevelChecked = true;
    if (SoundManager* s = sounds()) s->ButtonClickSound();
    setActive(Loading, true);
    startLevelLoad(kMainMenuScene);
    ShowToast::showGainToast("Reward Skipped");
    if (mode_->bannerOnResumeAndSkip)
        if (GoogleAdMobController* a = ads()) a->OnHideBannerRectangleBottomLeft();
    logEvent(mode_->events.rewardSkipped);
}

void MissionController::Restart() {
    if (SoundManager* s = sounds()) s->ButtonClickSound();
    setActive(Loading, true);
    // Loads the active scene again, so start runs anew and resets the mission's flags.
    startLevelLoad(vx::activeSceneName());
}

void MissionController::MainMenu() {
    if (SoundManager* s = sounds()) s->ButtonClickSound();
    setActive(Loading, true);
    startLevelLoad(kMainMenuScene);
}

// ---- helpers ---------------------------------------------------------------------------

void MissionController::logLevelEvent(std::string_view base) const {
    // The level number is appended directly to the base name, so level 5 gives the base followed
    // by "5".
    std::string name(base);
    name += std::to_string(currentLevel());
    logEvent(name);
}

void MissionController::requestReward(bool& flag, std::function<void()> lasting) {
    // The flag names the reward that is being asked for, and it refers to a static, so it stays
    // valid when this controller is destroyed before the answer.
    flag = true;
    // The claim is registered before the ad is shown, so it is already in place when the ad's
    // result arrives. `lasting` is the part that has to work without this controller.
    vx::ads::claimReward(flag, *this, std::move(lasting));
    if (GoogleAdMobController* a = ads()) a->ShowQuorinAdmobRewarded();
}
