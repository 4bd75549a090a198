#pragma once
// The one component that talks to the mobile ads SDK. Lives in the boot scene,
// registers itself as `Instance` and survives every later scene load; a second
// controller that starts while one is registered destroys its own object.
// Screens call its operations through `Instance`. Main thread only: the SDK is
// asked to raise its events on the main thread, and every answer that still
// arrives on another thread is moved there before it touches anything.
//
// It keeps one interstitial and one rewarded ad loaded, shows the top and
// rectangle banners on request, and runs the reward dispatch `tohfadedo`
// (the table is in ads/RewardDispatch.h) when a user has earned a reward.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/UIControls.h"
#include "platform/sdk/AdsSdk.h"

class GoogleAdMobController final : public vx::Component {
    VX_COMPONENT(GoogleAdMobController)
public:
    // Keyword of every interstitial and rewarded request.
    static constexpr const char* kRequestKeyword = "vantorax-sniper-game";
    // The physical test device, besides the emulator marker.
    static constexpr const char* kTestDeviceId = "3F2A9C61B07D4E58A1C6F09B2D7E4A13";

    // The registered controller; null until the first one starts, never cleared.
    static inline vx::Ref<GoogleAdMobController> Instance;

    // Handles owned by the controller; each is destroyed through the SDK before
    // its field is given a new one. Hiding a banner keeps the destroyed handle.
    std::shared_ptr<vx::sdk::BannerView> _bannerView;
    std::shared_ptr<vx::sdk::BannerView> rectbannerview;
    std::shared_ptr<vx::sdk::InterstitialAd> interstitialAd;
    std::shared_ptr<vx::sdk::RewardedAd> rewardedAd;
    std::shared_ptr<vx::sdk::RewardedInterstitialAd> rewardedInterstitialAd;  // nothing fills it
    // Unused.
    float deltaTime = 0.f;
    // Scene bindings; the controller raises none of them.
    std::vector<vx::ButtonBinding> OnAdLoadedEvent, OnAdFailedToLoadEvent, OnAdOpeningEvent,
        OnAdFailedToShowEvent, OnUserEarnedRewardEvent, OnAdClosedEvent, OnIntclose1;
    std::string BannerId = "vantorax-banner";
    std::string RectBannerId = "vantorax-rect-banner";  // unread: the rectangle also uses BannerId
    std::string InterstitialId = "vantorax-interstitial";
    std::string RewardedId = "vantorax-rewarded";

    // Registers the first controller, sets up the SDK and starts it.
    void start() override;
    // The SDK's initialisation callback (SDK thread): the first loads follow on
    // the main thread, through the SDK's main-thread executor.
    void HandleInitCompleteAction(const vx::sdk::InitializationStatus& initstatus);

    // ---- requests --------------------------------------------------------------
    // Destroy the held ad, then request a new one; a failed load leaves the slot
    // empty (no retry).
    void RequestAndLoadInterstitialAd();
    void RequestAndLoadRewardedAd();
    void RequestInt1game() { RequestAndLoadInterstitialAd(); }
    void RequestRewardedgame() { RequestAndLoadRewardedAd(); }
    void Onrewardedclosed() { RequestAndLoadRewardedAd(); }
    // Interstitial closed: a new one is requested, and Intbool runs 1 s later.
    void Intclosed1();
    void Intbool() {}
    // A request carrying the request keyword.
    vx::sdk::AdRequest CreateAdRequest() const;

    // Subscribe the controller's handlers to a freshly loaded ad.
    void RegisterEventHandlers(const std::shared_ptr<vx::sdk::InterstitialAd>& ad);
    void RegisterEventHandlers(const std::shared_ptr<vx::sdk::RewardedAd>& ad);
    void RegisterEventHandlers(const std::shared_ptr<vx::sdk::RewardedInterstitialAd>& ad);
    void RegisterReloadHandler(const std::shared_ptr<vx::sdk::RewardedAd>& ad);
    void RegisterReloadHandler(const std::shared_ptr<vx::sdk::RewardedInterstitialAd>& ad);

