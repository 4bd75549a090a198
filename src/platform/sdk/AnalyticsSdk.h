#pragma once
// The analytics SDK: a dependency check at start-up and bare named events.

#include <functional>
#include <string_view>

namespace vx::sdk {

enum class DependencyStatus {
    Available,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavailableMissing,
    UnavailablePermission,
    UnavailableUpdateRequired,
    UnavailableUpdating,
    UnavailableOther
};

// "available", "unavailable-disabled", "unavailable-invalid", "unavailable-missing",
// "unavailable-permission", "unavailable-update-required", "unavailable-updating",
// "unavailable-other".
const char* dependencyStatusName(DependencyStatus status);
bool parseDependencyStatus(std::string_view name, DependencyStatus& out);

class IAnalyticsSdk {
public:
    virtual ~IAnalyticsSdk() = default;

    // Checks (and where it can, fixes) what the SDK needs on the device. Call on
    // the main thread; `onDone` arrives on the SDK thread.
    virtual void checkAndFixDependenciesAsync(std::function<void(DependencyStatus status)> onDone) = 0;
    // Logs an event without parameters. Any thread. A name must start with a
    // letter, hold only letters, digits and underscores, and be at most 40
    // characters long; other names are dropped, as the service would.
    virtual void logEvent(std::string_view name) = 0;
};

IAnalyticsSdk& analytics();
// Replaces the analytics SDK (not owned); nullptr restores the simulator.
void setAnalytics(IAnalyticsSdk* sdk);

}  // namespace vx::sdk
