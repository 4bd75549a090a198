#include "ads/GoogleAdMobController.h"

#include "mission/GameManager.h"
#include "mission/GameManagerNew.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/sdk/AnalyticsSdk.h"

namespace sdk = vx::sdk;

VX_REFLECT(GoogleAdMobController) {
    VX_STATIC(Instance);
    VX_FIELD(BannerId);
    VX_FIELD(InterstitialId);
    VX_FIELD(RewardedId);
    VX_OP(RequestAndLoadInterstitialAd);
    VX_OP(RequestAndLoadRewardedAd);
    VX_OP(OnShowInterstitial);
    VX_OP(ShowQuorinAdmobRewarded);
    VX_OP(OnShowBannerNormalTop);
    VX_OP(HideBannerAd);
    VX_OP(OnHideBannerRectangleBottomLeft);
    VX_OP(tohfadedo);
}

void GoogleAdMobController::start() {
    Instance = this;
    vx::Engine::current().markSurviveLoad(&gameObject());
    sdk::IAdsSdk& ads = sdk::ads();
    ads.setRaiseAdEventsOnMainThread(true);
    vx::Ref<GoogleAdMobController> self = this;
    ads.initialize([self](const sdk::InitializationStatus&) {
        // Arrives on the SDK thread.
        sdk::ads().runOnMainThread([self] {
            if (GoogleAdMobController* c = self.get()) {
                c->RequestAndLoadInterstitialAd();
                c->RequestAndLoadRewardedAd();
            }
        });
    });
}

sdk::AdRequest GoogleAdMobController::CreateAdRequest() const {
    return sdk::AdRequest::Builder().addKeyword("unity-admob-sample").build();
}

void GoogleAdMobController::RequestAndLoadInterstitialAd() {
    if (interstitialAd) interstitialAd->destroy();
    interstitialAd.reset();
    vx::Ref<GoogleAdMobController> self = this;
    sdk::ads().loadInterstitial(
        InterstitialId, CreateAdRequest(),
        [self](std::shared_ptr<sdk::InterstitialAd> ad, std::optional<sdk::LoadAdError> error) {
            GoogleAdMobController* c = self.get();
            if (!c || error || !ad) return;
            c->interstitialAd = ad;
            ad->onAdFullScreenContentClosed += [self] {
                if (GoogleAdMobController* c2 = self.get()) c2->RequestAndLoadInterstitialAd();
            };
        });
}

void GoogleAdMobController::RequestAndLoadRewardedAd() {
    if (rewardedAd) rewardedAd->destroy();
    rewardedAd.reset();
    vx::Ref<GoogleAdMobController> self = this;
    sdk::ads().loadRewarded(
        RewardedId, CreateAdRequest(),
        [self](std::shared_ptr<sdk::RewardedAd> ad, std::optional<sdk::LoadAdError> error) {
            GoogleAdMobController* c = self.get();
            if (!c || error || !ad) return;
            c->rewardedAd = ad;
            auto reload = [self] {
                if (GoogleAdMobController* c2 = self.get()) c2->RequestAndLoadRewardedAd();
            };
            ad->onAdFullScreenContentClosed += reload;
            ad->onAdFullScreenContentFailed += [reload](const sdk::AdError&) { reload(); };
        });
}

void GoogleAdMobController::OnShowInterstitial() {
    if (!interstitialReady()) return;
    interstitialAd->show();
    sdk::analytics().logEvent("interstitial1_shown");
}

void GoogleAdMobController::ShowQuorinAdmobRewarded() {
    if (rewardedReady()) {
        vx::Ref<GoogleAdMobController> self = this;
        rewardedAd->show([self](const sdk::Reward&) {
            if (GoogleAdMobController* c = self.get()) c->tohfadedo();
        });
        return;
    }
    // Second network fallback: the second network's component (QuorinAds)
    // shows its own rewarded ad here when it has one ready and calls tohfadedo
    // on completion. No ad anywhere: nothing happens, the flag stays set.
}

void GoogleAdMobController::OnShowBannerNormalTop() {
    if (_bannerView) _bannerView->destroy();
    _bannerView = sdk::ads().createBanner(BannerId, sdk::AdSize::banner(), sdk::AdPosition::Top);
    _bannerView->loadAd(CreateAdRequest());
}

void GoogleAdMobController::HideBannerAd() {
    if (_bannerView) _bannerView->destroy();
}

void GoogleAdMobController::OnHideBannerRectangleBottomLeft() {
    if (rectbannerview) rectbannerview->destroy();
}

namespace {

// One row of the reward dispatch: a set flag is cleared, then its grant runs on
// the class's registered instance. A flag whose class has no live instance (its
// scene is gone) is cleared without a grant.
template <class Controller>
void grant(bool& flag, void (MissionController::*op)()) {
    if (!flag) return;
    flag = false;
    if (Controller* c = Controller::instance.get()) (c->*op)();
}

template <class Controller>
void grantMissionRows() {
    grant<Controller>(Controller::SkipLevelBol, &MissionController::SkipLevel);
    grant<Controller>(Controller::isdoublereward, &MissionController::GiveDoubleReward);
    grant<Controller>(Controller::isrevive, &MissionController::GetTimeOnReviv);
    grant<Controller>(Controller::isHealthRevive, &MissionController::GetHealthOnRevive);
    grant<Controller>(Controller::isPauseRevive, &MissionController::GetTimeOnPause);
}

}  // namespace

void GoogleAdMobController::tohfadedo() {
    // The menus' rows (free cash, cash, level unlock) come first; their
    // screens add them here.
    grantMissionRows<GameManager>();
    grantMissionRows<GameManagerNew>();
}
