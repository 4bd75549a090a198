#pragma once
// The SDL window and its OpenGL context (double-buffered, 24-bit depth, vsync
// unless switched off): desktop OpenGL 3.3 core, or OpenGL ES 3.0 with --gles
// (what a phone offers). Also the check for a display. Main thread.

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
    // and makes its context current, of the kind o.gles asks for (setGlKind).
    // False with a message, also when the driver gives an older version.
    bool create(const ShellOptions& o, int w, int h, bool visible, std::string& error);
    void destroy();
    void drawableSize(int& w, int& h) const;
    void windowSize(int& w, int& h) const;
    void swap();
    void toggleFullscreen();
    SDL_Window* get() const { return window_; }
    // The driver's version and renderer strings ("OpenGL ES 3.2 Mesa ... | llvmpipe").
    const std::string& contextInfo() const { return info_; }

private:
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool videoUp_ = false;
    std::string info_;
};

// Whether a window can be opened here: SDL_VIDEODRIVER chosen explicitly, or
// an X11 / Wayland display named in the environment. Otherwise false with the reason.
bool displayPresent(std::string& why);

}  // namespace vx::shell
