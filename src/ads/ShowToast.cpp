#include "ads/ShowToast.h"

#include "platform/engine/App.h"
#include "platform/sdk/PhoneBridge.h"

void ShowToast::showToastMessage(const std::string& toastMsg) {
    if (vx::app().platform != "android") return;
    vx::sdk::android::Activity* activity = vx::sdk::android::currentActivity();
    if (!activity) return;
    toastString = toastMsg;
    // The runnable carries its own copy: a later request must not change this toast.
    activity->runOnUiThread([activity, text = toastMsg] {
        auto context = activity->getApplicationContext();
        vx::sdk::android::Toast::makeText(context, text, vx::sdk::android::Toast::LENGTH_SHORT).show();
    });
}
