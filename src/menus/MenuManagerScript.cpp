/*
 * Runs the main menu: its panels, the mode choice, the gun store, free cash and the outside pages.
 * Panel changes go through SetUiPanel, which shows one panel and lets StoreChecker switch the gun
 * stand and the buy controls to match. The previewed gun is CurrentGun, while buying and the lock
 * state use the index saved in the preferences, so GunSelect writes both. Currency, owned guns and
 * the chosen mode live in the preferences; the refresh methods read them back from there, so a
 * change has to be stored before the screen is refreshed.
 */
#include "menus/MenuManagerScript.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "ads/GoogleAdMobController.h"
#include "ads/RewardDispatch.h"
#include "ads/ShowToast.h"
#include "audio/SoundManager.h"
#include "menus/LevelSelection.h"
#include "menus/Links.h"
#include "menus/MenuUtil.h"
#include "mission/GameManager.h"
#include "mission/GameManagerNew.h"
#include "mission/MissionMode.h"
#include "mission/SavedKeys.h"
#include "platform/engine/App.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/PrefStore.h"
#include "platform/engine/Time.h"
#include "platform/sdk/AnalyticsSdk.h"

VX_REFLECT_RECORD(MenuManagerScript::StoreGun, StoreGun, "StoreGun") {
    VX_FIELD(name);
    VX_FIELD(damage);
    VX_FIELD(range);
    VX_FIELD(fireRate);
    VX_FIELD(magazine);
    VX_FIELD(reserve);
}

VX_REFLECT(MenuManagerScript) {
    VX_STATIC(instance);
    VX_FIELD(uiPanel);
    VX_FIELD(DisplayGuns);
    VX_FIELD(GunsDescription);
    VX_FIELD(GunActiveImage);
    VX_FIELD(Buy);
    VX_FIELD(BtnSelect);
    VX_FIELD(Lockimg);
    VX_FIELD(M1Selectore);
    VX_FIELD(M2Selectore);
    VX_FIELD(NosufficentCoin);
    VX_FIELD(GunManager);
    VX_FIELD(GunDamgeValue);
    VX_FIELD(GunForceValue);
    VX_FIELD(GunRangeValue);
    VX_FIELD(GunFireRate);
    VX_FIELD(totalCurrency);
    VX_FIELD(DamageTxt);
    VX_FIELD(StabilityTxt);
    VX_FIELD(FireRate);
    VX_FIELD(RangTxt);
    VX_FIELD(GunPrice);
    VX_FIELD(StoreGuns);
    VX_FIELD(currentpanel);
    VX_FIELD(CurrenEnv);
    VX_FIELD(GunPriceText);
    VX_STATIC(GetFreecash);
    VX_STATIC(LastselectedGun);
    VX_STATIC(CurrentGun);
    VX_STATIC(iscash);
    VX_OP(SetUiPanel);
    VX_OP(StoreChecker);
    VX_OP(Play);
    VX_OP(Mode1);
    VX_OP(Mode2);
    VX_OP(WeaponStore);
    VX_OP(ModeSelection);
    VX_OP(Setting);
    VX_OP(BackSetting);
    VX_OP(QuitPanel);
    VX_OP(YesQuit);
    VX_OP(QuitNo);
    VX_OP(Quit);
    VX_OP(ModeButtons);
    VX_OP(ModeSelector);
    VX_OP(ModeSelectionFun);
    VX_OP(DelyLevels);
    VX_OP(GunSelect);
    VX_OP(GunUnlocker);
    VX_OP(GunPurchase);
    VX_OP(GunUpgardeSysytem);
    VX_OP(UpdateCurrency);
    VX_OP(GetcashRV);
    VX_OP(Wvfmoney);
    VX_OP(GiveCash);
    VX_OP(rewardcash);
    VX_OP(ShareGame);
    VX_OP(RateUs);
    VX_OP(MoreGames);
    VX_OP(Readpolicy);
    VX_OP(CarStunt);
    VX_OP(Shooting);
    VX_OP(BikeStunt);
    VX_OP(BusSmiulator);
    VX_OP(ParkingGame);
}

