// The simulated second ad network.

#include <atomic>
#include <optional>

#include "platform/sdk/SdkThreads.h"
#include "platform/sdk/SecondAdNetwork.h"
#include "platform/sdk/SimState.h"

namespace vx::sdk {

const char* errorName(InitializationError error) {
    switch (error) {
        case InitializationError::Unknown:
            return "UNKNOWN";
        case InitializationError::InternalError:
            return "INTERNAL_ERROR";
        case InitializationError::InvalidArgument:
            return "INVALID_ARGUMENT";
        case InitializationError::AdBlockerDetected:
            return "AD_BLOCKER_DETECTED";
    }
    return "UNKNOWN";
}

const char* errorName(LoadError error) {
    switch (error) {
        case LoadError::Unknown:
            return "UNKNOWN";
        case LoadError::InitializeFailed:
            return "INITIALIZE_FAILED";
        case LoadError::InternalError:
            return "INTERNAL_ERROR";
        case LoadError::InvalidArgument:
            return "INVALID_ARGUMENT";
        case LoadError::NoFill:
            return "NO_FILL";
        case LoadError::Timeout:
            return "TIMEOUT";
    }
    return "UNKNOWN";
}

const char* errorName(ShowError error) {
    switch (error) {
        case ShowError::Unknown:
            return "UNKNOWN";
        case ShowError::NotInitialized:
            return "NOT_INITIALIZED";
        case ShowError::NotReady:
            return "NOT_READY";
        case ShowError::VideoPlayerError:
            return "VIDEO_PLAYER_ERROR";
        case ShowError::InvalidArgument:
            return "INVALID_ARGUMENT";
        case ShowError::NoConnection:
            return "NO_CONNECTION";
        case ShowError::AlreadyShowing:
            return "ALREADY_SHOWING";
        case ShowError::InternalError:
            return "INTERNAL_ERROR";
        case ShowError::Timeout:
            return "TIMEOUT";
    }
    return "UNKNOWN";
}

const char* completionStateName(ShowCompletionState state) {
    switch (state) {
        case ShowCompletionState::Skipped:
            return "SKIPPED";
        case ShowCompletionState::Completed:
            return "COMPLETED";
        case ShowCompletionState::Unknown:
            return "UNKNOWN";
    }
    return "UNKNOWN";
}

namespace detail {
namespace {

double secondLatency() {
    SimState& s = state();
    std::lock_guard lock(s.mutex);
    return s.second.latency;
}

struct ShowSession {
    bool presenting = true;
    bool started = false;
    bool finished = false;
};

void scheduleStart(double latency, std::uint64_t epoch, const std::string& adUnitId,
                   const ShowListener& listener) {
    schedule(latency, [epoch, adUnitId, listener] {
        if (isCurrent(epoch) && listener.onShowStart) listener.onShowStart(adUnitId);
    });
}

void finishShow(std::uint64_t epoch, const std::string& adUnitId, const ShowListener& listener,
                ShowSession& session, ViewerChoice choice) {
    if (session.finished) return;
    session.finished = true;
    const double latency = secondLatency();
    if (choice == ViewerChoice::FailShow && session.presenting) {
        schedule(latency, [epoch, adUnitId, listener] {
            if (isCurrent(epoch) && listener.onShowFailure)
                listener.onShowFailure(adUnitId, ShowError::VideoPlayerError,
                                       "The video player failed to play the ad.");
        });
        return;
    }
    if (!session.started) {
        session.started = true;
        scheduleStart(latency, epoch, adUnitId, listener);
    }
    ShowCompletionState result = ShowCompletionState::Skipped;
    if (choice == ViewerChoice::Watched) result = ShowCompletionState::Completed;
    if (choice == ViewerChoice::Unknown) result = ShowCompletionState::Unknown;
    schedule(latency, [epoch, adUnitId, listener, result] {
        if (isCurrent(epoch) && listener.onShowComplete) listener.onShowComplete(adUnitId, result);
    });
}

class SimSecondNetwork final : public ISecondAdNetwork {
public:
    void initialize(const std::string& gameId, bool testMode, InitializationListener listener) override {
        bool ok = true;
        double latency = 0.0;
        std::uint64_t epoch = 0;
        {
            SimState& s = state();
            std::lock_guard lock(s.mutex);
            ++s.second.inits;
            s.second.gameId = gameId;
            s.second.testMode = testMode;
            if (s.second.init != InitState::Done) s.second.init = InitState::Pending;
            ok = s.second.initOk && !gameId.empty();
            latency = s.second.latency;
            epoch = s.epoch;
        }
        const bool badId = gameId.empty();
        schedule(latency, [listener = std::move(listener), ok, badId, epoch] {
            {
                SimState& s = state();
                std::lock_guard lock(s.mutex);
                if (epoch != s.epoch) return;
                if (s.second.init != InitState::Done)
                    s.second.init = ok ? InitState::Done : InitState::Failed;
            }
            if (ok) {
                if (listener.onInitializationComplete) listener.onInitializationComplete();
            } else if (listener.onInitializationFailed) {
                if (badId)
                    listener.onInitializationFailed(InitializationError::InvalidArgument,
                                                    "The game id is empty.");
                else
                    listener.onInitializationFailed(InitializationError::InternalError,
                                                    "Could not reach the ad network.");
            }
        });
    }

