#pragma once
// The second ad network (rewarded video by ad unit id): initialise with the
// game id, load an ad unit, show it.
//
// Threads. Call on the main thread. Listener functions are called on the SDK
// thread; the game must move the work to the main thread (vx::MainThreadQueue)
// before touching game state. The SDK copies the listener it is given, so a
// listener should capture weak handles (vx::Ref), never raw component pointers.
//
// An ad unit holds at most one loaded ad; showing it uses the ad up, so the
// unit has to be loaded again before the next show.

#include <functional>
#include <string>

namespace vx::sdk {

enum class InitializationError { Unknown, InternalError, InvalidArgument, AdBlockerDetected };
enum class LoadError { Unknown, InitializeFailed, InternalError, InvalidArgument, NoFill, Timeout };
enum class ShowError {
    Unknown,
    NotInitialized,
    NotReady,
    VideoPlayerError,
    InvalidArgument,
    NoConnection,
    AlreadyShowing,
    InternalError,
    Timeout
};
enum class ShowCompletionState { Skipped, Completed, Unknown };

// Names as the network reports them, e.g. "NO_FILL", "NOT_READY", "COMPLETED".
const char* errorName(InitializationError error);
const char* errorName(LoadError error);
const char* errorName(ShowError error);
const char* completionStateName(ShowCompletionState state);

struct InitializationListener {
    std::function<void()> onInitializationComplete;
    std::function<void(InitializationError error, const std::string& message)> onInitializationFailed;
};

struct LoadListener {
    std::function<void(const std::string& adUnitId)> onAdLoaded;
    std::function<void(const std::string& adUnitId, LoadError error, const std::string& message)>
        onFailedToLoad;
};

struct ShowListener {
    std::function<void(const std::string& adUnitId, ShowError error, const std::string& message)>
        onShowFailure;
    std::function<void(const std::string& adUnitId)> onShowStart;
    std::function<void(const std::string& adUnitId)> onShowClick;
    std::function<void(const std::string& adUnitId, ShowCompletionState state)> onShowComplete;
};

class ISecondAdNetwork {
public:
    virtual ~ISecondAdNetwork() = default;

    virtual void initialize(const std::string& gameId, bool testMode, InitializationListener listener) = 0;
    // Any thread. True once initialisation has completed successfully.
    virtual bool isInitialized() const = 0;
    // Loads ad unit `adUnitId`; a load before initialisation has been started,
    // or after it failed, reports LoadError::InitializeFailed.
    virtual void load(const std::string& adUnitId, LoadListener listener) = 0;
    // Shows the loaded ad of `adUnitId`: start, then complete with the state;
    // or a show failure (NotInitialized, NotReady when the unit is not loaded).
    virtual void show(const std::string& adUnitId, ShowListener listener) = 0;
};

ISecondAdNetwork& secondNetwork();
// Replaces the second network's SDK (not owned); nullptr restores the simulator.
void setSecondNetwork(ISecondAdNetwork* sdk);

}  // namespace vx::sdk
