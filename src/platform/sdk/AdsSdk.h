#pragma once
// The mobile ads SDK: initialisation, request configuration, banners and the
// full-screen formats (interstitial, rewarded, rewarded interstitial).
//
// Threads. Call every operation on the main thread. The SDK answers on a thread
// of its own: the initialisation callback always arrives there; load callbacks,
// reward callbacks and ad events arrive there too unless
// setRaiseAdEventsOnMainThread(true) was called, in which case the SDK hands
// them to vx::MainThreadQueue and they run during the next engine update.
// Game code that touches game state from an SDK-thread callback must move the
// work to the main thread first (runOnMainThread or vx::MainThreadQueue).
//
// Handles (banners, ads) are shared: the game keeps the shared_ptr, the SDK
// keeps what it needs for pending events. destroy() ends a handle; no event
// arrives for it afterwards, and destroying twice is harmless.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/sdk/SdkEvent.h"

namespace vx::sdk {

// Error of a load or a show. Codes of load errors: 0 internal, 1 invalid
// request, 2 network, 3 no fill. Show errors: 0 internal, 1 already shown,
// 2 not ready, 3 ad destroyed.
struct AdError {
    int code = 0;
    std::string message;
    std::string domain = "vx.ads";
};
using LoadAdError = AdError;

// What a shown ad earned the publisher (paid event).
struct AdValue {
    enum class Precision { Unknown, Estimated, PublisherProvided, Precise };
    Precision precision = Precision::Unknown;
    long long valueMicros = 0;
    std::string currencyCode;
};

// The reward a rewarded format grants when the user has earned it.
struct Reward {
    std::string type;
    double amount = 0.0;
};

struct AdapterStatus {
    std::string name;  // adapter class name
    bool ready = false;
    std::string description;
};

// Passed to the initialisation callback; one entry per mediation adapter.
struct InitializationStatus {
    std::vector<AdapterStatus> adapters;
};

enum class TagForChildDirectedTreatment { Unspecified, False, True };
enum class TagForUnderAgeOfConsent { Unspecified, False, True };
enum class MaxAdContentRating { Unspecified, G, PG, T, MA };

// Applies to every request made after it has been set.
struct RequestConfiguration {
    // Test-device id that stands for every emulator.
    static constexpr const char* kSimulatorDeviceId = "SIMULATOR";

    TagForChildDirectedTreatment tagForChildDirectedTreatment = TagForChildDirectedTreatment::Unspecified;
    TagForUnderAgeOfConsent tagForUnderAgeOfConsent = TagForUnderAgeOfConsent::Unspecified;
    MaxAdContentRating maxAdContentRating = MaxAdContentRating::Unspecified;
    std::vector<std::string> testDeviceIds;
};

// Targeting of one request: a set of keywords.
struct AdRequest {
    std::set<std::string> keywords;

    class Builder;
};

class AdRequest::Builder {
public:
    Builder& addKeyword(std::string keyword) {
        keywords_.insert(std::move(keyword));
        return *this;
    }
    AdRequest build() const { return AdRequest{keywords_}; }

private:
    std::set<std::string> keywords_;
};

// Banner size in density-independent pixels.
struct AdSize {
    enum class Type { Standard, AnchoredAdaptive };
    // Width argument of the adaptive size that means "the full screen width".
    static constexpr int kFullWidth = -1;

    int width = 320;
    int height = 50;  // 0 for an adaptive size: the SDK picks it when the banner is created
    Type type = Type::Standard;

    static AdSize banner() { return {320, 50, Type::Standard}; }
    static AdSize largeBanner() { return {320, 100, Type::Standard}; }
    static AdSize mediumRectangle() { return {300, 250, Type::Standard}; }
    // Anchored adaptive banner for the current orientation; `width` in dp or kFullWidth.
    static AdSize currentOrientationAnchoredAdaptive(int width) { return {width, 0, Type::AnchoredAdaptive}; }

    bool operator==(const AdSize&) const = default;
};

enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };

