// The simulated analytics SDK.

#include <array>
#include <atomic>
#include <cctype>
#include <utility>

#include "platform/sdk/AnalyticsSdk.h"
#include "platform/sdk/SdkThreads.h"
#include "platform/sdk/SimState.h"

namespace vx::sdk {
namespace {

constexpr std::array<std::pair<DependencyStatus, const char*>, 8> kStatusNames{{
    {DependencyStatus::Available, "available"},
    {DependencyStatus::UnavailableDisabled, "unavailable-disabled"},
    {DependencyStatus::UnavailableInvalid, "unavailable-invalid"},
    {DependencyStatus::UnavailableMissing, "unavailable-missing"},
    {DependencyStatus::UnavailablePermission, "unavailable-permission"},
    {DependencyStatus::UnavailableUpdateRequired, "unavailable-update-required"},
    {DependencyStatus::UnavailableUpdating, "unavailable-updating"},
    {DependencyStatus::UnavailableOther, "unavailable-other"},
}};

constexpr std::size_t kMaxEventName = 40;

bool validEventName(std::string_view name) {
    if (name.empty() || name.size() > kMaxEventName) return false;
    if (!std::isalpha(static_cast<unsigned char>(name.front()))) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

}  // namespace

const char* dependencyStatusName(DependencyStatus status) {
    for (const auto& [s, name] : kStatusNames)
        if (s == status) return name;
    return "unavailable-other";
}

bool parseDependencyStatus(std::string_view name, DependencyStatus& out) {
    for (const auto& [s, n] : kStatusNames)
        if (name == n) {
            out = s;
            return true;
        }
    return false;
}

namespace detail {
namespace {

class SimAnalytics final : public IAnalyticsSdk {
public:
    void checkAndFixDependenciesAsync(std::function<void(DependencyStatus)> onDone) override {
        DependencyStatus status = DependencyStatus::Available;
        double latency = 0.0;
        std::uint64_t epoch = 0;
        {
            SimState& s = state();
            std::lock_guard lock(s.mutex);
            ++s.analytics.checks;
            status = s.analytics.dependencies;
            latency = s.analytics.latency;
            epoch = s.epoch;
        }
        schedule(latency, [onDone = std::move(onDone), status, epoch] {
            if (isCurrent(epoch) && onDone) onDone(status);
        });
    }

    void logEvent(std::string_view name) override {
        const bool valid = validEventName(name);
        SimState& s = state();
        std::lock_guard lock(s.mutex);
        if (!valid) {
            ++s.analytics.rejected;
            return;
        }
        s.analytics.log.emplace_back(name);
        auto it = s.analytics.counts.find(name);
        if (it == s.analytics.counts.end())
            s.analytics.counts.emplace(std::string(name), 1);
        else
            ++it->second;
    }
};

std::atomic<IAnalyticsSdk*> g_installed{nullptr};

}  // namespace
}  // namespace detail

IAnalyticsSdk& analytics() {
    static detail::SimAnalytics simulator;
    IAnalyticsSdk* installed = detail::g_installed.load();
    return installed ? *installed : simulator;
}

void setAnalytics(IAnalyticsSdk* sdk) {
    detail::g_installed.store(sdk);
}

}  // namespace vx::sdk
