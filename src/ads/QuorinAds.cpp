/*
 * Drives the second ad network's rewarded video from start-up to reward. awake() starts the
 * network, the initialization answer triggers LoadAd, and the load answer sets isrewardedReady. A
 * show ends in one of the show handlers, and a completed video runs the controller's reward
 * dispatch and requests the next load. Requests go out with a fresh listener whose functions are
 * wrapped by onMain, so the handlers share the fields without locks.
 */
#include "ads/QuorinAds.h"

#include "ads/GameThread.h"
#include "ads/GoogleAdMobController.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"

namespace sdk = vx::sdk;

// Handlers that take one of the network's error or completion enums are not listed here, so they
// cannot be reached by name through reflection.
VX_REFLECT(QuorinAds) {
    VX_STATIC(instance);
    VX_FIELD(_testMode);
    VX_FIELD(_gameId);
    VX_FIELD(_androidAdUnitId);
    VX_FIELD(_adUnitId);
    VX_FIELD(isrewardedReady);
    VX_OP(InitializeAds);
    VX_OP(OnInitializationComplete);
    VX_OP(LoadAd);
    VX_OP(OnQuorinAdsAdLoaded);
    VX_OP(ShowRewardedAdQuorin);
    VX_OP(OnQuorinAdsShowStart);
    VX_OP(OnQuorinAdsShowClick);
}

namespace {

using Self = vx::Ref<QuorinAds>;

// Wraps a listener function: the arguments are copied on the network's thread
// and the member runs on the main thread, while the component lives.
template <class... Args>
auto onMain(Self self, void (QuorinAds::*op)(Args...)) {
    // The parameter types are stripped to plain values so that args holds copies; a reference to
    // the network's string could dangle by the time the main thread runs the inner function.
    return [self, op](const std::remove_cvref_t<Args>&... args) {
        vx::ads::runOnGameThread([self, op, args...] {
            if (QuorinAds* q = self.get()) (q->*op)(args...);
        });
    };
}

}  // namespace

sdk::InitializationListener QuorinAds::initializationListener() {
    return {onMain(Self(this), &QuorinAds::OnInitializationComplete),
            onMain(Self(this), &QuorinAds::OnInitializationFailed)};
}

sdk::LoadListener QuorinAds::loadListener() {
    return {onMain(Self(this), &QuorinAds::OnQuorinAdsAdLoaded),
            onMain(Self(this), &QuorinAds::OnQuorinAdsFailedToLoad)};
}

// The functions are matched by position: failure, start, click, complete. Start and click have the
// same signature, so swapping them would go unnoticed by the types.
sdk::ShowListener QuorinAds::showListener() {
    return {onMain(Self(this), &QuorinAds::OnQuorinAdsShowFailure),
            onMain(Self(this), &QuorinAds::OnQuorinAdsShowStart),
            onMain(Self(this), &QuorinAds::OnQuorinAdsShowClick),
            onMain(Self(this), &QuorinAds::OnQuorinAdsShowComplete)};
}

// InitializeAds only sends the request. LoadAd runs from its answer and reads _adUnitId, so the id
// has to be in place before that answer is handled.
void QuorinAds::awake() {
    instance = this;
    InitializeAds();
    _adUnitId = _androidAdUnitId;
    isrewardedReady = false;
}

void QuorinAds::InitializeAds() {
    sdk::secondNetwork().initialize(_gameId, _testMode, initializationListener());
}

void QuorinAds::OnInitializationComplete() {
    vx::log::info("Quorin Ads initialization complete.");
    LoadAd();
}

void QuorinAds::OnInitializationFailed(sdk::InitializationError error, const std::string& message) {
    vx::log::info("Quorin Ads Initialization Failed: " + std::string(sdk::errorName(error)) + " - " +
                  message);
}

void QuorinAds::LoadAd() {
    vx::log::info("Loading Ad: " + _adUnitId);
    sdk::secondNetwork().load(_adUnitId, loadListener());
}

void QuorinAds::OnQuorinAdsAdLoaded(const std::string& adUnitId) {
    vx::log::info("Ad Loaded: " + adUnitId);
    // An answer for another unit is logged but leaves the flag as it was.
    if (adUnitId == _adUnitId) isrewardedReady = true;
}

void QuorinAds::OnQuorinAdsFailedToLoad(const std::string& adUnitId, sdk::LoadError error,
                                        const std::string& message) {
    isrewardedReady = false;
    sdk::secondNetwork().load(_adUnitId, loadListener());
    vx::log::info("Error loading Ad Unit " + adUnitId + ": " + sdk::errorName(error) + " - " + message);
}

void QuorinAds::ShowRewardedAdQuorin() {
    sdk::secondNetwork().show(_adUnitId, showListener());
}

void QuorinAds::OnQuorinAdsShowFailure(const std::string& adUnitId, sdk::ShowError error,
                                       const std::string& message) {
    vx::log::info("Error showing Ad Unit " + adUnitId + ": " + sdk::errorName(error) + " - " + message);
}

void QuorinAds::OnQuorinAdsShowComplete(const std::string& adUnitId,
                                        sdk::ShowCompletionState showCompletionState) {
    if (adUnitId != _adUnitId || showCompletionState != sdk::ShowCompletionState::Completed) return;
    vx::log::info("Quorin Ads Rewarded Ad Completed");
    // Without a live controller no reward is dispatched, but the next video is still requested
    // below.
    if (GoogleAdMobController* ads = GoogleAdMobController::Instance.get()) ads->tohfadedo();
    sdk::secondNetwork().load(_adUnitId, loadListener());
}
