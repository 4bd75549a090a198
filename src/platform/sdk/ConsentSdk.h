#pragma once
// The consent SDK that comes with the ads SDK: asks whether the user must give
// consent, and loads and shows the consent form.
//
// Threads. Call on the main thread. Every callback arrives on the SDK thread;
// move the work to the main thread (vx::MainThreadQueue) before touching game
// state or the engine log.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vx::sdk {

enum class ConsentStatus { Unknown, NotRequired, Required, Obtained };

// Codes: 1 internal, 2 network, 3 invalid operation, 4 timeout.
struct FormError {
    int errorCode = 0;
    std::string message;
};

enum class DebugGeography { Disabled, EEA, NotEEA };

struct ConsentDebugSettings {
    DebugGeography debugGeography = DebugGeography::Disabled;
    std::vector<std::string> testDeviceHashedIds;
};

struct ConsentRequestParameters {
    bool tagForUnderAgeOfConsent = false;
    ConsentDebugSettings consentDebugSettings;
};

using ConsentCallback = std::function<void(std::optional<FormError> error)>;

// A loaded consent form; it can be shown once.
class ConsentForm {
public:
    virtual ~ConsentForm() = default;
    // Shows the form; `onDismissed` gets an error, or none once the user has
    // filled it in (the consent status has changed by then).
    virtual void show(ConsentCallback onDismissed) = 0;
};

class IConsentSdk {
public:
    virtual ~IConsentSdk() = default;

    // Refreshes the consent information; `onUpdated` gets an error or none.
    virtual void update(const ConsentRequestParameters& parameters, ConsentCallback onUpdated) = 0;
    // Any thread. Meaningful after a successful update.
    virtual ConsentStatus consentStatus() const = 0;
    // Any thread. False until an update has succeeded.
    virtual bool isConsentFormAvailable() const = 0;
    // Exactly one of `form` and `error` is set.
    virtual void loadForm(
        std::function<void(std::shared_ptr<ConsentForm> form, std::optional<FormError> error)> onLoaded) = 0;
    // Forgets the stored consent (testing aid): status unknown, no update done.
    virtual void reset() = 0;
};

const char* consentStatusName(ConsentStatus status);  // "unknown", "notrequired", "required", "obtained"

IConsentSdk& consent();
// Replaces the consent SDK (not owned); nullptr restores the simulator.
void setConsent(IConsentSdk* sdk);

}  // namespace vx::sdk