using menus::objectAt;
using menus::setActive;

namespace {

// Position of the gun store in uiPanel. Play, Mode1 and WeaponStore pass the same index as a
// literal 3, so moving the panel means changing them too.
constexpr int kStorePanel = 3;

SoundManager* sounds() {
    return SoundManager::instance.get();
}

void click() {
    if (SoundManager* s = sounds()) s->ButtonClickSound();
}

void setText(const vx::Ref<vx::Text>& label, std::string text) {
    if (vx::Text* t = label.get()) t->text = std::move(text);
}

void fill(const vx::Ref<vx::Image>& bar, float amount) {
    if (vx::Image* image = bar.get()) image->setFillAmount(amount);
}

// The gun whose buy / select state the store shows: the saved selection.
int savedGun() {
    // The clamp keeps a damaged saved index from naming a lock key or price of a gun that does not
    // exist.
    return menus::savedIntInRange(keys::CurrentGunIndex, 0, MenuManagerScript::kGunCount - 1);
}

void requestRewarded() {
    if (GoogleAdMobController* ads = GoogleAdMobController::Instance.get()) ads->ShowQuorinAdmobRewarded();
}

}  // namespace

// ---- start-up and panels ----------------------------------------------------------

void MenuManagerScript::awake() {
    // Restores normal speed whatever scale was in force, since the turntable and the loading bars
    // run on scaled time.
    vx::Time::setTimeScale(1.f);
}

// The order matters: lock entries exist before any store state is shown, CurrentGun is set before
// its stats are drawn, and the gun is displayed only after all the display models are hidden. When
// a game manager has LevelChecked set, the menu goes to the level list of the saved mode.
void MenuManagerScript::start() {
    instance = this;
    if (GoogleAdMobController* ads = GoogleAdMobController::Instance.get()) ads->RequestAndLoadRewardedAd();
    GetFreecash = false;
    iscash = false;
    vx::PrefStore& store = vx::prefs();
    {
        vx::PrefStore::Transaction save(store);
        // Writes 0 only where no entry exists, so a gun already bought keeps its 1.
        for (int i = 0; i < kGunCount - 1; ++i)
            if (!store.hasKey(keys::LockedGun(i))) store.setInt(keys::LockedGun(i), 0);
    }
    if (GameManager::LevelChecked) ModeSelectionFun();
    if (GameManagerNew::LevelChecked) ModeSelectionFun();
    setText(GunPriceText, "0");
    // LastselectedGun is static and so outlives the menu scene: the gun picked last in this run is
    // previewed again. The clamp keeps the index within the gun lists' intended range.
    CurrentGun = std::clamp(LastselectedGun, 0, kGunCount - 1);
    for (const vx::Ref<vx::GameObject>& g : DisplayGuns) setActive(g.get(), false);
    showGun(CurrentGun, true);
    setText(GunPriceText, std::to_string(priceOf(CurrentGun)));
    GunUpgardeSysytem();
    UpdateCurrency();
    StoreChecker();
    if (GoogleAdMobController* ads = GoogleAdMobController::Instance.get()) {
        ads->OnShowBannerNormalTop();
        ads->OnHideBannerRectangleBottomLeft();
    }
    ModeSelector();
}

void MenuManagerScript::SetUiPanel(int index) {
    // Stored before StoreChecker runs, which decides from it whether the gun stand is visible. An
    // index that matches no panel hides them all.
    currentpanel = index;
    for (int i = 0; i < static_cast<int>(uiPanel.size()); ++i) setActive(objectAt(uiPanel, i), i == index);
    StoreChecker();
}

void MenuManagerScript::StoreChecker() {
    if (currentpanel == kStorePanel) {
        setActive(GunManager.get(), true);
        // Refreshes the buy controls each time the store is checked while open, as the selected
        // gun or its lock may have changed since.
        GunUnlocker();
    } else {
        setActive(GunManager.get(), false);
    }
}

