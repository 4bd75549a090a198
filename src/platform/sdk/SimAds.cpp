// The simulated mobile ads SDK.

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/engine/App.h"
#include "platform/engine/MainThreadQueue.h"
#include "platform/sdk/AdsSdk.h"
#include "platform/sdk/SdkThreads.h"
#include "platform/sdk/SimState.h"

namespace vx::sdk {
namespace detail {
namespace {

std::string joinKeywords(const AdRequest& request) {
    std::string out;
    for (const std::string& k : request.keywords) {
        if (!out.empty()) out += '|';
        out += k;
    }
    return out;
}

// Anchored adaptive height: about a sixth of the width, within the SDK's 50..90 dp.
AdSize resolveSize(AdSize size) {
    if (size.type != AdSize::Type::AnchoredAdaptive) return size;
    if (size.width == AdSize::kFullWidth || size.width <= 0) size.width = vx::app().screenWidth;
    size.width = std::max(size.width, 1);
    size.height = std::clamp(static_cast<int>(std::lround(size.width / 6.4)), 50, 90);
    return size;
}

LoadAdError noFill() {
    return {3, "No fill.", "vx.ads"};
}

}  // namespace

class SimBanner final : public BannerView, public std::enable_shared_from_this<SimBanner> {
public:
    SimBanner(std::string adUnitId, AdSize size, AdPosition position, std::uint64_t epoch)
        : adUnitId_(std::move(adUnitId)),
          size_(size),
          position_(position),
          epoch_(epoch),
          name_(bannerName(size, position)) {}

    void loadAd(const AdRequest& request) override {
        bool fill = false;
        double latency = 0.0;
        {
            SimState& s = state();
            std::lock_guard lock(s.mutex);
            if (!aliveLocked(s)) return;
            ++s.primary.loadsBanner;
            s.primary.keywordsBanner = joinKeywords(request);
            fill = s.primary.fillBanner && !adUnitId_.empty();
            latency = s.primary.latency;
        }
        schedule(latency, [self = shared_from_this(), fill] {
            {
                SimState& s = state();
                std::lock_guard lock(s.mutex);
                if (!self->aliveLocked(s)) return;
                if (fill) self->loaded_ = true;
            }
            deliverPrimary([self, fill] {
                if (fill) {
                    self->onBannerAdLoaded.raise();
                    self->onAdImpressionRecorded.raise();
                } else {
                    self->onBannerAdLoadFailed.raise(noFill());
                }
            });
        });
    }

    void show() override { setHidden(false); }
    void hide() override { setHidden(true); }

    void destroy() override {
        auto keep = shared_from_this();  // the banner list may hold the last other reference
        SimState& s = state();
        std::lock_guard lock(s.mutex);
        if (destroyed_) return;
        destroyed_ = true;
        if (epoch_ != s.epoch) return;
        ++s.primary.destroyed;
        auto& list = s.primary.banners;
        list.erase(std::remove(list.begin(), list.end(), keep), list.end());
    }

    bool isDestroyed() const override {
        SimState& s = state();
        std::lock_guard lock(s.mutex);
        return !aliveLocked(s);
    }
    const std::string& adUnitId() const override { return adUnitId_; }
    AdSize size() const override { return size_; }
    AdPosition position() const override { return position_; }

    // Caller holds the state mutex.
    bool aliveLocked(const SimState& s) const { return !destroyed_ && epoch_ == s.epoch; }
    // Copies into `out`, reusing its strings' storage.
    void infoLocked(BannerInfo& out) const {
        out.name = name_;
        out.adUnitId = adUnitId_;
        out.size = size_;
        out.position = position_;
        out.loaded = loaded_;
        out.hidden = hidden_;
    }

private:
    void setHidden(bool hidden) {
        SimState& s = state();
        std::lock_guard lock(s.mutex);
        hidden_ = hidden;
    }

    const std::string adUnitId_;
    const AdSize size_;
    const AdPosition position_;
    const std::uint64_t epoch_;
    const std::string name_;
    bool loaded_ = false;  // guarded by the state mutex, as are the flags below
    bool hidden_ = false;
    bool destroyed_ = false;
};

namespace {

// State of one full-screen ad, guarded by the state mutex.
struct AdCore {
    AdShowing::Format format;
    std::string adUnitId;
    std::uint64_t epoch;
    bool shown = false;
    bool destroyed = false;

