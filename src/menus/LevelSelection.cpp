/*
 * Turns the saved progress of the chosen mode into what the level list shows, and turns button
 * presses and ad rewards into a current level or new progress. The display methods first fetch a
 * ModeLists through modeLists(), so an unknown saved mode makes them return without touching the
 * scene. Progress is a 0-based index while LoadLevel and the button arguments count from 1, so the
 * code converts between the two. Starting a level goes through LevelStartNow to loadlevels; an ad
 * unlock goes from LevelUnlockRV through the reward callback to unlockInMode and a redraw.
 */
#include "menus/LevelSelection.h"

#include "ads/GoogleAdMobController.h"
#include "ads/RewardDispatch.h"
#include "audio/SoundManager.h"
#include "menus/CurrentLevelOnDisplay.h"
#include "menus/MenuUtil.h"
#include "mission/MissionMode.h"
#include "mission/SavedKeys.h"
#include "platform/engine/App.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/PrefStore.h"
#include "platform/engine/UIControls.h"

VX_REFLECT(LevelSelection) {
    VX_STATIC(instance);
    VX_STATIC(LoadLevel);
    VX_STATIC(LevelUnlockRVbol);
    VX_STATIC(LevelUnlockRVbol1);
    VX_FIELD(WatchVideoImg0);
    VX_FIELD(WatchVideoImg1);
    VX_FIELD(LevelBtn);
    VX_FIELD(LevelBtn1);
    VX_FIELD(LevelDescription);
    VX_FIELD(LevelDescription1);
    VX_FIELD(LevelStar);
    VX_FIELD(LevelStar1);
    VX_FIELD(Loading);
    VX_OP(AllLevelButton);
    VX_OP(LevelSelectorSetting);
    VX_OP(CurrentDescriptionSetting);
    VX_OP(LevelChecker);
    VX_OP(LevelSelected);
    VX_OP(LevelSelectorCurrentBtn);
    VX_OP(CurrentDescrition);
    VX_OP(LevelStartNow);
    VX_OP(loadlevels);
    VX_OP(LevelUnlockRV);
    VX_OP(AfterWatchVideo);
    VX_OP(UnlockLevelOnReward);
}

using menus::childAt;
using menus::objectAt;
using menus::setActive;

namespace {

constexpr int kLastLevelIndex = keys::kLevelCount - 1;
constexpr int kLockChild = 0, kBadgeChild = 1, kHighlightChild = 2;

void click() {
    if (SoundManager* s = SoundManager::instance.get()) s->ButtonClickSound();
}

void showChildOf(const std::vector<vx::Ref<vx::GameObject>>& list, int i, int child, bool on) {
    setActive(childAt(objectAt(list, i), child), on);
}

}  // namespace

int LevelSelection::savedMode() {
    return vx::prefs().getInt(keys::modeselected);
}

int LevelSelection::savedProgress(int mode) {
    const MissionMode* m = modeNumbered(mode);
    // The -1 lets callers tell an unknown mode from progress 0, which is valid and means that only
    // the first level is open.
    return m ? menus::savedIntInRange(m->progressKey, 0, kLastLevelIndex) : -1;
}

bool LevelSelection::listsOf(int mode, ModeLists& out) {
    // Each mode's list fields, in the order of the mode table.
    static_assert(kModes.size() == 2, "a new mode brings its level-list fields here");
    // The pointers refer to this component's own vectors, so a ModeLists must not outlive it. The
    // 0 is a placeholder: progress is read only for the row that matches.
    const ModeLists lists[] = {{&LevelBtn, &WatchVideoImg0, &LevelDescription, 0},
                               {&LevelBtn1, &WatchVideoImg1, &LevelDescription1, 0}};
    for (std::size_t i = 0; i < kModes.size(); ++i)
        if (kModes[i].number == mode) {
            out = lists[i];
            out.progress = savedProgress(mode);
            return true;
        }
    return false;
}

void LevelSelection::onEnable() {
    instance = this;
}

void LevelSelection::start() {
    LevelUnlockRVbol = false;
    if (LevelSelection* self = instance.get()) self->AllLevelButton();
}

// Progress 4 hides the locks of buttons 0 to 4, gives button 5 its badge and marker in place of
// the lock, and hides marker 4. Buttons above the progress only have their Button component
// enabled.
void LevelSelection::AllLevelButton() {
    ModeLists m;
    if (!modeLists(m)) return;
    const std::vector<vx::Ref<vx::GameObject>>& B = *m.buttons;
    const std::vector<vx::Ref<vx::GameObject>>& V = *m.markers;
    const int P = m.progress;
    const int n = static_cast<int>(B.size());
    for (int i = 0; i < n; ++i) {
        if (i > P) {
            if (vx::GameObject* b = objectAt(B, i))
                if (auto* button = b->getComponent<vx::Button>()) button->setEnabled(true);
            continue;
        }
        showChildOf(B, i, kLockChild, false);
        // Each pass over an open button repeats this with the same values. At the last level there
        // is no P + 1 to offer, so only that level's own badge is hidden.
        if (P <= kLastLevelIndex - 1) {
            // The next level shows its video badge instead of its lock.
            showChildOf(B, P + 1, kBadgeChild, true);
            setActive(objectAt(V, P + 1), true);
            setActive(objectAt(V, P), false);
            showChildOf(B, P + 1, kLockChild, false);
        } else {
            showChildOf(B, P, kBadgeChild, false);
        }
    }
}

