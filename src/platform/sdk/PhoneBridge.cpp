// The simulated phone: activity, UI thread, toasts; share sheet and browser.

#include "platform/sdk/PhoneBridge.h"

#include "platform/engine/App.h"
#include "platform/sdk/SdkThreads.h"
#include "platform/sdk/SimState.h"

namespace vx::sdk::android {

Toast Toast::makeText(const Context& context, std::string text, int duration) {
    Toast t;
    t.text_ = std::move(text);
    // Any value other than LENGTH_LONG becomes LENGTH_SHORT, so 7 is stored as 0.
    t.duration_ = duration == LENGTH_LONG ? LENGTH_LONG : LENGTH_SHORT;
    t.valid_ = context.valid();
    return t;
}

void Toast::show() const {
    // A toast made from a default-constructed Context is dropped here too, even on the UI thread.
    if (!valid_ || !detail::onUiThread()) return;
    detail::SimState& s = detail::state();
    std::lock_guard lock(s.mutex);
    s.toasts.push_back(text_);
}

void Activity::runOnUiThread(std::function<void()> runnable) {
    // An empty function is dropped here, since calling it later on the UI thread would throw.
    if (runnable) detail::postToUi(std::move(runnable));
}

Context Activity::getApplicationContext() const {
    Context c;
    c.valid_ = true;
    return c;
}

Activity* currentActivity() {
    // One static object serves every call, so the pointer stays valid and callers must not delete
    // it.
    static Activity activity;
    return vx::app().platform == "android" ? &activity : nullptr;
}

}  // namespace vx::sdk::android

namespace vx::sdk {

void shareText(const std::string& text) {
    vx::app().shareText(text);
}
void openURL(const std::string& url) {
    vx::app().openURL(url);
}

}  // namespace vx::sdk
