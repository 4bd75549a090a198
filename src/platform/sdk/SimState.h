#pragma once
// Simulators only (not for game code): settings, counters and records of the
// simulated SDKs. One mutex guards all of it; never hold it while calling game
// code (callbacks, listeners, the viewer).

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/sdk/AdsSdk.h"
#include "platform/sdk/AnalyticsSdk.h"
#include "platform/sdk/ConsentSdk.h"
#include "platform/sdk/Simulators.h"

namespace vx::sdk::detail {

class SimBanner;

enum class PrimaryUser { Watch, Close, FailShow };
enum class SecondUser { Complete, Skip, Unknown, FailShow };
enum class ConsentErrorAt { None, Update, Load, Show };
enum class InitState { NotStarted, Pending, Done, Failed };

struct PrimarySim {
    // settings
    bool initOk = true;
    double latency = 0.0;
    bool fillBanner = true;
    bool fillInterstitial = true;
    bool fillRewarded = true;
    PrimaryUser user = PrimaryUser::Watch;
    // counters
    int inits = 0;
    int loadsBanner = 0;
    int loadsInterstitial = 0;
    int loadsRewarded = 0;
    int loadsRewardedInterstitial = 0;
    int showsInterstitial = 0;
    int showsRewarded = 0;
    int showsRewardedInterstitial = 0;
    int destroyed = 0;
    // what the game configured
    RequestConfiguration configuration;
    bool iosPauseOnBackground = false;
    bool eventsOnMainThread = false;
    std::string keywordsBanner, keywordsInterstitial, keywordsRewarded;  // of the latest request
    // live banners, creation order; held here until destroyed, as on the phone
    std::vector<std::shared_ptr<SimBanner>> banners;
};

struct SecondSim {
    bool initOk = true;
    double latency = 0.0;
    bool fill = true;
    SecondUser user = SecondUser::Complete;
    int inits = 0;
    int loads = 0;
    int shows = 0;
    InitState init = InitState::NotStarted;
    std::string gameId;
    bool testMode = false;
    std::set<std::string> ready;  // ad units holding a loaded ad
};

struct ConsentSim {
    ConsentStatus status = ConsentStatus::NotRequired;
    bool formAvailable = true;
    ConsentErrorAt error = ConsentErrorAt::None;
    ConsentStatus afterForm = ConsentStatus::Obtained;
    double latency = 0.0;
    int updates = 0;
    int formsLoaded = 0;
    int formsShown = 0;
    bool updated = false;  // an update has succeeded
    ConsentRequestParameters lastParameters;
};

struct AnalyticsSim {
    DependencyStatus dependencies = DependencyStatus::Available;
    double latency = 0.0;
    int checks = 0;
    int rejected = 0;
    std::vector<std::string> log;
    std::map<std::string, int, std::less<>> counts;
};

struct SimState {
    std::mutex mutex;
    // Rises with every reset; answers and handles of an older epoch are dead.
    std::uint64_t epoch = 1;
    PrimarySim primary;
    SecondSim second;
    ConsentSim consent;
    AnalyticsSim analytics;
    std::vector<std::string> toasts;
    AdViewer viewer;  // empty: answer from the settings
};

SimState& state();

// Names of the live banners joined by "|" (caller holds the mutex).
std::string bannerListLocked(const SimState& s);
// True while `epoch` is the current one (takes the mutex).
bool isCurrent(std::uint64_t epoch);

// Delivers a primary-SDK callback or event: here on the SDK thread, or through
// vx::MainThreadQueue when the game asked for main-thread events.
void deliverPrimary(std::function<void()> work);

// Asks the installed viewer (or the default) what the user does; `finish` may
// be called at once or later. Main thread, without the state mutex held.
void presentAd(const AdShowing& ad, std::function<void(ViewerChoice)> finish);

}  // namespace vx::sdk::detail