void LevelSelection::LevelSelectorSetting() {
    ModeLists m;
    if (!modeLists(m)) return;
    for (int i = 0; i < static_cast<int>(m.buttons->size()); ++i)
        showChildOf(*m.buttons, i, kHighlightChild, false);
    showChildOf(*m.buttons, m.progress, kHighlightChild, true);
}

void LevelSelection::CurrentDescriptionSetting() {
    ModeLists m;
    if (!modeLists(m)) return;
    for (const vx::Ref<vx::GameObject>& d : *m.descriptions) setActive(d.get(), false);
    setActive(objectAt(*m.descriptions, m.progress), true);
    // Replaces any level picked earlier: progress 6 makes level 7 current. CurrentDescrition
    // switches the text without touching LoadLevel.
    LoadLevel = m.progress + 1;
}

void LevelSelection::LevelChecker() {
    LevelSelectorSetting();
    CurrentDescriptionSetting();
}

void LevelSelection::LevelSelected(int index) {
    if (index < 1 || index > keys::kLevelCount) {
        vx::log::error("LevelSelection.LevelSelected: level " + std::to_string(index) + " is outside 1.." +
                       std::to_string(keys::kLevelCount));
        return;
    }
    LoadLevel = index;
    // The lists are 0-based, so level 7 highlights button 6 and shows description 6.
    LevelSelectorCurrentBtn(index);
    CurrentDescrition(index);
    click();
}

void LevelSelection::LevelSelectorCurrentBtn(int a) {
    ModeLists m;
    if (!modeLists(m)) return;
    for (int i = 0; i < static_cast<int>(m.buttons->size()); ++i)
        showChildOf(*m.buttons, i, kHighlightChild, false);
    showChildOf(*m.buttons, a - 1, kHighlightChild, true);
}

void LevelSelection::CurrentDescrition(int a) {
    ModeLists m;
    if (!modeLists(m)) return;
    for (const vx::Ref<vx::GameObject>& d : *m.descriptions) setActive(d.get(), false);
    setActive(objectAt(*m.descriptions, a - 1), true);
}

void LevelSelection::LevelStartNow() {
    setActive(Loading.get(), true);
    click();
    // The call is made by name, so the string has to match the loadlevels operation. The delay
    // equals the default duration of LoadingProgressBar.
    invoke("loadlevels", 4.f);
}

void LevelSelection::loadlevels() {
    // The mode is read when the delay ends, not when it starts; a number that is no mode loads
    // nothing.
    if (const MissionMode* mode = modeNumbered(savedMode())) vx::Engine::current().loadScene(mode->scene);
}

void LevelSelection::LevelUnlockRV() {
    // The flag is raised and the claim registered before the ad is requested, so both are in place
    // when an answer arrives. The mode is copied into the callback, so choosing another mode
    // meanwhile does not redirect the reward.
    LevelUnlockRVbol = true;
    // An answer that comes after this list is gone still opens the level in the mode it was asked in.
    vx::ads::claimReward(LevelUnlockRVbol, *this, [mode = savedMode()] {
        unlockInMode(mode);
        if (LevelSelection* list = instance.get()) list->AllLevelButton();
    });
    if (GoogleAdMobController* ads = GoogleAdMobController::Instance.get()) ads->ShowQuorinAdmobRewarded();
}

void LevelSelection::AfterWatchVideo() {
    // Must come first, because the refreshes below read the new progress back from the store.
    UnlockLevelOnReward();
    LevelSelectorSetting();
    CurrentDescriptionSetting();
    AllLevelButton();
    if (CurrentLevelOnDisplay* d = CurrentLevelOnDisplay::instance.get()) d->ScrollLevel();
}

void LevelSelection::UnlockLevelOnReward() {
    unlockInMode(savedMode());
}

void LevelSelection::unlockInMode(int mode) {
    const int P = savedProgress(mode);
    // The negative check also protects the next line, where an unknown mode has no table entry to
    // dereference. Progress 28 is saved as 29; at 29 nothing is written.
    if (P < 0 || P >= kLastLevelIndex) return;
    vx::prefs().setInt(modeNumbered(mode)->progressKey, P + 1);
}
