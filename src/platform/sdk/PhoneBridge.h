#pragma once
// The bridge to the phone's system classes: the current Android activity, its
// UI thread, toasts; plus the share sheet and the browser.
//
// The simulated phone has a UI thread of its own. Runnables handed to
// runOnUiThread run there in the order they were handed over; the UI thread
// catches up once per frame (sdk::tick) and whenever the toast log is read, so
// headless runs stay deterministic.

#include <functional>
#include <string>

namespace vx::sdk::android {

// The application context (opaque).
class Context {
public:
    bool valid() const { return valid_; }

private:
    friend class Activity;
    bool valid_ = false;
};

class Toast {
public:
    static constexpr int LENGTH_SHORT = 0;
    static constexpr int LENGTH_LONG = 1;

    // The text is copied here: a toast shows the text it was made with.
    static Toast makeText(const Context& context, std::string text, int duration);
    // Puts the toast on screen. UI thread only; elsewhere nothing is shown (the
    // phone would refuse a toast on a thread without a looper).
    void show() const;

    const std::string& text() const { return text_; }
    int duration() const { return duration_; }

private:
    std::string text_;
    int duration_ = LENGTH_SHORT;
    bool valid_ = false;
};

class Activity {
public:
    // Any thread. `runnable` runs later on the UI thread.
    void runOnUiThread(std::function<void()> runnable);
    Context getApplicationContext() const;
};

// The activity of the engine's Android player; null when vx::app() does not
// report the Android platform. Main thread.
Activity* currentActivity();

}  // namespace vx::sdk::android

namespace vx::sdk {

// The system share sheet with `text` (forwards to vx::app().shareText). Main thread.
void shareText(const std::string& text);
// Opens a page in the browser or store app (forwards to vx::app().openURL). Main thread.
void openURL(const std::string& url);

}  // namespace vx::sdk