void MenuManagerScript::Play() {
    SetUiPanel(3);
    click();
}
void MenuManagerScript::Mode1() {
    SetUiPanel(3);
    click();
}
void MenuManagerScript::Mode2() {
    SetUiPanel(4);
    click();
}
void MenuManagerScript::WeaponStore() {
    click();
    SetUiPanel(3);
}
void MenuManagerScript::ModeSelection() {
    SetUiPanel(5);
    click();
}
void MenuManagerScript::Setting() {
    SetUiPanel(1);
    click();
}
void MenuManagerScript::BackSetting() {
    SetUiPanel(0);
}
void MenuManagerScript::QuitPanel() {
    SetUiPanel(4);
    click();
}
void MenuManagerScript::YesQuit() {
    SetUiPanel(3);
    click();
}
void MenuManagerScript::QuitNo() {
    SetUiPanel(0);
    click();
}
void MenuManagerScript::Quit() {
    vx::app().quit();
}

// ---- mode choice -----------------------------------------------------------------

void MenuManagerScript::ModeButtons(int modeNum) {
    CurrenEnv = modeNum;
    // Saved before ModeSelector is called, because that method takes the mode from the store and
    // not from CurrenEnv.
    vx::prefs().setInt(keys::modeselected, modeNum);
    ModeSelector();
}

vx::Ref<vx::GameObject>& MenuManagerScript::selectorOf(std::size_t row) {
    // Each mode's marker field, in the order of the mode table.
    static_assert(kModes.size() == 2, "a new mode brings its selector field here");
    return row == 0 ? M1Selectore : M2Selectore;
}

void MenuManagerScript::ModeSelector() {
    const int mode = LevelSelection::savedMode();
    // An unknown saved number leaves the markers as they are instead of turning all of them off.
    if (!modeNumbered(mode)) return;
    for (std::size_t i = 0; i < kModes.size(); ++i) setActive(selectorOf(i).get(), kModes[i].number == mode);
}

// Opens the level panel of the saved mode and redraws its list. CurrentDescriptionSetting also
// makes the newest open level current, so coming here discards an earlier pick. Without a
// registered list only the panel changes.
void MenuManagerScript::ModeSelectionFun() {
    const MissionMode* mode = modeNumbered(LevelSelection::savedMode());
    if (!mode) return;
    SetUiPanel(mode->levelsPanel);
    if (LevelSelection* list = LevelSelection::instance.get()) {
        list->LevelSelectorSetting();
        list->CurrentDescriptionSetting();
        list->AllLevelButton();
    }
    click();
}

void MenuManagerScript::DelyLevels() {
    if (LevelSelection* list = LevelSelection::instance.get()) list->AllLevelButton();
}

// ---- gun store -------------------------------------------------------------------

int MenuManagerScript::priceOf(int gun) const {
    // A gun without a price entry counts as 0, which keeps a short GunPrice list from being read
    // past its end.
    if (gun < 0 || gun >= static_cast<int>(GunPrice.size())) return 0;
    return GunPrice[static_cast<std::size_t>(gun)];
}

// The three lists run in parallel: one index names the model, the description and the active mark
// of the same gun.
void MenuManagerScript::showGun(int gun, bool on) {
    setActive(objectAt(DisplayGuns, gun), on);
    setActive(objectAt(GunsDescription, gun), on);
    setActive(objectAt(GunActiveImage, gun), on);
}

void MenuManagerScript::GunSelect(int GunIndex) {
    // The old gun has to be hidden before CurrentGun changes, since afterwards its index is gone
    // and both would stay visible.
    showGun(CurrentGun, false);
    CurrentGun = std::clamp(GunIndex, 0, kGunCount - 1);
    showGun(CurrentGun, true);
    setText(GunPriceText, std::to_string(priceOf(CurrentGun)));
    // Must precede StoreChecker below: GunUnlocker reads this saved index to choose between the
    // buy and select buttons.
    vx::prefs().setInt(keys::CurrentGunIndex, CurrentGun);
    if (SoundManager* s = sounds()) s->WeaponButtonClickSound();
    LastselectedGun = CurrentGun;
    StoreChecker();
    GunUpgardeSysytem();
}

