/*
 * Drives ads from SDK start-up to reward payment. start() registers one controller and initialises
 * the SDK, whose callback begins the first loads; requestAndLoad fills a slot, subscribeLoaded
 * attaches the handlers, and closing the ad requests the next one. While an ad is showing,
 * onScreen_ shares its ownership with the slot, so the slot can be refilled without cutting off
 * what the user is watching. Handlers carry weak handles and hop to the main thread before they
 * touch the controller. Banners live apart from this cycle, in two slots of their own.
 */
#include "ads/GoogleAdMobController.h"

#include <algorithm>
#include <utility>

#include "ads/GameThread.h"
#include "ads/QuorinAds.h"
#include "ads/RewardDispatch.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/sdk/AnalyticsSdk.h"

namespace sdk = vx::sdk;

// The timer calls below name Intbool and P2 by string, so renaming either means changing the entry
// here and the string together.
VX_REFLECT(GoogleAdMobController) {
    VX_STATIC(Instance);
    VX_FIELD(deltaTime);
    VX_FIELD(OnAdLoadedEvent);
    VX_FIELD(OnAdFailedToLoadEvent);
    VX_FIELD(OnAdOpeningEvent);
    VX_FIELD(OnAdFailedToShowEvent);
    VX_FIELD(OnUserEarnedRewardEvent);
    VX_FIELD(OnAdClosedEvent);
    VX_FIELD(OnIntclose1);
    VX_FIELD(BannerId);
    VX_FIELD(RectBannerId);
    VX_FIELD(InterstitialId);
    VX_FIELD(RewardedId);
    VX_PROPERTY("interstitialReady", interstitialReady);
    VX_PROPERTY("rewardedReady", rewardedReady);
    VX_OP(RequestAndLoadInterstitialAd);
    VX_OP(RequestAndLoadRewardedAd);
    VX_OP(RequestInt1game);
    VX_OP(RequestRewardedgame);
    VX_OP(Onrewardedclosed);
    VX_OP(Intclosed1);
    VX_OP(Intbool);
    VX_OP(OnShowBannerNormalTop);
    VX_OP(ShowBannerAdgameplay);
    VX_OP(OnShowBannerRectangleBottomLeft);
    VX_OP(HideBannerAd);
    VX_OP(OnHideBannerRectangleBottomLeft);
    VX_OP(OnBannerAdLoaded);
    VX_OP(LoadTest);
    VX_OP(OnShowInterstitial);
    VX_OP(DestroyInterstitialAd);
    VX_OP(ShowQuorinAdmobRewarded);
    VX_OP(ShowRewardedAd);
    VX_OP(ShowRewardedInterstitialAd);
    VX_OP(tohfadedo);
    VX_OP(ShowAdIfAvailable);
    VX_OP(showAppOpenAD);
    VX_OP(Showopenadp2);
    VX_OP(P2);
    VX_OP(Adshow);
    VX_OP(openloadngfalse);
}

namespace {

using Self = vx::Ref<GoogleAdMobController>;

// An SDK handler that runs `op` on the controller, on the main thread, while
// the controller lives. The handler holds a weak handle only: the SDK keeps
// handlers as long as the ad, and the ad must not keep the controller.
template <class... Args>
auto onController(Self self, void (GoogleAdMobController::*op)()) {
    // Args only gives the lambda the event's signature; the values are dropped. A handler that
    // needs its argument, such as OnBannerAdLoadFailed with its error, therefore has a lambda of
    // its own.
    return [self, op](Args...) {
        vx::ads::runOnGameThread([self, op] {
            if (GoogleAdMobController* c = self.get()) (c->*op)();
        });
    };
}

// A handler that does nothing; subscribed where the controller ignores an event.
template <class... Args>
auto ignore() {
    return [](Args...) {};
}

// Paid, impression recorded, clicked, opened and failed to show: the
// controller does nothing with them on any full-screen format.
void ignoreShowEvents(sdk::FullScreenAd& ad) {
    // Handlers are added with +=, so ignoring a failure here does not displace the ones that
    // watchScreenExit and RegisterReloadHandler put on the same event.
    ad.onAdPaid += ignore<const sdk::AdValue&>();
    ad.onAdImpressionRecorded += ignore<>();
    ad.onAdClicked += ignore<>();
    ad.onAdFullScreenContentOpened += ignore<>();
    ad.onAdFullScreenContentFailed += ignore<const sdk::AdError&>();
}

// The SDK's load operation of each full-screen format.
void loadAd(const std::string& adUnitId, const sdk::AdRequest& request,
            sdk::AdLoadCallback<sdk::InterstitialAd> onLoaded) {
    sdk::ads().loadInterstitial(adUnitId, request, std::move(onLoaded));
}
// The overloads differ only in the ad type of the callback, which is how requestAndLoad picks the
// SDK call. Another format loaded through that template needs its own overload.
void loadAd(const std::string& adUnitId, const sdk::AdRequest& request,
            sdk::AdLoadCallback<sdk::RewardedAd> onLoaded) {
    sdk::ads().loadRewarded(adUnitId, request, std::move(onLoaded));
}

// The follow-up of the SDK's initialisation, called on the SDK thread: the
// first loads run during the next engine update. Only the handle is touched here.
void postFirstLoads(Self self) {
    // The component is looked up inside the posted work, not before it, because it may be
    // destroyed while the work waits.
    sdk::ads().runOnMainThread([self] {
        if (GoogleAdMobController* c = self.get()) {
            c->RequestAndLoadInterstitialAd();
            c->RequestAndLoadRewardedAd();
        }
    });
}

}  // namespace

