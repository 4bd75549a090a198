#pragma once
// What the phone itself would put on screen, drawn over the game: simulated
// banners at their sizes and places, full-screen ads (an interstitial with a
// close button; a rewarded video with a countdown that the player watches to
// the end for the reward or closes early without it), the consent form as a
// dialog, toasts, and notices for opened URLs and the share sheet. The player
// takes the simulated user's part. Main thread.

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "app/UiPainter.h"
#include "platform/sdk/HeldConsent.h"
#include "platform/sdk/Simulators.h"

namespace vx::shell {

class Overlays {
public:
    // Rewarded videos run this long before the reward is earned (seconds of real time).
    static constexpr double kRewardedSeconds = 5.0;
    static constexpr double kInterstitialCloseDelay = 1.0;

    Overlays();
    ~Overlays();
    Overlays(const Overlays&) = delete;
    Overlays& operator=(const Overlays&) = delete;

    // Takes the URL / share hooks of vx::app() and, when `interactive`, the
    // simulators' user and the consent form (scripts keep the simulated user,
    // so they run as headless ones do). Call after the GameRuntime exists (it
    // resets them).
    void install(bool interactive);
    // Reads the banners again at once (before a picture is taken).
    void refresh() {
        bannerPoll_ = 0.0;
        update(0.0);
    }
    // Gives everything back (before the runtime goes).
    void uninstall();

    // Per frame, with real seconds since the previous frame.
    void update(double realDt);
    void draw(UiPainter& painter, int w, int h);

    // Pointer on the overlays (screen pixels, origin bottom left). A press that
    // an overlay takes does not reach the game.
    bool pointerDown(glm::vec2 p);
    void pointerUp(glm::vec2 p);
    // Escape: closes the ad or dialog on top. True when something took it.
    bool back();
    // A full-screen ad or a dialog is up: the game gets no pointer or keys.
    bool blocking() const { return ad_.active || consentUp(); }
    bool adShowing() const { return ad_.active; }
    bool rewardEarned() const { return ad_.active && ad_.elapsed >= ad_.length; }

    void notice(std::string text, double seconds = 3.5);

    // For tests and the scripted tour: finish the ad on screen as the player would.
    void finishAd(bool watched);
    void answerConsent();

private:
    struct AdState {
        bool active = false;
        sdk::AdShowing showing;
        std::function<void(sdk::ViewerChoice)> finish;
        double elapsed = 0.0, length = 0.0;
    };
    struct Note {
        std::string text;
        double left;
        bool toast;
    };

    bool consentUp() const { return consent_ && consent_->waiting(); }
    void showAd(const sdk::AdShowing& ad, std::function<void(sdk::ViewerChoice)> finish);
    void drawBanners(UiPainter& p, int w, int h, float dp);
    void drawAd(UiPainter& p, int w, int h, float s);
    void drawConsent(UiPainter& p, int w, int h, float s);
    void drawNotes(UiPainter& p, int w, int h, float s);
    ScreenRect closeButton(int w, int h, float s) const;
    ScreenRect consentButton(int w, int h, float s, int which) const;

    AdState ad_;
    std::unique_ptr<sdk::HeldConsent> consent_;  // the player answers the form (interactive)
    std::deque<Note> toasts_;
    std::deque<Note> notices_;
    std::vector<sdk::BannerInfo> banners_;
    std::vector<std::string> bannerLabels_;  // made when the list is read, not every frame
    double bannerPoll_ = 0.0;
    int toastsSeen_ = 0;
    bool pressedClose_ = false;
    int pressedConsent_ = -1;
    bool installed_ = false;
    bool interactive_ = false;
    int lastW_ = 1280, lastH_ = 720;
};

}  // namespace vx::shell
