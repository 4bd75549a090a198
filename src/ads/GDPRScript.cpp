/*
 * Runs the consent flow as a chain of asynchronous SDK calls: update, load, show, then load again.
 * Each answer moves to the main thread with a weak handle to the component, and an error stops the
 * chain at that step. Without an error it ends when no form is available, or when the status read
 * after a load is not Required.
 */
#include "ads/GDPRScript.h"

#include <string>

#include "ads/GameThread.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"

namespace sdk = vx::sdk;

VX_REFLECT(GDPRScript) {
    VX_PROPERTY("hasConsentForm", hasConsentForm);
    VX_OP(LoadConsentForm);
}

namespace {

using Self = vx::Ref<GDPRScript>;

void logError(const sdk::FormError& error) {
    // An error with an empty message and code 7 is logged as "Consent error 7".
    vx::log::error(error.message.empty() ? "Consent error " + std::to_string(error.errorCode)
                                         : error.message);
}

// A consent callback that runs `op` on the main thread while the component lives.
sdk::ConsentCallback onMain(Self self, void (GDPRScript::*op)(const std::optional<sdk::FormError>&)) {
    return [self, op](std::optional<sdk::FormError> error) {
        vx::ads::runOnGameThread([self, op, error = std::move(error)] {
            if (GDPRScript* g = self.get()) (g->*op)(error);
        });
    };
}

}  // namespace

void GDPRScript::start() {
    sdk::ConsentDebugSettings debug;
    debug.debugGeography = sdk::DebugGeography::EEA;
    debug.testDeviceHashedIds = {kTestDeviceHashedId};
    sdk::ConsentRequestParameters parameters;
    parameters.tagForUnderAgeOfConsent = false;
    parameters.consentDebugSettings = debug;
    sdk::consent().update(parameters, onMain(Self(this), &GDPRScript::OnConsentInfoUpdated));
}

void GDPRScript::OnConsentInfoUpdated(const std::optional<sdk::FormError>& error) {
    if (error) {
        logError(*error);
        return;
    }
    if (sdk::consent().isConsentFormAvailable()) LoadConsentForm();
}

void GDPRScript::LoadConsentForm() {
    Self self(this);
    // Does not use onMain, because this callback also carries the form; the shared pointer keeps
    // it alive until the main thread takes it.
    sdk::consent().loadForm(
        [self](std::shared_ptr<sdk::ConsentForm> form, std::optional<sdk::FormError> error) {
            vx::ads::runOnGameThread([self, form = std::move(form), error = std::move(error)] {
                if (GDPRScript* g = self.get()) g->OnLoadConsentForm(form, error);
            });
        });
}

void GDPRScript::OnLoadConsentForm(const std::shared_ptr<sdk::ConsentForm>& consentForm,
                                   const std::optional<sdk::FormError>& error) {
    if (error) {
        logError(*error);
        return;
    }
    _consentForm = consentForm;
    if (_consentForm && sdk::consent().consentStatus() == sdk::ConsentStatus::Required)
        _consentForm->show(onMain(Self(this), &GDPRScript::OnShowForm));
}

void GDPRScript::OnShowForm(const std::optional<sdk::FormError>& error) {
    if (error) {
        logError(*error);
        return;
    }
    // Goes round again after a closed form; the status check in OnLoadConsentForm is what stops
    // the loop.
    LoadConsentForm();
}
