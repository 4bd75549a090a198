// The simulated consent SDK.

#include <atomic>

#include "platform/sdk/ConsentSdk.h"
#include "platform/sdk/SdkThreads.h"
#include "platform/sdk/SimState.h"

namespace vx::sdk {

const char* consentStatusName(ConsentStatus status) {
    switch (status) {
        case ConsentStatus::Unknown:
            return "unknown";
        case ConsentStatus::NotRequired:
            return "notrequired";
        case ConsentStatus::Required:
            return "required";
        case ConsentStatus::Obtained:
            return "obtained";
    }
    return "unknown";
}

namespace detail {
namespace {

class SimConsentForm final : public ConsentForm {
public:
    explicit SimConsentForm(std::uint64_t epoch) : epoch_(epoch) {}

    void show(ConsentCallback onDismissed) override {
        bool injected = false;
        bool reused = false;
        double latency = 0.0;
        {
            SimState& s = state();
            std::lock_guard lock(s.mutex);
            if (epoch_ != s.epoch) return;
            ++s.consent.formsShown;
            injected = s.consent.error == ConsentErrorAt::Show;
            reused = used_;
            used_ = true;
            latency = s.consent.latency;
        }
        schedule(latency, [onDismissed = std::move(onDismissed), injected, reused, epoch = epoch_] {
            std::optional<FormError> error;
            {
                SimState& s = state();
                std::lock_guard lock(s.mutex);
                if (epoch != s.epoch) return;
                if (injected)
                    error = FormError{1, "The consent form could not be presented."};
                else if (reused)
                    error = FormError{3, "The consent form has already been shown."};
                else
                    s.consent.status = s.consent.afterForm;  // the user filled it in
            }
            if (onDismissed) onDismissed(error);
        });
    }

private:
    const std::uint64_t epoch_;
    bool used_ = false;  // guarded by the state mutex
};

class SimConsent final : public IConsentSdk {
public:
    void update(const ConsentRequestParameters& parameters, ConsentCallback onUpdated) override {
        bool injected = false;
        double latency = 0.0;
        std::uint64_t epoch = 0;
        {
            SimState& s = state();
            std::lock_guard lock(s.mutex);
            ++s.consent.updates;
            s.consent.lastParameters = parameters;
            injected = s.consent.error == ConsentErrorAt::Update;
            latency = s.consent.latency;
            epoch = s.epoch;
        }
        schedule(latency, [onUpdated = std::move(onUpdated), injected, epoch] {
            {
                SimState& s = state();
                std::lock_guard lock(s.mutex);
                if (epoch != s.epoch) return;
                if (!injected) s.consent.updated = true;
            }
            std::optional<FormError> error;
            if (injected)
                error = FormError{2, "Consent information update failed: the network is unreachable."};
            if (onUpdated) onUpdated(error);
        });
    }

    ConsentStatus consentStatus() const override {
        SimState& s = state();
        std::lock_guard lock(s.mutex);
        return s.consent.status;
    }

    bool isConsentFormAvailable() const override {
        SimState& s = state();
        std::lock_guard lock(s.mutex);
        return s.consent.updated && s.consent.formAvailable;
    }

    void loadForm(
        std::function<void(std::shared_ptr<ConsentForm>, std::optional<FormError>)> onLoaded) override {
        bool injected = false;
        double latency = 0.0;
        std::uint64_t epoch = 0;
        {
            SimState& s = state();
            std::lock_guard lock(s.mutex);
            ++s.consent.formsLoaded;
            injected = s.consent.error == ConsentErrorAt::Load;
            latency = s.consent.latency;
            epoch = s.epoch;
        }
        schedule(latency, [onLoaded = std::move(onLoaded), injected, epoch] {
            std::optional<FormError> error;
            {
                SimState& s = state();
                std::lock_guard lock(s.mutex);
                if (epoch != s.epoch) return;
                if (injected)
                    error = FormError{1, "The consent form failed to load."};
                else if (!s.consent.updated)
                    error = FormError{3, "Consent information has not been updated."};
                else if (!s.consent.formAvailable)
                    error = FormError{3, "No consent form is available."};
            }
            if (!onLoaded) return;
            if (error)
                onLoaded(nullptr, error);
            else
                onLoaded(std::make_shared<SimConsentForm>(epoch), std::nullopt);
        });
    }

    void reset() override {
        SimState& s = state();
        std::lock_guard lock(s.mutex);
        s.consent.status = ConsentStatus::Unknown;
        s.consent.updated = false;
    }
};

std::atomic<IConsentSdk*> g_installed{nullptr};

}  // namespace
}  // namespace detail

IConsentSdk& consent() {
    static detail::SimConsent simulator;
    IConsentSdk* installed = detail::g_installed.load();
    return installed ? *installed : simulator;
}

void setConsent(IConsentSdk* sdk) {
    detail::g_installed.store(sdk);
}

}  // namespace vx::sdk
