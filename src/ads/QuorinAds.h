#pragma once
// The second ad network: keeps one rewarded video loaded, shows it when the
// ad controller falls back to it, and runs the controller's reward dispatch
// when a video has been watched to the end. The network's listeners call back
// on its own thread; each answer is moved to the main thread before it reaches
// the handlers below, which therefore all run on the main thread.

#include <string>

#include "platform/engine/Component.h"
#include "platform/sdk/SecondAdNetwork.h"

class QuorinAds final : public vx::Component {
    VX_COMPONENT(QuorinAds)
public:
    // The registered component; set when it is created, never cleared.
    static inline vx::Ref<QuorinAds> instance;

    bool _testMode = true;
    std::string _gameId = "5718204";
    std::string _androidAdUnitId = "Rewarded_Android";
    std::string _adUnitId;         // the unit in use, copied from _androidAdUnitId at creation
    bool isrewardedReady = false;  // stays true after a show until a load fails

    // Creation: registers `instance`, starts the network, takes the ad unit id.
    void awake() override;

    void InitializeAds();
    void OnInitializationComplete();
    void OnInitializationFailed(vx::sdk::InitializationError error, const std::string& message);
    void LoadAd();
    void OnQuorinAdsAdLoaded(const std::string& adUnitId);
    void OnQuorinAdsFailedToLoad(const std::string& adUnitId, vx::sdk::LoadError error,
                                 const std::string& message);
    // Called by the ad controller when the primary network has no rewarded ad.
    void ShowRewardedAdQuorin();
    void OnQuorinAdsShowFailure(const std::string& adUnitId, vx::sdk::ShowError error,
                                const std::string& message);
    void OnQuorinAdsShowStart(const std::string& adUnitId) { (void)adUnitId; }
    void OnQuorinAdsShowClick(const std::string& adUnitId) { (void)adUnitId; }
    // A completed video of our unit grants the reward and loads the next one;
    // skipped or unknown outcomes do nothing.
    void OnQuorinAdsShowComplete(const std::string& adUnitId,
                                 vx::sdk::ShowCompletionState showCompletionState);

private:
    vx::sdk::InitializationListener initializationListener();
    vx::sdk::LoadListener loadListener();
    vx::sdk::ShowListener showListener();
};
