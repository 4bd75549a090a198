#include "ads/ShowToast.h"

#include "platform/engine/App.h"
#include "platform/engine/Log.h"
#include "platform/engine/MainThreadQueue.h"
#include "platform/engine/PrefStore.h"
#include "platform/sdk/PhoneBridge.h"

namespace android = vx::sdk::android;

void ShowToast::showToastMessage(const std::string& toastMsg) {
    if (vx::app().platform != "android") return;
    currentActivity = android::currentActivity();
    if (!currentActivity) return;
    toastString = toastMsg;
    // The runnable carries the activity and the text of this request: a later
    // request must not change what this toast shows.
    currentActivity->runOnUiThread(
        [activity = currentActivity, text = toastMsg] { showToast(*activity, text); });
}

void ShowToast::showGainToast(const std::string& toastMsg) {
    showToastMessage(vx::prefs().allSaved() ? toastMsg : toastMsg + " (not saved yet)");
}

void ShowToast::showToast(android::Activity& activity, const std::string& text) {
    // The engine log belongs to the main thread.
    vx::MainThreadQueue::instance().post([] { vx::log::info("Running on UI thread"); });
    const android::Context context = activity.getApplicationContext();
    android::Toast::makeText(context, text, android::Toast::LENGTH_SHORT).show();
}