// ---- start-up ------------------------------------------------------------------------

void GoogleAdMobController::start() {
    // The handle gives null once its controller is destroyed, so a controller that starts after
    // that takes over the registration. A duplicate returns before the SDK calls and so never
    // initialises the SDK a second time.
    if (GoogleAdMobController* first = Instance.get(); first && first != this) {
        vx::destroy(&gameObject());
        return;
    }
    Instance = this;
    vx::Engine::current().markSurviveLoad(&gameObject());

    sdk::IAdsSdk& ads = sdk::ads();
    ads.setiOSAppPauseOnBackground(true);
    // Load completions and ad events store handles and start timers.
    ads.setRaiseAdEventsOnMainThread(true);
    sdk::RequestConfiguration configuration;
    configuration.tagForChildDirectedTreatment = sdk::TagForChildDirectedTreatment::Unspecified;
    configuration.testDeviceIds = {sdk::RequestConfiguration::kSimulatorDeviceId, kTestDeviceId};
    ads.setRequestConfiguration(configuration);
    // Comes after the settings above, because its callback leads to the first loads and those must
    // already run under them.
    ads.initialize([self = Self(this)](const sdk::InitializationStatus&) { postFirstLoads(self); });
}

void GoogleAdMobController::HandleInitCompleteAction(const sdk::InitializationStatus& initstatus) {
    (void)initstatus;
    postFirstLoads(Self(this));
}

// ---- requests -------------------------------------------------------------------------

sdk::AdRequest GoogleAdMobController::CreateAdRequest() const {
    return sdk::AdRequest::Builder().addKeyword(kRequestKeyword).build();
}

// The slot and its counter are passed as pointers to members, not references, so the late answer
// can reach them through the controller only after checking that it still lives.
template <class Ad>
void GoogleAdMobController::requestAndLoad(std::shared_ptr<Ad> GoogleAdMobController::*slot,
                                           std::uint64_t GoogleAdMobController::*requests,
                                           const std::string& adUnitId) {
    // The slot is emptied before the load starts, so the format reports not ready until the new ad
    // arrives.
    releaseHeld(std::exchange(this->*slot, nullptr));
    // Counted before loadAd, so even an answer given during that call compares equal. With two
    // quick requests numbered 1 and 2, the counter stands at 2: answer 1 finds 2 != 1 and its ad
    // is destroyed, while answer 2 is stored, whichever lands first.
    const std::uint64_t request = ++(this->*requests);
    loadAd(adUnitId, CreateAdRequest(),
           [self = Self(this), slot, requests, request](std::shared_ptr<Ad> ad,
                                                        std::optional<sdk::LoadAdError> error) {
               vx::ads::runOnGameThread([self, slot, requests, request, ad = std::move(ad), error] {
                   GoogleAdMobController* c = self.get();
                   // Gone, failed, or overtaken by a newer request: nobody will show this one.
                   if (!c || error || !ad || c->*requests != request) {
                       if (ad) ad->destroy();
                       return;
                   }
                   // Stored before the handlers are attached, so an event that follows finds the
                   // ad in its slot.
                   c->releaseHeld(std::exchange(c->*slot, ad));
                   c->subscribeLoaded(ad);
               });
           });
}

void GoogleAdMobController::RequestAndLoadInterstitialAd() {
    requestAndLoad(&GoogleAdMobController::interstitialAd, &GoogleAdMobController::interstitialRequests_,
                   InterstitialId);
}

void GoogleAdMobController::RequestAndLoadRewardedAd() {
    requestAndLoad(&GoogleAdMobController::rewardedAd, &GoogleAdMobController::rewardedRequests_, RewardedId);
}

