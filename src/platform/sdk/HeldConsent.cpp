/*
 * Wraps the consent SDK in use and delays showing its forms until answer() is called. Loaded forms
 * come back wrapped; showing one stores the real show call in a state shared with the holder, and
 * answer() runs it. The other calls pass straight through.
 */
#include "platform/sdk/HeldConsent.h"

#include "platform/engine/InputTap.h"

namespace vx::sdk {

struct HeldConsent::Shared {
    bool live = true;
    std::function<void()> proceed;  // set while a form waits
};

class HeldConsent::Form final : public ConsentForm {
public:
    Form(std::shared_ptr<ConsentForm> inner, std::shared_ptr<Shared> shared)
        : inner_(std::move(inner)), shared_(std::move(shared)) {}
    void show(ConsentCallback onDismissed) override {
        auto inner = inner_;
        // Once the holder is gone nobody can answer, so the form shows directly.
        if (!shared_->live) {
            inner->show(std::move(onDismissed));
            return;
        }
        // The lambda owns the inner form, so it survives even if the caller drops the wrapper.
        shared_->proceed = [inner, cb = std::move(onDismissed)]() mutable { inner->show(std::move(cb)); };
    }

private:
    std::shared_ptr<ConsentForm> inner_;
    std::shared_ptr<Shared> shared_;
};

// inner_ must be bound before setConsent(this), or calls would forward to this object itself.
HeldConsent::HeldConsent() : inner_(consent()), shared_(std::make_shared<Shared>()) {
    setConsent(this);
}

HeldConsent::~HeldConsent() {
    shared_->live = false;
    shared_->proceed = nullptr;
    setConsent(&inner_);
}

bool HeldConsent::waiting() const {
    return static_cast<bool>(shared_->proceed);
}

bool HeldConsent::answer() {
    if (!shared_->proceed) return false;
    const ExternalInput tap(InputEvent(InputKind::ConsentAnswer));
    // Emptied before the call, so a form shown from within go() can wait in its turn without being
    // wiped afterwards.
    auto go = std::move(shared_->proceed);
    shared_->proceed = nullptr;
    go();
    return true;
}

void HeldConsent::update(const ConsentRequestParameters& p, ConsentCallback cb) {
    inner_.update(p, std::move(cb));
}

ConsentStatus HeldConsent::consentStatus() const {
    return inner_.consentStatus();
}

bool HeldConsent::isConsentFormAvailable() const {
    return inner_.isConsentFormAvailable();
}

void HeldConsent::reset() {
    inner_.reset();
}

void HeldConsent::loadForm(
    std::function<void(std::shared_ptr<ConsentForm>, std::optional<FormError>)> onLoaded) {
    // Captures the shared state, not this, as the load may finish after destruction.
    auto shared = shared_;
    inner_.loadForm([cb = std::move(onLoaded), shared](std::shared_ptr<ConsentForm> form,
                                                       std::optional<FormError> error) {
        if (form) form = std::make_shared<Form>(std::move(form), shared);
        if (cb) cb(std::move(form), std::move(error));
    });
}

}  // namespace vx::sdk
