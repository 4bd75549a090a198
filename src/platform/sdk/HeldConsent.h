#pragma once
// The consent form as a person answers it: the desktop shell's dialog, or a
// replay of a recorded answer. Put in front of the consent SDK in use, it
// holds the show of a loaded form until answer(); the simulated form then goes
// on as in a headless run (sdk.consent.afterForm). Main thread.

#include <functional>
#include <memory>

#include "platform/sdk/ConsentSdk.h"

namespace vx::sdk {

class HeldConsent final : public IConsentSdk {
public:
    // Puts itself in front of sdk::consent() as it is now.
    HeldConsent();
    // Puts that SDK back. A form it loaded and shows later goes on at once.
    ~HeldConsent() override;
    HeldConsent(const HeldConsent&) = delete;
    HeldConsent& operator=(const HeldConsent&) = delete;

    // A form is on screen, waiting for the person.
    bool waiting() const;
    // The person has answered the form on screen (an input of its own: a
    // recording keeps it). False when no form waits.
    bool answer();

    void update(const ConsentRequestParameters& p, ConsentCallback cb) override;
    ConsentStatus consentStatus() const override;
    bool isConsentFormAvailable() const override;
    void loadForm(
        std::function<void(std::shared_ptr<ConsentForm>, std::optional<FormError>)> onLoaded) override;
    void reset() override;

private:
    struct Shared;  // outlives this while a loaded form does
    class Form;
    IConsentSdk& inner_;
    std::shared_ptr<Shared> shared_;
};

}  // namespace vx::sdk