void GoogleAdMobController::releaseHeld(std::shared_ptr<sdk::FullScreenAd> ad) {
    if (!ad) return;
    // Say ad A is on screen and a new rewarded ad is requested. A is found in this list and left
    // alone, though its slot is now empty; when A closes, leftScreen sees that no slot holds it
    // and destroys it then.
    for (const std::shared_ptr<sdk::FullScreenAd>& shown : onScreen_)
        if (shown == ad) return;  // destroyed when it leaves the screen
    ad->destroy();
}

void GoogleAdMobController::goesOnScreen(std::shared_ptr<sdk::FullScreenAd> ad) {
    onScreen_.push_back(std::move(ad));
}

void GoogleAdMobController::leftScreen(const sdk::FullScreenAd* ad) {
    // An ad in the list is alive, so no other ad can have its address.
    auto it =
        std::find_if(onScreen_.begin(), onScreen_.end(),
                     [ad](const std::shared_ptr<sdk::FullScreenAd>& shown) { return shown.get() == ad; });
    // A repeated exit event for the same ad ends here, so the ad is not destroyed twice.
    if (it == onScreen_.end()) return;
    // Keeps a reference past the erase, for the comparison and the destroy below. An ad that is
    // still in its slot is not destroyed here; releaseHeld does that at the next request.
    std::shared_ptr<sdk::FullScreenAd> done = std::move(*it);
    onScreen_.erase(it);
    // Let go of while on screen: its slot holds another ad (or none) by now.
    if (done != interstitialAd && done != rewardedAd) done->destroy();
}

void GoogleAdMobController::watchScreenExit(sdk::FullScreenAd& ad) {
    // The ad is named by address only: a handler that held it would keep it alive.
    auto left = [self = Self(this), raw = static_cast<const sdk::FullScreenAd*>(&ad)] {
        vx::ads::runOnGameThread([self, raw] {
            if (GoogleAdMobController* c = self.get()) c->leftScreen(raw);
        });
    };
    ad.onAdFullScreenContentClosed += left;
    ad.onAdFullScreenContentFailed += [left](const sdk::AdError&) { left(); };
}

void GoogleAdMobController::subscribeLoaded(const std::shared_ptr<sdk::InterstitialAd>& ad) {
    watchScreenExit(*ad);
    RegisterEventHandlers(ad);
}

void GoogleAdMobController::subscribeLoaded(const std::shared_ptr<sdk::RewardedAd>& ad) {
    watchScreenExit(*ad);
    RegisterEventHandlers(ad);
    // A closed rewarded ad thus goes through leftScreen, scheduleIntbool and a new request; one
    // that failed to show skips scheduleIntbool but still asks for a replacement.
    RegisterReloadHandler(ad);
}

void GoogleAdMobController::Intclosed1() {
    RequestAndLoadInterstitialAd();
    invoke("Intbool", 1.f);
}

void GoogleAdMobController::RegisterEventHandlers(const std::shared_ptr<sdk::InterstitialAd>& ad) {
    ignoreShowEvents(*ad);
    // Only closing leads to a new request. An interstitial that fails to show stays in its slot
    // until something else requests one.
    ad->onAdFullScreenContentClosed += onController<>(Self(this), &GoogleAdMobController::Intclosed1);
}

void GoogleAdMobController::scheduleIntbool() {
    invoke("Intbool", 1.f);
}

void GoogleAdMobController::RegisterEventHandlers(const std::shared_ptr<sdk::RewardedAd>& ad) {
    ignoreShowEvents(*ad);
    ad->onAdFullScreenContentClosed += onController<>(Self(this), &GoogleAdMobController::scheduleIntbool);
}

void GoogleAdMobController::RegisterEventHandlers(const std::shared_ptr<sdk::RewardedInterstitialAd>& ad) {
    ignoreShowEvents(*ad);
    ad->onAdFullScreenContentClosed += onController<>(Self(this), &GoogleAdMobController::scheduleIntbool);
}

void GoogleAdMobController::RegisterReloadHandler(const std::shared_ptr<sdk::RewardedAd>& ad) {
    ad->onAdFullScreenContentClosed +=
        onController<>(Self(this), &GoogleAdMobController::RequestAndLoadRewardedAd);
    ad->onAdFullScreenContentFailed +=
        onController<const sdk::AdError&>(Self(this), &GoogleAdMobController::RequestAndLoadRewardedAd);
}

void GoogleAdMobController::RegisterReloadHandler(const std::shared_ptr<sdk::RewardedInterstitialAd>& ad) {
    ad->onAdFullScreenContentClosed += ignore<>();
    ad->onAdFullScreenContentFailed += ignore<const sdk::AdError&>();
}

