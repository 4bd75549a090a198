#pragma once
// Control of the in-process SDK simulators: the frame hook, settings and
// counters for the console, the records of analytics events and toasts, the
// simulated user of full-screen ads, and a reset for tests.
//
// Time. Every simulated answer is due a number of seconds of unscaled engine
// time after its request (the "latency" settings). A request is stamped with
// the time given to the latest tick(). tick() hands the answers that are due to
// the SDK thread and returns only once that thread has delivered them (and the
// UI thread has run what was handed to it), so whatever the callbacks posted to
// vx::MainThreadQueue is there for the engine's next update.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/sdk/AdsSdk.h"

namespace vx::sdk {

// The frame hook. Call on the main thread once per frame, just before
// Engine::step(dt), with the unscaled time of the frame about to run
// (engine.clock().unscaledTime + dt). No allocation when nothing is due.
void tick(double unscaledNow);
// The time given to the latest tick() (0 after a reset).
double simulatedNow();
// Answers scheduled and not yet delivered.
std::size_t pendingCallbacks();

// Back to a fresh run: default settings, zero counters, empty records, no
// pending answers, the default user, the simulators installed. Handles made
// before the reset go dead. Main thread, between frames; work that callbacks
// already posted to vx::MainThreadQueue stays there.
void resetSimulators();

// Console access to "sdk.PATH" with PATH after "sdk.", e.g. "primary.fill.rewarded".
// Values print as in the console: true/false, numbers, lists joined by "|".
// False when the path is unknown. Main thread.
bool getSetting(std::string_view path, std::string& out);
// False with a message in `error` for an unknown or read-only path or a bad value.
bool setSetting(std::string_view path, std::string_view value, std::string& error);

// Every setting that setSetting takes, as path (after "sdk.") and value now,
// in a fixed order (a recording keeps them).
std::vector<std::pair<std::string, std::string>> settings();

// Records: "analytics.log", "analytics.count.EVENT", "toasts.log", "toasts.count".
bool getRecord(std::string_view path, std::string& out);
std::vector<std::string> analyticsLog();  // oldest first
int analyticsCount(std::string_view event);
std::vector<std::string> toastLog();  // oldest first; the UI thread catches up first
int toastCount();

// ---- the simulated user of full-screen ads -------------------------------------

// What the user does with a full-screen ad. For the second network Closed is
// reported as skipped; for the primary SDK Unknown is a close without reward.
enum class ViewerChoice { Watched, Closed, Unknown, FailShow };

struct AdShowing {
    enum class Network { Primary, Second };
    enum class Format { Interstitial, Rewarded, RewardedInterstitial };
    Network network = Network::Primary;
    Format format = Format::Interstitial;
    std::string adUnitId;
};

// Called on the main thread when a full-screen ad goes on screen. The viewer
// calls `finish` once, on the main thread, with what the user did: at once
// (the answers follow after the latency), or later, e.g. when the player
// closes an overlay (the ad reports opened meanwhile). FailShow is only
// honoured when given at once; later it counts as Closed.
using AdViewer = std::function<void(const AdShowing& ad, std::function<void(ViewerChoice)> finish)>;
// Installs a viewer; an empty one restores the default, which answers at once
// from sdk.primary.user / sdk.second.user.
void setAdViewer(AdViewer viewer);

// ---- banners on screen (desktop shell) --------------------------------------------

struct BannerInfo {
    std::string name;  // as in sdk.primary.banners, e.g. "top-standard"
    std::string adUnitId;
    AdSize size;  // resolved
    AdPosition position = AdPosition::Top;
    bool loaded = false;
    bool hidden = false;
};
// Banners created and not yet destroyed, in creation order, loaded or not and
// hidden or not; sdk.primary.banners lists the same banners by name.
std::vector<BannerInfo> liveBanners();
// The same into a list the caller keeps, reusing its storage (a per-frame reader
// allocates nothing once the list has grown).
void liveBanners(std::vector<BannerInfo>& out);
// Where a banner is on a screen of `screenW` x `screenH` pixels: x, y from the
// bottom left, width and height, in pixels. Sizes are in dp; the simulated
// phone has 1.5 pixels per dp on the 1280 x 720 reference and more on bigger
// screens, as the game's UI grows (the UI fits the reference into the screen:
// the smaller of the width and height ratios), so a banner covers the same
// part of the UI on every screen shape. No banner is wider than the screen; an adaptive banner without a
// height is 50 dp high.
struct BannerRect {
    float x = 0.f, y = 0.f, w = 0.f, h = 0.f;
};
BannerRect bannerRect(const BannerInfo& banner, int screenW, int screenH);

// Console name of a banner: "<place>-<size>" with places top, bottom, topleft,
// topright, bottomleft, bottomright, center and sizes standard, large,
// adaptive; a medium rectangle is "rect" in the bottom-left corner and
// "rect-<place>" elsewhere.
std::string bannerName(const AdSize& size, AdPosition position);

// Which thread is calling: the shared SDK thread, the phone's UI thread.
bool isSdkThread();
bool isUiThread();

}  // namespace vx::sdk