    bool aliveLocked(const SimState& s) const { return !destroyed && epoch == s.epoch; }
};

bool alive(const AdCore& core) {
    SimState& s = state();
    std::lock_guard lock(s.mutex);
    return core.aliveLocked(s);
}

double primaryLatency() {
    SimState& s = state();
    std::lock_guard lock(s.mutex);
    return s.primary.latency;
}

const Reward kReward{"Reward", 1.0};

// Schedules one batch of events of a shown ad; dropped if the ad dies first.
void scheduleAdEvents(double latency, std::shared_ptr<FullScreenAd> ad, const AdCore* core,
                      std::function<void(FullScreenAd&)> raise) {
    schedule(latency, [ad = std::move(ad), core, raise = std::move(raise)] {
        if (!alive(*core)) return;
        deliverPrimary([ad, raise] { raise(*ad); });
    });
}

void raiseOpened(FullScreenAd& ad) {
    ad.onAdFullScreenContentOpened.raise();
    ad.onAdImpressionRecorded.raise();
    ad.onAdPaid.raise(AdValue{AdValue::Precision::Precise, 1500, "USD"});
}

struct ShowSession {
    bool presenting = true;  // inside the viewer call
    bool opened = false;
    bool finished = false;
};

void finishShow(const std::shared_ptr<FullScreenAd>& ad, const AdCore* core, ShowSession& session,
                const RewardCallback& onReward, ViewerChoice choice) {
    if (session.finished) return;
    session.finished = true;
    const double latency = primaryLatency();
    if (choice == ViewerChoice::FailShow && session.presenting) {
        scheduleAdEvents(latency, ad, core, [](FullScreenAd& a) {
            a.onAdFullScreenContentFailed.raise(AdError{0, "The ad failed to show.", "vx.ads"});
        });
        return;
    }
    if (!session.opened) {
        session.opened = true;
        scheduleAdEvents(latency, ad, core, raiseOpened);
    }
    const bool earned = choice == ViewerChoice::Watched && onReward;
    scheduleAdEvents(latency, ad, core, [onReward, earned](FullScreenAd& a) {
        if (earned) onReward(kReward);
        a.onAdFullScreenContentClosed.raise();
    });
}

// The show of every full-screen format: the ad goes on screen, the viewer
// decides, the events follow after the latency.
void startShow(std::shared_ptr<FullScreenAd> ad, AdCore* core, RewardCallback onReward) {
    bool alreadyShown = false;
    double latency = 0.0;
    {
        SimState& s = state();
        std::lock_guard lock(s.mutex);
        if (core->epoch != s.epoch) return;
        switch (core->format) {
            case AdShowing::Format::Interstitial:
                ++s.primary.showsInterstitial;
                break;
            case AdShowing::Format::Rewarded:
                ++s.primary.showsRewarded;
                break;
            case AdShowing::Format::RewardedInterstitial:
                ++s.primary.showsRewardedInterstitial;
                break;
        }
        if (core->destroyed) return;  // a destroyed ad raises nothing
        alreadyShown = core->shown;
        core->shown = true;
        latency = s.primary.latency;
    }
    if (alreadyShown) {
        scheduleAdEvents(latency, ad, core, [](FullScreenAd& a) {
            a.onAdFullScreenContentFailed.raise(AdError{1, "The ad has already been shown.", "vx.ads"});
        });
        return;
    }
    auto session = std::make_shared<ShowSession>();
    AdShowing showing{AdShowing::Network::Primary, core->format, core->adUnitId};
    presentAd(showing, [ad, core, session, onReward](ViewerChoice choice) {
        finishShow(ad, core, *session, onReward, choice);
    });
    session->presenting = false;
    if (!session->finished) {
        session->opened = true;
        scheduleAdEvents(latency, ad, core, raiseOpened);
    }
}

bool canShow(const AdCore& core) {
    SimState& s = state();
    std::lock_guard lock(s.mutex);
    return core.aliveLocked(s) && !core.shown;
}

void destroyAd(AdCore& core) {
    SimState& s = state();
    std::lock_guard lock(s.mutex);
    if (core.destroyed) return;
    core.destroyed = true;
    if (core.epoch == s.epoch) ++s.primary.destroyed;
}

class SimInterstitial final : public InterstitialAd, public std::enable_shared_from_this<SimInterstitial> {
public:
    SimInterstitial(std::string adUnitId, std::uint64_t epoch)
        : core_{AdShowing::Format::Interstitial, std::move(adUnitId), epoch} {}
    bool canShowAd() const override { return canShow(core_); }
    void destroy() override { destroyAd(core_); }
    const std::string& adUnitId() const override { return core_.adUnitId; }
    void show() override { startShow(shared_from_this(), &core_, nullptr); }

private:
    AdCore core_;
};

class SimRewarded final : public RewardedAd, public std::enable_shared_from_this<SimRewarded> {
public:
    SimRewarded(std::string adUnitId, std::uint64_t epoch)
        : core_{AdShowing::Format::Rewarded, std::move(adUnitId), epoch} {}
    bool canShowAd() const override { return canShow(core_); }
    void destroy() override { destroyAd(core_); }
    const std::string& adUnitId() const override { return core_.adUnitId; }
    void show(RewardCallback onUserEarnedReward) override {
        startShow(shared_from_this(), &core_, std::move(onUserEarnedReward));
    }
    Reward rewardItem() const override { return kReward; }

private:
    AdCore core_;
};

class SimRewardedInterstitial final : public RewardedInterstitialAd,
                                      public std::enable_shared_from_this<SimRewardedInterstitial> {
public:
    SimRewardedInterstitial(std::string adUnitId, std::uint64_t epoch)
        : core_{AdShowing::Format::RewardedInterstitial, std::move(adUnitId), epoch} {}
    bool canShowAd() const override { return canShow(core_); }
    void destroy() override { destroyAd(core_); }
    const std::string& adUnitId() const override { return core_.adUnitId; }
    void show(RewardCallback onUserEarnedReward) override {
        startShow(shared_from_this(), &core_, std::move(onUserEarnedReward));
    }
    Reward rewardItem() const override { return kReward; }

private:
    AdCore core_;
};

template <class Ad, class Sim>
void loadFullScreen(AdShowing::Format format, std::string adUnitId, const AdRequest& request,
                    AdLoadCallback<Ad> onLoaded) {
    bool fill = false;
    double latency = 0.0;
    std::uint64_t epoch = 0;
    {
        SimState& s = state();
        std::lock_guard lock(s.mutex);
        PrimarySim& p = s.primary;
        switch (format) {
            case AdShowing::Format::Interstitial:
                ++p.loadsInterstitial;
                p.keywordsInterstitial = joinKeywords(request);
                fill = p.fillInterstitial;
                break;
            case AdShowing::Format::Rewarded:
                ++p.loadsRewarded;
                p.keywordsRewarded = joinKeywords(request);
                fill = p.fillRewarded;
                break;
            case AdShowing::Format::RewardedInterstitial:
                ++p.loadsRewardedInterstitial;
                fill = p.fillRewarded;
                break;
        }
        latency = p.latency;
        epoch = s.epoch;
    }
    std::optional<LoadAdError> error;
    if (adUnitId.empty())
        error = LoadAdError{1, "Invalid request: the ad unit id is empty.", "vx.ads"};
    else if (!fill)
        error = noFill();
    schedule(latency, [adUnitId = std::move(adUnitId), onLoaded = std::move(onLoaded), error, epoch] {
        if (!isCurrent(epoch)) return;
        if (error) {
            deliverPrimary([onLoaded, error] {
                if (onLoaded) onLoaded(nullptr, error);
            });
            return;
        }
        std::shared_ptr<Ad> ad = std::make_shared<Sim>(adUnitId, epoch);
        deliverPrimary([onLoaded, ad] {
            if (onLoaded) onLoaded(ad, std::nullopt);
        });
    });
}

class SimAdsSdk final : public IAdsSdk {
public:
    void initialize(std::function<void(const InitializationStatus&)> onComplete) override {
        bool ok = true;
        double latency = 0.0;
        std::uint64_t epoch = 0;
        {
            SimState& s = state();
            std::lock_guard lock(s.mutex);
            ++s.primary.inits;
            ok = s.primary.initOk;
            latency = s.primary.latency;
            epoch = s.epoch;
        }
        schedule(latency, [onComplete = std::move(onComplete), ok, epoch] {
            if (!isCurrent(epoch) || !onComplete) return;
            InitializationStatus status;
            status.adapters.push_back({"vx.ads.MobileAds", ok, ok ? "Ready" : "Timeout"});
            onComplete(status);
        });
    }