    bool isInitialized() const override {
        SimState& s = state();
        std::lock_guard lock(s.mutex);
        return s.second.init == InitState::Done;
    }

    void load(const std::string& adUnitId, LoadListener listener) override {
        bool fill = true;
        double latency = 0.0;
        std::uint64_t epoch = 0;
        {
            SimState& s = state();
            std::lock_guard lock(s.mutex);
            ++s.second.loads;
            fill = s.second.fill;
            latency = s.second.latency;
            epoch = s.epoch;
        }
        schedule(latency, [adUnitId, listener = std::move(listener), fill, epoch] {
            LoadError error = LoadError::Unknown;
            std::string message;
            bool loaded = false;
            {
                SimState& s = state();
                std::lock_guard lock(s.mutex);
                if (epoch != s.epoch) return;
                // Initialisation answers first when both were asked in the same frame.
                if (s.second.init != InitState::Done) {
                    error = LoadError::InitializeFailed;
                    message = "The SDK is not initialized.";
                } else if (adUnitId.empty()) {
                    error = LoadError::InvalidArgument;
                    message = "The ad unit id is empty.";
                } else if (!fill) {
                    error = LoadError::NoFill;
                    message = "No fill for ad unit " + adUnitId + ".";
                } else {
                    s.second.ready.insert(adUnitId);
                    loaded = true;
                }
            }
            if (loaded) {
                if (listener.onAdLoaded) listener.onAdLoaded(adUnitId);
            } else if (listener.onFailedToLoad) {
                listener.onFailedToLoad(adUnitId, error, message);
            }
        });
    }

    void show(const std::string& adUnitId, ShowListener listener) override {
        std::optional<ShowError> error;
        std::string message;
        double latency = 0.0;
        std::uint64_t epoch = 0;
        {
            SimState& s = state();
            std::lock_guard lock(s.mutex);
            ++s.second.shows;
            latency = s.second.latency;
            epoch = s.epoch;
            if (s.second.init != InitState::Done) {
                error = ShowError::NotInitialized;
                message = "The SDK is not initialized.";
            } else if (s.second.ready.erase(adUnitId) == 0) {
                error = ShowError::NotReady;
                message = "Ad unit " + adUnitId + " is not ready.";
            }
        }
        if (error) {
            schedule(latency, [epoch, adUnitId, listener = std::move(listener), e = *error, message] {
                if (isCurrent(epoch) && listener.onShowFailure) listener.onShowFailure(adUnitId, e, message);
            });
            return;
        }
        auto session = std::make_shared<ShowSession>();
        AdShowing showing{AdShowing::Network::Second, AdShowing::Format::Rewarded, adUnitId};
        presentAd(showing, [epoch, adUnitId, listener, session](ViewerChoice choice) {
            finishShow(epoch, adUnitId, listener, *session, choice);
        });
        session->presenting = false;
        if (!session->finished) {
            session->started = true;
            scheduleStart(latency, epoch, adUnitId, listener);
        }
    }
};

std::atomic<ISecondAdNetwork*> g_installed{nullptr};

}  // namespace
}  // namespace detail

ISecondAdNetwork& secondNetwork() {
    static detail::SimSecondNetwork simulator;
    ISecondAdNetwork* installed = detail::g_installed.load();
    return installed ? *installed : simulator;
}

void setSecondNetwork(ISecondAdNetwork* sdk) {
    detail::g_installed.store(sdk);
}

}  // namespace vx::sdk
