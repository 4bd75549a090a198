#pragma once
// The main menu's controller: its panels (exactly one shown), the mode choice,
// the gun store (six guns on a stand, stats, price, buy and select), the cash
// balance, free cash by rewarded ad, and the outside pages and share sheet.
// Apart from the start-up and the two cash grants of the reward dispatch,
// every operation is bound to a button of the "MainMenu" scene.
//
// Panels by index: 0 home, 1 settings, 2 level list of mode 1, 3 gun store,
// 4 quit confirmation, 5 mode selection, 6 level list of mode 2.
//
// A saved "CurrentGunIndex" outside 0..5 is used clamped to 0..5 (with an
// error line), so the store never reads outside the six guns. Main thread only.

#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/UIWidgets.h"

class MenuManagerScript final : public vx::Component {
    VX_COMPONENT(MenuManagerScript)
public:
    static constexpr int kGunCount = 6;

    // The menu controller of the current menu scene.
    static inline vx::Ref<MenuManagerScript> instance;

    std::vector<vx::Ref<vx::GameObject>> uiPanel;
    std::vector<vx::Ref<vx::GameObject>> DisplayGuns;      // per gun: the model on the stand
    std::vector<vx::Ref<vx::GameObject>> GunsDescription;  // per gun: its description block
    std::vector<vx::Ref<vx::GameObject>> GunActiveImage;   // per gun: the marker in the gun list
    vx::Ref<vx::GameObject> Buy, BtnSelect, Lockimg;
    vx::Ref<vx::GameObject> M1Selectore, M2Selectore;
    // The selection marker of the mode card of kModes[row].
    vx::Ref<vx::GameObject>& selectorOf(std::size_t row);
    vx::Ref<vx::GameObject> NosufficentCoin;
    vx::Ref<vx::GameObject> GunManager;  // the store's 3D stand; active only on panel 3
    vx::Ref<vx::Image> GunDamgeValue, GunForceValue, GunRangeValue, GunFireRate;
    vx::Ref<vx::Text> totalCurrency;
    vx::Ref<vx::Text> DamageTxt, StabilityTxt, FireRate, RangTxt;
    std::vector<int> GunPrice{0, 30000, 40000, 50000, 80000, 150000};

    // What each store gun does in play, as the weapon is tuned from the gun
    // table (the scene fills it from content/guns.json). The stat bars and
    // numbers are computed from these values, never made up.
    struct StoreGun {
        VX_RECORD(StoreGun)
        std::string name;
        int damage = 0;        // hit points per hit
        float range = 0.f;     // metres
        float fireRate = 0.f;  // seconds between shots
        int magazine = 0;      // rounds per magazine
        int reserve = 0;       // rounds carried besides the magazine
    };
    std::vector<StoreGun> StoreGuns;  // index = store gun
    int currentpanel = 0;
    int CurrenEnv = 0;
    vx::Ref<vx::Text> GunPriceText;

    // Reward flags of the two free-cash buttons; cleared at every menu start.
    static inline bool GetFreecash = false;
    static inline bool iscash = false;
    // The gun last chosen in this run (0 at application start) and the gun on the stand.
    static inline int LastselectedGun = 0;
    static inline int CurrentGun = 0;

    void awake() override;  // time scale back to 1
    void start() override;  // the start-up sequence

    void SetUiPanel(int index);
    void StoreChecker();
    void Play();
    void Mode1();
    void Mode2();
    void WeaponStore();
    void ModeSelection();
    void Setting();
    void BackSetting();
    void QuitPanel();
    void YesQuit();
    void QuitNo();
    void Quit();

    void ModeButtons(int modeNum);
    void ModeSelector();
    void ModeSelectionFun();
    void DelyLevels();

    void GunSelect(int GunIndex);
    void GunUnlocker();
    void GunPurchase();
    void GunUpgardeSysytem();
    void UpdateCurrency();

    void GetcashRV();
    void Wvfmoney();
    void GiveCash();
    void rewardcash();

    void ShareGame();
    void RateUs();
    void MoreGames();
    void Readpolicy();
    void CarStunt();
    void Shooting();
    void BikeStunt();
    void BusSmiulator();
    void ParkingGame();

    // The four stat rows of gun `c`: each bar is the gun's value over the best
    // value among the store's guns (so the best gun at something fills its bar),
    // and each number is the value itself. Fire rate counts shots per minute.
    struct GunStats {
        float damage, range, rounds, fireRate;  // bar fill amounts, 0..1
        std::string damageText, rangeText, roundsText, fireRateText;
    };
    GunStats statsOf(int c) const;

private:
    int priceOf(int gun) const;
    void showGun(int gun, bool on);
    void addCash();
    // The free cash of an ad whose answer came after this menu was left.
    static void cashAfterLeaving();
};