void MenuManagerScript::GunUnlocker() {
    const int g = savedGun();
    // Gun 0 counts as owned whatever its entry says; another gun needs a saved value above 0.
    if (vx::prefs().getInt(keys::LockedGun(g)) <= 0 && g != 0) {
        setActive(BtnSelect.get(), false);
        setActive(Buy.get(), true);
        setActive(Lockimg.get(), true);
    } else {
        setActive(Buy.get(), false);
        setActive(BtnSelect.get(), true);
        setActive(Lockimg.get(), false);
        vx::sdk::analytics().logEvent("newgun_unlock");
    }
}

// Buys the gun of the saved selection. A balance equal to the price is enough: 5000 with a price
// of 3000 leaves 2000, and with a price of 5000 leaves 0. A refused purchase changes no saved
// value and shows the notice; both outcomes refresh the currency label and the buttons.
void MenuManagerScript::GunPurchase() {
    const int g = savedGun();
    const int p = priceOf(g);
    vx::PrefStore& store = vx::prefs();
    if (store.getInt(keys::TotalCurrency) < p) {
        setActive(NosufficentCoin.get(), true);
    } else {
        // The gun and its price are saved together: a crash keeps both or neither.
        vx::PrefStore::Transaction save(store);
        store.setInt(keys::LockedGun(g), 1);
        store.setInt(keys::TotalCurrency, store.getInt(keys::TotalCurrency) - p);
    }
    UpdateCurrency();
    GunUnlocker();
}

// Rates gun c against the best value in the store for each property, so the strongest gun fills
// its bar. With damages 20, 40 and 50 the first gun gets 20 / 50 = 0.4. The texts show the gun's
// own figures, not the shares. An index outside StoreGuns returns empty bars and "0" texts.
MenuManagerScript::GunStats MenuManagerScript::statsOf(int c) const {
    GunStats s{0.f, 0.f, 0.f, 0.f, "0", "0", "0", "0"};
    if (c < 0 || c >= static_cast<int>(StoreGuns.size())) return s;
    // The record's fireRate is treated as seconds between shots: 0.1 gives 600 per minute. A
    // higher result is therefore better, as with the other properties, and zero or less gives 0
    // instead of a division by zero.
    auto perMinute = [](const StoreGun& g) { return g.fireRate > 0.f ? 60.f / g.fireRate : 0.f; };
    float bestDamage = 0.f, bestRange = 0.f, bestRounds = 0.f, bestRate = 0.f;
    for (const StoreGun& g : StoreGuns) {
        bestDamage = std::max(bestDamage, static_cast<float>(g.damage));
        bestRange = std::max(bestRange, g.range);
        // Magazine and reserve are compared as one sum: 30 and 90 count as 120, although the label
        // shows 30+90.
        bestRounds = std::max(bestRounds, static_cast<float>(g.magazine + g.reserve));
        bestRate = std::max(bestRate, perMinute(g));
    }
    // When no gun has a value above 0 the share is 0, which avoids dividing by zero; the clamp
    // also lifts negative values to 0.
    auto share = [](float v, float best) { return best > 0.f ? std::clamp(v / best, 0.f, 1.f) : 0.f; };
    const StoreGun& g = StoreGuns[static_cast<std::size_t>(c)];
    s.damage = share(static_cast<float>(g.damage), bestDamage);
    s.range = share(g.range, bestRange);
    s.rounds = share(static_cast<float>(g.magazine + g.reserve), bestRounds);
    s.fireRate = share(perMinute(g), bestRate);
    s.damageText = std::to_string(g.damage);
    s.rangeText = menus::floatText(g.range) + " m";
    s.roundsText = std::to_string(g.magazine) + "+" + std::to_string(g.reserve);
    s.fireRateText = menus::floatText(std::round(perMinute(g))) + "/min";
    return s;
}

