#pragma once
// Application services: what the game asks of the device. One App per process
// (vx::app()). The desktop shell and the headless console set it up; the game
// only reads it and calls its operations. Main thread.

#include <functional>
#include <string>
#include <vector>

namespace vx {

class PrefStore;

struct QualitySettings {
    int textureLimit = 0;  // 0 = full resolution, n = 1/2^n
    bool shadows = true;
    // The player's graphics quality: 0 low, 1 medium, 2 high (the renderer's
    // 3D resolution follows it), and whether edges are anti-aliased.
    int level = 2;
    bool antiAliasing = false;
};

class App {
public:
    std::string platform = "android";  // "android" or "desktop"
    int deviceMemoryMB = 4096;
    QualitySettings quality;
    int screenWidth = 1280;
    int screenHeight = 720;
    // Pixels at the left and the right end of the (landscape) screen that a
    // camera cut-out may cover: the UI lays its controls and texts out inside
    // [safeAreaInset, screenWidth - safeAreaInset); backgrounds still fill the
    // whole screen. 0: none.
    int safeAreaInset = 0;
    // Display settings the game asks for: frames per second at most (0: no
    // cap) and whether the frame rate is shown.
    int frameRateCap = 60;
    bool showFps = false;

    // Asks the application to quit at the end of the frame.
    void quit() { quitRequested = true; }
    bool quitRequested = false;

    // Opens a page in the system browser or store app. Never goes through a
    // shell: the shell's handler (if any) starts the viewer with an argument
    // vector. Every URL is recorded (console: os.urls).
    void openURL(const std::string& url);
    // The phone's share sheet with a text (console: os.shares).
    void shareText(const std::string& text);

    std::vector<std::string> openedUrls;
    std::vector<std::string> sharedTexts;
    // Set by the desktop shell to show the URL / share on screen.
    std::function<void(const std::string&)> onOpenURL;
    std::function<void(const std::string&)> onShare;

    PrefStore* prefs = nullptr;  // the preference store of this run (never null in a running game)
};

App& app();
// The preference store of the running application.
PrefStore& prefs();

}  // namespace vx
