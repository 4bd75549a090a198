#pragma once
// Short system notices confirming a reward ("Extra Time Added", "5000$ Added").
// Shown on the phone's UI thread through the Android bridge; on any other
// platform nothing is shown.

#include <string>

namespace vx::sdk::android {
class Activity;
}

class ShowToast {
public:
    // The text most recently requested. Main thread.
    static inline std::string toastString;
    // The engine's Android activity, read at each request.
    static inline vx::sdk::android::Activity* currentActivity = nullptr;

    // Main thread. Each request carries its own text to the UI thread, so two
    // requests before the UI thread runs still show both texts, in order.
    static void showToastMessage(const std::string& toastMsg);
    // A toast confirming a gain kept in the saved progress ("5000$ Added").
    // While the store cannot save, the text says the gain is not saved yet: a
    // player is never told of progress that a restart would lose. Main thread.
    static void showGainToast(const std::string& toastMsg);
    // UI thread: makes the toast of one request and shows it. Touches only the
    // phone's objects; its log line is handed to the main thread.
    static void showToast(vx::sdk::android::Activity& activity, const std::string& text);
};
