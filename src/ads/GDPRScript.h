#pragma once
// The consent flow: when the component starts it asks the consent SDK for the
// user's consent status, and loads and shows the consent form for as long as
// the status stays "required". Every error of the SDK is logged as an error and
// ends the flow; nothing else waits for it. The SDK answers on its own thread;
// the handlers below run on the main thread.

#include <memory>
#include <optional>

#include "platform/engine/Component.h"
#include "platform/sdk/ConsentSdk.h"

class GDPRScript final : public vx::Component {
    VX_COMPONENT(GDPRScript)
public:
    // Hashed id of the consent test device.
    static constexpr const char* kTestDeviceHashedId = "8D2C5E0A917B4F36C3E1A05D6B9F7C24";

    // The last form that loaded; null until one has.
    std::shared_ptr<vx::sdk::ConsentForm> _consentForm;

    void start() override;
    void OnConsentInfoUpdated(const std::optional<vx::sdk::FormError>& error);
    void LoadConsentForm();
    void OnLoadConsentForm(const std::shared_ptr<vx::sdk::ConsentForm>& consentForm,
                           const std::optional<vx::sdk::FormError>& error);
    void OnShowForm(const std::optional<vx::sdk::FormError>& error);

    // Console and tests: whether a form has been kept.
    bool hasConsentForm() const { return _consentForm != nullptr; }
};