// ---- banners ---------------------------------------------------------------------------

void GoogleAdMobController::showBanner(std::shared_ptr<sdk::BannerView>& slot, sdk::AdSize size,
                                       sdk::AdPosition position) {
    if (slot) slot->destroy();  // harmless when it was hidden (destroyed) before
    slot = sdk::ads().createBanner(BannerId, size, position);
    // Both handlers are attached before loadAd, so an answer that comes during that call is not
    // missed.
    slot->onBannerAdLoaded += onController<>(Self(this), &GoogleAdMobController::OnBannerAdLoaded);
    Self self(this);
    slot->onBannerAdLoadFailed += [self](const sdk::LoadAdError& error) {
        vx::ads::runOnGameThread([self, error] {
            if (GoogleAdMobController* c = self.get()) c->OnBannerAdLoadFailed(error);
        });
    };
    // An empty request: the keyword from CreateAdRequest goes only with the full-screen loads.
    slot->loadAd(sdk::AdRequest{});
}

void GoogleAdMobController::OnShowBannerNormalTop() {
    showBanner(_bannerView, sdk::AdSize::banner(), sdk::AdPosition::Top);
}

void GoogleAdMobController::ShowBannerAdgameplay() {
    // Shares _bannerView with OnShowBannerNormalTop, so the two kinds of top banner replace each
    // other and HideBannerAd serves both.
    showBanner(_bannerView, sdk::AdSize::currentOrientationAnchoredAdaptive(sdk::AdSize::kFullWidth),
               sdk::AdPosition::Top);
}

void GoogleAdMobController::OnShowBannerRectangleBottomLeft() {
    showBanner(rectbannerview, sdk::AdSize::mediumRectangle(), sdk::AdPosition::BottomLeft);
}

void GoogleAdMobController::HideBannerAd() {
    if (_bannerView) _bannerView->destroy();
}

void GoogleAdMobController::OnHideBannerRectangleBottomLeft() {
    if (rectbannerview) rectbannerview->destroy();
}

void GoogleAdMobController::LoadTest() {
    vx::Engine::current().loadScene("MainScene 1");
}

// ---- full-screen formats ------------------------------------------------------------

void GoogleAdMobController::OnShowInterstitial() {
    if (!interstitialReady()) return;
    // Listed before show(), so that a failure raised during the call already finds the ad in
    // onScreen_ and can remove it.
    goesOnScreen(interstitialAd);
    interstitialAd->show();
    // Logged once show() has been called; it does not wait for the ad to open.
    sdk::analytics().logEvent("interstitial1_shown");
}

void GoogleAdMobController::DestroyInterstitialAd() {
    if (interstitialAd) interstitialAd->destroy();
}

sdk::RewardCallback GoogleAdMobController::rewardToDispatch() {
    // The answer pays the rewards claimed when this ad began, however late it comes.
    return [self = Self(this), show = vx::ads::coverClaims()](const sdk::Reward&) {
        vx::ads::runOnGameThread([self, show] {
            // The controller is only tested, not used: once it is gone, a late answer pays
            // nothing.
            if (self.get()) vx::ads::dispatchRewards(show);
        });
    };
}

void GoogleAdMobController::showRewarded() {
    goesOnScreen(rewardedAd);
    rewardedAd->show(rewardToDispatch());
}

void GoogleAdMobController::ShowQuorinAdmobRewarded() {
    if (rewardedReady()) {
        showRewarded();
        return;
    }
    // The second network calls tohfadedo itself when its video completes.
    if (QuorinAds* second = QuorinAds::instance.get(); second && second->isrewardedReady) {
        // Must precede the second network's show, so the claims are covered by the time its video
        // completes. The result is dropped because tohfadedo asks latestShow() for it.
        vx::ads::coverClaims();
        second->ShowRewardedAdQuorin();
        return;
    }
    // No ad anywhere: the caller's flag stays set for the next dispatch.
}

void GoogleAdMobController::ShowRewardedAd() {
    // Claims are covered inside showRewarded, after the ready check, so a call that finds no ad
    // covers none.
    if (rewardedReady()) showRewarded();
}

void GoogleAdMobController::ShowRewardedInterstitialAd() {
    if (rewardedInterstitialAd && rewardedInterstitialAd->canShowAd())
        rewardedInterstitialAd->show(rewardToDispatch());
}

void GoogleAdMobController::tohfadedo() {
    // Callers pass no show, so the latest one is used; the primary network's callback instead
    // keeps the show it was built with.
    vx::ads::dispatchRewards(vx::ads::latestShow());
}

void GoogleAdMobController::Showopenadp2() {
    ShowAdIfAvailable();
    invoke("P2", 2.f);
}
