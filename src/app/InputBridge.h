#pragma once
// Mouse and keyboard in for touch, as a person plays the game on the desktop.
//
// Fingers (a touch screen; SDL's finger events): each is an engine touch of
// its own, so one finger looks or drags the zoom ring while another holds FIRE.
// The mouse is finger 0; fingers take 1 and up. Mouse events SDL makes up
// from touches are ignored (the finger is already there).
// Menus and panels: the mouse is the first touch: press, drag and release reach
// the widget under it through the event system (so the scope's zoom ring is
// dragged as on a phone), and the wheel scrolls the list under the pointer.
// Live gameplay (a player on screen, time running, nothing modal up): the
// mouse is captured; moving it looks around, the left button fires, the right
// button zooms and the wheel turns the zoom ring. Tab frees the cursor to use
// the on-screen controls (and captures it again); a held on-screen button named
// after a binding ("FireButton", "ZoomButton", "ReloadButton") holds that
// binding. While a cinematic camera fills the screen (the bullet camera) the
// player's look, fire and zoom are not passed on. Keys: see docs/controls.md.
// Application life: the window minimised, hidden or unfocused (and SDL's
// application events on a phone) send the engine to the background and back;
// SDL's low-memory event reaches Engine::lowMemory.
// Main thread; SDL events only.

#include <array>

#include <glm/vec2.hpp>

#include "platform/engine/Input.h"

union SDL_Event;
struct SDL_Window;

namespace vx {
class Engine;
class GameObject;
}  // namespace vx

namespace vx::shell {

class Overlays;

class InputBridge {
public:
    InputBridge(SDL_Window* window, Overlays& overlays) : window_(window), overlays_(overlays) {}

    // Window pixels to drawable pixels (high-DPI screens) and the drawable height.
    void setScale(float sx, float sy, int drawableH) {
        sx_ = sx;
        sy_ = sy;
        h_ = drawableH;
    }
    // Handles one event; false when it asks to quit (window closed).
    bool handle(Engine& engine, const SDL_Event& e);
    // Once per frame before the engine steps: capture mode, wheel drags that ended.
    void beginFrame(Engine& engine, double realDt);
    // The pointer in drawable pixels, origin bottom left; negative while captured.
    glm::vec2 hoverPosition() const { return captured_ ? glm::vec2(-1.f) : pointer_; }
    bool captured() const { return captured_; }
    bool wantsFullscreenToggle() {
        const bool t = toggleFullscreen_;
        toggleFullscreen_ = false;
        return t;
    }
    bool wantsScreenshot() {
        const bool t = screenshot_;
        screenshot_ = false;
        return t;
    }
    // True while a live gameplay frame owns the mouse (no overlay, time running,
    // the player's own view on screen).
    static bool gameplayLive(Engine& engine);
    // The desktop's stand-in for a phone app in the background: the window
    // minimised, hidden or without focus, or the system said so.
    bool inBackground() const { return osBackground_ || minimised_ || hidden_ || !focused_; }
    // True while another camera than the player's fills the screen (the bullet
    // camera's cinematic): the player's controls do nothing then.
    static bool cinematic();

private:
    glm::vec2 toScreen(int x, int y) const;
    void key(Engine& engine, int scancode, bool down, bool repeat);
    void escape(Engine& engine);
    void wheel(Engine& engine, float y);
    // Turns the scope's zoom ring (when it is up) by `y` notches; false without a ring.
    bool turnZoomRing(Engine& engine, float y);
    void releaseGameplayButtons(Engine& engine);
    void setCapture(bool on);
    void windowEvent(Engine& engine, int event);
    void finger(Engine& engine, const SDL_Event& e);
    void endFingers(Engine& engine);

    SDL_Window* window_;
    Overlays& overlays_;
    float sx_ = 1.f, sy_ = 1.f;
    int h_ = 720;
    glm::vec2 pointer_{0.f};
    bool touchDown_ = false;     // the mouse holds the first touch
    bool overlayPress_ = false;  // the press went to an overlay
    bool captured_ = false;
    bool cursorFreed_ = false;  // Tab in gameplay
    bool fireHeld_ = false, zoomHeld_ = false;
    bool wheelTouch_ = false;  // the wheel is dragging the zoom ring
    int wheelDir_ = 0;         // and which way: +1 up (zoom in), -1 down
    glm::vec2 wheelAt_{0.f};
    double wheelIdle_ = 0.0;
    bool toggleFullscreen_ = false, screenshot_ = false;
    bool wasLive_ = false;
    // Engine finger slots held by SDL fingers (slot 0 is the mouse's).
    struct FingerSlot {
        bool used = false;
        long long id = 0;      // SDL_FingerID
        bool overlay = false;  // pressed on an overlay (an ad), not the game
    };
    std::array<FingerSlot, Input::kMaxTouches> fingers_{};
    bool focused_ = true, minimised_ = false, hidden_ = false, osBackground_ = false;
};

}  // namespace vx::shell
