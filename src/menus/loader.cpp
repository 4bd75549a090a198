/*
 * Runs the boot screen. Start-up applies the quality rule, then branches on the saved acceptance:
 * a returning player goes straight to the countdown, a new one sees the privacy notice and waits
 * for Acceptit to start it. The countdown then requests the banner and loads the main menu by
 * timed calls.
 */
#include "menus/loader.h"

#include "ads/GoogleAdMobController.h"
#include "menus/Links.h"
#include "menus/MenuUtil.h"
#include "mission/SavedKeys.h"
#include "platform/engine/App.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/PrefStore.h"

VX_REFLECT(loader) {
    VX_FIELD(loadingpanel);
    VX_FIELD(privacypanel);
    VX_OP(SetQuality);
    VX_OP(Showsplashads);
    VX_OP(loadmainmenu);
    VX_OP(Readpolicy);
    VX_OP(Acceptit);
    VX_OP(showint);
}

void loader::start() {
    links();  // the outside pages are read once at start-up; errors show in the log now
    SetQuality();
    vx::PrefStore& store = vx::prefs();
    // Any non-zero value counts as accepted.
    if (store.getInt(keys::firstopen, keys::firstopenDefault) != 0) {
        menus::setActive(loadingpanel.get(), true);
        startCountdown();
        return;
    }
    menus::setActive(privacypanel.get(), true);
    vx::PrefStore::Transaction save(store);
    // The saturated sum keeps a huge saved balance from wrapping to a negative one.
    store.setInt(keys::TotalCurrency, menus::addSaturated(store.getInt(keys::TotalCurrency), 1000));
    store.setInt(keys::modeselected, 1);
}

// For example, 800 MB gives limit 2 without shadows, 1500 MB limit 1 without shadows, and 2500 MB
// limit 1 with shadows left as they were.
loader::QualityChange loader::qualityFor(int m) {
    if (m >= 2049 && m <= 3071) return {true, 1, false};
    if (m >= 1025 && m <= 2047) return {true, 1, true};
    if (m >= 101 && m <= 1023) return {true, 2, true};
    return {};
}

void loader::SetQuality() {
    vx::App& a = vx::app();
    const QualityChange q = qualityFor(a.deviceMemoryMB);
    // Memory outside the listed ranges leaves the current quality untouched.
    if (!q.changes) return;
    a.quality.textureLimit = q.textureLimit;
    if (q.setShadowsOff) a.quality.shadows = false;
}

void loader::Showsplashads() {
    if (GoogleAdMobController* ads = GoogleAdMobController::Instance.get()) ads->OnShowBannerNormalTop();
}

void loader::loadmainmenu() {
    vx::Engine::current().loadScene("MainMenu");
}

void loader::Readpolicy() {
    openLink(links().privacyPolicy, "privacy policy");
}

void loader::Acceptit() {
    menus::setActive(privacypanel.get(), false);
    vx::prefs().setInt(keys::firstopen, 1);
    startCountdown();
}

void loader::startCountdown() {
    // Both delays run from this call, so the menu loads 7.5 s after the banner request.
    invoke("Showsplashads", 1.5f);
    invoke("loadmainmenu", 9.f);
}

void loader::showint() {
    if (GoogleAdMobController* ads = GoogleAdMobController::Instance.get()) ads->OnShowInterstitial();
}
