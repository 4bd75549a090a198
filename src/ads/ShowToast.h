#pragma once
// Short system notices confirming a reward. Shown on the phone's UI thread
// through the Android bridge; on any other platform nothing is shown.

#include <string>

class ShowToast {
public:
    // The text most recently requested.
    static inline std::string toastString;

    // Main thread. Each call shows its own text, also when several arrive
    // before the UI thread has run.
    static void showToastMessage(const std::string& toastMsg);
};