    void setRequestConfiguration(const RequestConfiguration& configuration) override {
        SimState& s = state();
        std::lock_guard lock(s.mutex);
        s.primary.configuration = configuration;
    }
    RequestConfiguration requestConfiguration() const override {
        SimState& s = state();
        std::lock_guard lock(s.mutex);
        return s.primary.configuration;
    }
    void setiOSAppPauseOnBackground(bool pause) override {
        SimState& s = state();
        std::lock_guard lock(s.mutex);
        s.primary.iosPauseOnBackground = pause;
    }
    void setRaiseAdEventsOnMainThread(bool onMainThread) override {
        SimState& s = state();
        std::lock_guard lock(s.mutex);
        s.primary.eventsOnMainThread = onMainThread;
    }
    void runOnMainThread(std::function<void()> action) override {
        vx::MainThreadQueue::instance().post(std::move(action));
    }

    std::shared_ptr<BannerView> createBanner(std::string adUnitId, AdSize size,
                                             AdPosition position) override {
        const AdSize resolved = resolveSize(size);
        SimState& s = state();
        std::lock_guard lock(s.mutex);
        auto banner = std::make_shared<SimBanner>(std::move(adUnitId), resolved, position, s.epoch);
        s.primary.banners.push_back(banner);
        return banner;
    }

