#pragma once
// The one component that talks to the mobile ads SDK. Lives in the boot scene,
// registers itself as `Instance` and survives every later scene load. Screens
// call its operations through `Instance`. Main thread only; SDK answers are
// moved to the main thread before they touch anything.

#include <memory>
#include <string>

#include "platform/engine/Component.h"
#include "platform/sdk/AdsSdk.h"

class GoogleAdMobController final : public vx::Component {
    VX_COMPONENT(GoogleAdMobController)
public:
    // The registered controller; null until the first one starts, never cleared.
    static inline vx::Ref<GoogleAdMobController> Instance;

    std::string BannerId = "vantorax-banner";
    std::string InterstitialId = "vantorax-interstitial";
    std::string RewardedId = "vantorax-rewarded";

    void start() override;

    // Replaces the held interstitial / rewarded ad by a freshly requested one.
    void RequestAndLoadInterstitialAd();
    void RequestAndLoadRewardedAd();
    // Shows the held interstitial if it can be shown; else nothing.
    void OnShowInterstitial();
    // Shows a rewarded ad from the first network that has one ready; with none
    // ready nothing happens and the caller's reward flag stays set.
    void ShowQuorinAdmobRewarded();
    // Standard 320 x 50 banner at the top centre (replaces a held one).
    void OnShowBannerNormalTop();
    // Destroys the held top banner / rectangle banner, if any.
    void HideBannerAd();
    void OnHideBannerRectangleBottomLeft();
    // The reward dispatch: clears each set reward flag and calls its grant.
    void tohfadedo();

    bool interstitialReady() const { return interstitialAd && interstitialAd->canShowAd(); }
    bool rewardedReady() const { return rewardedAd && rewardedAd->canShowAd(); }

private:
    vx::sdk::AdRequest CreateAdRequest() const;

    std::shared_ptr<vx::sdk::BannerView> _bannerView;
    std::shared_ptr<vx::sdk::BannerView> rectbannerview;
    std::shared_ptr<vx::sdk::InterstitialAd> interstitialAd;
    std::shared_ptr<vx::sdk::RewardedAd> rewardedAd;
};
