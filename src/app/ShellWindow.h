#pragma once
// The SDL window and its OpenGL 3.3 core context (double-buffered, 24-bit
// depth, vsync unless switched off), and the check for a display. Main thread.

#include <string>

struct SDL_Window;

namespace vx::shell {

struct ShellOptions;

class ShellWindow {
public:
    ShellWindow() = default;
    ~ShellWindow() { destroy(); }
    ShellWindow(const ShellWindow&) = delete;
    ShellWindow& operator=(const ShellWindow&) = delete;

    // Starts SDL's video, opens a w x h window (full screen with o.fullscreen)
    // and makes its context current. False with a message.
    bool create(const ShellOptions& o, int w, int h, bool visible, std::string& error);
    void destroy();
    void drawableSize(int& w, int& h) const;
    void windowSize(int& w, int& h) const;
    void swap();
    void toggleFullscreen();
    SDL_Window* get() const { return window_; }

private:
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool videoUp_ = false;
};

// Whether a window can be opened here: SDL_VIDEODRIVER chosen explicitly, or
// an X11 / Wayland display named in the environment. Otherwise false with the reason.
bool displayPresent(std::string& why);

}  // namespace vx::shell