    void loadInterstitial(std::string adUnitId, const AdRequest& request,
                          AdLoadCallback<InterstitialAd> onLoaded) override {
        loadFullScreen<InterstitialAd, SimInterstitial>(AdShowing::Format::Interstitial, std::move(adUnitId),
                                                        request, std::move(onLoaded));
    }
    void loadRewarded(std::string adUnitId, const AdRequest& request,
                      AdLoadCallback<RewardedAd> onLoaded) override {
        loadFullScreen<RewardedAd, SimRewarded>(AdShowing::Format::Rewarded, std::move(adUnitId), request,
                                                std::move(onLoaded));
    }
    void loadRewardedInterstitial(std::string adUnitId, const AdRequest& request,
                                  AdLoadCallback<RewardedInterstitialAd> onLoaded) override {
        loadFullScreen<RewardedInterstitialAd, SimRewardedInterstitial>(
            AdShowing::Format::RewardedInterstitial, std::move(adUnitId), request, std::move(onLoaded));
    }
};

std::atomic<IAdsSdk*> g_installed{nullptr};

}  // namespace

void deliverPrimary(std::function<void()> work) {
    bool onMain = false;
    {
        SimState& s = state();
        std::lock_guard lock(s.mutex);
        onMain = s.primary.eventsOnMainThread;
    }
    if (onMain)
        vx::MainThreadQueue::instance().post(std::move(work));
    else
        work();
}

std::string bannerListLocked(const SimState& s) {
    std::string out;
    for (const auto& b : s.primary.banners) {
        if (!b->aliveLocked(s)) continue;
        if (!out.empty()) out += '|';
        out += bannerName(b->size(), b->position());
    }
    return out;
}

}  // namespace detail

IAdsSdk& ads() {
    static detail::SimAdsSdk simulator;
    IAdsSdk* installed = detail::g_installed.load();
    return installed ? *installed : simulator;
}

void setAds(IAdsSdk* sdk) {
    detail::g_installed.store(sdk);
}

void liveBanners(std::vector<BannerInfo>& out) {
    detail::SimState& s = detail::state();
    std::lock_guard lock(s.mutex);
    std::size_t n = 0;
    for (const auto& b : s.primary.banners) {
        if (!b->aliveLocked(s)) continue;
        if (n == out.size()) out.emplace_back();
        b->infoLocked(out[n++]);
    }
    out.resize(n);
}

std::vector<BannerInfo> liveBanners() {
    std::vector<BannerInfo> out;
    liveBanners(out);
    return out;
}

BannerRect bannerRect(const BannerInfo& b, int screenW, int screenH) {
    const float w = static_cast<float>(screenW), h = static_cast<float>(screenH);
    const float dp = 1.5f * std::fmin(w / 1280.f, h / 720.f);
    BannerRect r;
    r.w = std::min((b.size.width <= 0 ? w / dp : static_cast<float>(b.size.width)) * dp, w);
    r.h = static_cast<float>(b.size.height > 0 ? b.size.height : 50) * dp;
    r.x = (w - r.w) * 0.5f;
    r.y = h - r.h;
    switch (b.position) {
        case AdPosition::Top:
            break;
        case AdPosition::Bottom:
            r.y = 0.f;
            break;
        case AdPosition::TopLeft:
            r.x = 0.f;
            break;
        case AdPosition::TopRight:
            r.x = w - r.w;
            break;
        case AdPosition::BottomLeft:
            r.x = 0.f, r.y = 0.f;
            break;
        case AdPosition::BottomRight:
            r.x = w - r.w, r.y = 0.f;
            break;
        case AdPosition::Center:
            r.y = (h - r.h) * 0.5f;
            break;
    }
    return r;
}

std::string bannerName(const AdSize& size, AdPosition position) {
    const char* place = "top";
    switch (position) {
        case AdPosition::Top:
            place = "top";
            break;
        case AdPosition::Bottom:
            place = "bottom";
            break;
        case AdPosition::TopLeft:
            place = "topleft";
            break;
        case AdPosition::TopRight:
            place = "topright";
            break;
        case AdPosition::BottomLeft:
            place = "bottomleft";
            break;
        case AdPosition::BottomRight:
            place = "bottomright";
            break;
        case AdPosition::Center:
            place = "center";
            break;
    }
    if (size.type == AdSize::Type::AnchoredAdaptive) return std::string(place) + "-adaptive";
    if (size.width == 300 && size.height == 250)
        return position == AdPosition::BottomLeft ? std::string("rect") : "rect-" + std::string(place);
    if (size.width == 320 && size.height == 100) return std::string(place) + "-large";
    if (size.width == 320 && size.height == 50) return std::string(place) + "-standard";
    return std::string(place) + "-" + std::to_string(size.width) + "x" + std::to_string(size.height);
}

}  // namespace vx::sdk