    // ---- banners (each show replaces the banner held in its slot) ----------------
    void OnShowBannerNormalTop();            // 320 x 50, top centre
    void ShowBannerAdgameplay();             // anchored adaptive, full width, top centre
    void OnShowBannerRectangleBottomLeft();  // 300 x 250, bottom-left corner
    void HideBannerAd();                     // destroys the held top banner, if any
    void OnHideBannerRectangleBottomLeft();  // destroys the held rectangle banner, if any
    void OnBannerAdLoaded() {}
    void OnBannerAdLoadFailed(const vx::sdk::LoadAdError& error) { (void)error; }
    // Loads the scene "MainScene 1".
    void LoadTest();

    // ---- full-screen formats ----------------------------------------------------
    // Shows the held interstitial if the SDK can show it and logs
    // "interstitial1_shown"; otherwise nothing.
    void OnShowInterstitial();
    void DestroyInterstitialAd();
    // Every rewarded feature's entry point: the primary rewarded ad if it can be
    // shown, else the second network's if QuorinAds has one ready, else nothing
    // (the caller's reward flag stays set).
    void ShowQuorinAdmobRewarded();
    // The primary rewarded ad only.
    void ShowRewardedAd();
    void ShowRewardedInterstitialAd();
    // The reward dispatch: every set reward flag, and every claim the latest
    // rewarded ad covered, is cleared and granted in the table's order
    // (vx::ads::dispatchRewards). Main thread.
    void tohfadedo();
    // App-open placeholders: they show nothing.
    void ShowAdIfAvailable() {}
    void showAppOpenAD() {}
    void Showopenadp2();
    void P2() {}
    void Adshow() {}
    void openloadngfalse() {}

    // Console and tests: whether a held ad can be shown now.
    bool interstitialReady() const { return interstitialAd && interstitialAd->canShowAd(); }
    bool rewardedReady() const { return rewardedAd && rewardedAd->canShowAd(); }

private:
    // The loading routine of both full-screen formats: lets go of the ad held
    // in `slot`, requests a new one and stores the answer there only when it
    // answers the format's latest request (`requests` counts them). An older
    // answer that lands late is destroyed: it must not take the place of, or
    // destroy, a newer ad that may already be on screen.
    template <class Ad>
    void requestAndLoad(std::shared_ptr<Ad> GoogleAdMobController::*slot,
                        std::uint64_t GoogleAdMobController::*requests, const std::string& adUnitId);
    // The handlers of a freshly loaded ad of each format.
    void subscribeLoaded(const std::shared_ptr<vx::sdk::InterstitialAd>& ad);
    void subscribeLoaded(const std::shared_ptr<vx::sdk::RewardedAd>& ad);
    // Empties a full-screen slot. Its ad is destroyed at once unless it is on
    // screen; then it goes when its show ends, so a watched ad still pays.
    void releaseHeld(std::shared_ptr<vx::sdk::FullScreenAd> ad);
    // Shows the held rewarded ad; it pays through the reward dispatch.
    void showRewarded();
    // `ad` is about to show: it stays alive until it has left the screen.
    void goesOnScreen(std::shared_ptr<vx::sdk::FullScreenAd> ad);
    // Closed or failed: `ad` has left the screen.
    void leftScreen(const vx::sdk::FullScreenAd* ad);
    // Calls leftScreen when `ad` is closed or fails to show. Subscribed before
    // the format's own handlers, so a reload on close finds the ad off screen.
    void watchScreenExit(vx::sdk::FullScreenAd& ad);
    void showBanner(std::shared_ptr<vx::sdk::BannerView>& slot, vx::sdk::AdSize size,
                    vx::sdk::AdPosition position);
    // The earned-reward callback of an ad about to show: it pays what that show covers.
    vx::sdk::RewardCallback rewardToDispatch();
    // Close handler of the rewarded formats: Intbool 1 s later.
    void scheduleIntbool();

    std::uint64_t interstitialRequests_ = 0, rewardedRequests_ = 0;
    // Full-screen ads between show() and their closed or failed event.
    std::vector<std::shared_ptr<vx::sdk::FullScreenAd>> onScreen_;
};