void MenuManagerScript::GunUpgardeSysytem() {
    const GunStats s = statsOf(CurrentGun);
    fill(GunDamgeValue, s.damage);
    setText(DamageTxt, s.damageText);
    fill(GunRangeValue, s.range);
    setText(RangTxt, s.rangeText);
    // The GunForceValue bar and the StabilityTxt label carry the ammunition figures, whatever
    // their names suggest.
    fill(GunForceValue, s.rounds);
    setText(StabilityTxt, s.roundsText);
    fill(GunFireRate, s.fireRate);
    setText(FireRate, s.fireRateText);
}

// The label does not follow the store by itself, so this has to run after each change of the
// balance.
void MenuManagerScript::UpdateCurrency() {
    setText(totalCurrency, std::to_string(vx::prefs().getInt(keys::TotalCurrency)));
}

// ---- free cash -------------------------------------------------------------------

void MenuManagerScript::GetcashRV() {
    // The flag is set and the claim registered before the ad is requested, so an answer finds
    // both. The callback is a static method, so it does not depend on this menu still existing.
    GetFreecash = true;
    vx::ads::claimReward(GetFreecash, *this, &cashAfterLeaving);
    requestRewarded();
}

void MenuManagerScript::Wvfmoney() {
    iscash = true;
    vx::ads::claimReward(iscash, *this, &cashAfterLeaving);
    requestRewarded();
}

namespace {
void saveFreeCash() {
    vx::PrefStore& store = vx::prefs();
    // Plain addition would overflow a 32-bit int once the balance passes 2147478647, hence the
    // saturating helper.
    store.setInt(keys::TotalCurrency, menus::addSaturated(store.getInt(keys::TotalCurrency), 5000));
}
void confirmFreeCash() {
    ShowToast::showGainToast("5000$ Added");
    vx::sdk::analytics().logEvent("reward_GetCash");
}
}  // namespace

void MenuManagerScript::addCash() {
    saveFreeCash();
    UpdateCurrency();
    // Refreshes the label a second time after 2 seconds. The method is named by a string, so
    // renaming UpdateCurrency means changing it here and in VX_REFLECT.
    invoke("UpdateCurrency", 2.f);
    confirmFreeCash();
}

void MenuManagerScript::cashAfterLeaving() {
    // Cash is saved progress: it is paid whichever screen is open now.
    saveFreeCash();
    // The label is refreshed through instance, as the menu that asked for the ad may be gone; with
    // no menu registered the cash is still saved and confirmed.
    if (MenuManagerScript* menu = instance.get()) menu->UpdateCurrency();
    confirmFreeCash();
}

void MenuManagerScript::GiveCash() {
    addCash();
}
void MenuManagerScript::rewardcash() {
    addCash();
}

// ---- outside pages ---------------------------------------------------------------

void MenuManagerScript::ShareGame() {
    // The reference stays valid because links() returns an object that lives until the program
    // ends.
    const std::string& page = links().storePage;
    if (page.empty())
        vx::log::error("No address is configured for the store page (content/config/links.json)");
    // Unlike openLink, a missing address does not stop the action: the title is shared alone,
    // without the second line.
    vx::app().shareText(page.empty() ? "Vantorax GAME" : "Vantorax GAME\n" + page);
}

void MenuManagerScript::RateUs() {
    // The second argument appears only in the log, when the address is empty; the same holds for
    // the handlers below.
    openLink(links().storePage, "store page");
}
void MenuManagerScript::MoreGames() {
    openLink(links().developerPage, "developer page");
}
void MenuManagerScript::Readpolicy() {
    openLink(links().privacyPolicy, "privacy policy");
}
void MenuManagerScript::CarStunt() {
    openLink(links().carStunt, "car stunt game page");
}
void MenuManagerScript::Shooting() {
    openLink(links().shooting, "shooting game page");
}
void MenuManagerScript::BikeStunt() {
    openLink(links().bikeStunt, "bike stunt game page");
}
void MenuManagerScript::BusSmiulator() {
    openLink(links().busSimulator, "bus simulator page");
}
void MenuManagerScript::ParkingGame() {
    openLink(links().parkingGame, "parking game page");
}