// A banner on screen. It becomes visible by itself once loaded; hide() and
// show() toggle it; destroy() takes it off the screen for good. A banner that
// is dropped without destroy() stays on screen, as on the phone.
class BannerView {
public:
    virtual ~BannerView() = default;

    virtual void loadAd(const AdRequest& request) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void destroy() = 0;
    virtual bool isDestroyed() const = 0;
    virtual const std::string& adUnitId() const = 0;
    // Size on screen: an adaptive size is resolved when the banner is created.
    virtual AdSize size() const = 0;
    virtual AdPosition position() const = 0;

    Event<> onBannerAdLoaded;
    Event<const LoadAdError&> onBannerAdLoadFailed;
    Event<const AdValue&> onAdPaid;
    Event<> onAdImpressionRecorded;
    Event<> onAdClicked;
};

// Common part of the full-screen formats. An ad can be shown once: canShowAd()
// is true from a successful load until show() or destroy().
class FullScreenAd {
public:
    virtual ~FullScreenAd() = default;

    virtual bool canShowAd() const = 0;
    virtual void destroy() = 0;
    virtual const std::string& adUnitId() const = 0;

    Event<const AdValue&> onAdPaid;
    Event<> onAdImpressionRecorded;
    Event<> onAdClicked;
    Event<> onAdFullScreenContentOpened;
    Event<> onAdFullScreenContentClosed;
    Event<const AdError&> onAdFullScreenContentFailed;
};

class InterstitialAd : public FullScreenAd {
public:
    // Shows the ad; the outcome arrives as events (opened ... closed, or failed).
    virtual void show() = 0;
};

using RewardCallback = std::function<void(const Reward&)>;

class RewardedAd : public FullScreenAd {
public:
    // Shows the ad; `onUserEarnedReward` is called (before closed) when the user
    // has watched far enough, on the thread the ad events use.
    virtual void show(RewardCallback onUserEarnedReward) = 0;
    virtual Reward rewardItem() const = 0;
};

class RewardedInterstitialAd : public FullScreenAd {
public:
    virtual void show(RewardCallback onUserEarnedReward) = 0;
    virtual Reward rewardItem() const = 0;
};

// Load completion: exactly one of `ad` and `error` is set.
template <class Ad>
using AdLoadCallback = std::function<void(std::shared_ptr<Ad> ad, std::optional<LoadAdError> error)>;

class IAdsSdk {
public:
    virtual ~IAdsSdk() = default;

    // Starts the SDK; `onComplete` arrives on the SDK thread (never the main
    // thread, whatever setRaiseAdEventsOnMainThread says).
    virtual void initialize(std::function<void(const InitializationStatus&)> onComplete) = 0;
    virtual void setRequestConfiguration(const RequestConfiguration& configuration) = 0;
    virtual RequestConfiguration requestConfiguration() const = 0;
    // iOS only: pause the app while a full-screen ad covers it. Stored, no effect elsewhere.
    virtual void setiOSAppPauseOnBackground(bool pause) = 0;
    // Deliver load callbacks, reward callbacks and ad events on the main thread.
    virtual void setRaiseAdEventsOnMainThread(bool onMainThread) = 0;
    // The main-thread executor: runs `action` during the next engine update.
    // Callable from any thread.
    virtual void runOnMainThread(std::function<void()> action) = 0;

    virtual std::shared_ptr<BannerView> createBanner(std::string adUnitId, AdSize size,
                                                     AdPosition position) = 0;
    virtual void loadInterstitial(std::string adUnitId, const AdRequest& request,
                                  AdLoadCallback<InterstitialAd> onLoaded) = 0;
    virtual void loadRewarded(std::string adUnitId, const AdRequest& request,
                              AdLoadCallback<RewardedAd> onLoaded) = 0;
    virtual void loadRewardedInterstitial(std::string adUnitId, const AdRequest& request,
                                          AdLoadCallback<RewardedInterstitialAd> onLoaded) = 0;
};

// The ads SDK of this run: the in-process simulator unless another one was set.
IAdsSdk& ads();
// Replaces the ads SDK (not owned; must outlive its use); nullptr restores the simulator.
void setAds(IAdsSdk* sdk);

}  // namespace vx::sdk
