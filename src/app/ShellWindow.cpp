/*
 * Opens an SDL window with an OpenGL context, checks that the driver really gave the asked
 * version, and takes both down again. create() works in steps that each depend on the one before:
 * video, attributes, window, context, version check, swap interval. It returns at the first
 * failure and leaves what it has opened in the members, where destroy() finds it. The other window
 * methods pass window_ straight to SDL, so they belong after a successful create().
 * displayPresent() needs no window and reads only the environment.
 */
#include "app/ShellWindow.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <SDL.h>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>
#endif

#include "app/Gl.h"
#include "app/ShellOptions.h"

namespace vx::shell {

namespace {

// GL_VERSION reads "4.5 (Core Profile) Mesa ..." on the desktop and
// "OpenGL ES 3.2 Mesa ..." on ES.
bool versionAtLeast(const char* version, GlKind kind) {
    if (!version) return false;
    constexpr std::string_view es = "OpenGL ES ";
    std::string_view v(version);
    const bool isEs = v.starts_with(es);
    // The prefix has to agree with the kind asked for, so a desktop context is refused for ES even
    // when its number is high enough.
    if (isEs != (kind == GlKind::Es30)) return false;
    if (isEs) v.remove_prefix(es.size());
    int major = 0, minor = 0;
    if (std::sscanf(std::string(v).c_str(), "%d.%d", &major, &minor) != 2) return false;
    const int want = kind == GlKind::Es30 ? 30 : 33;
    // Major and minor fold into one number: "OpenGL ES 3.2 Mesa" loses its prefix, reads as 3 and
    // 2, and 32 passes the 30 wanted.
    return major * 10 + minor >= want;
}

// The GL driver unloads itself when SDL's video goes, and the memory it keeps
// in its globals then looks leaked to the leak checker. Under the sanitizers
// every object loaded with the context stays resident, so the check at exit
// still sees those globals and reports only what nothing points to.
void keepDriverResident() {
#if defined(__SANITIZE_ADDRESS__)
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            // The main program is listed with an empty name and is skipped. RTLD_NOLOAD loads
            // nothing new; it only lets RTLD_NODELETE be added to an object already present.
            if (info->dlpi_name && info->dlpi_name[0])
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
#endif
}

}  // namespace

bool ShellWindow::create(const ShellOptions& o, int w, int h, bool visible, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("SDL could not start its video: ") + SDL_GetError();
        return false;
    }
    // Set before the steps that can still fail, so destroy() shuts the video down after a
    // half-finished create().
    videoUp_ = true;
    const GlKind kind = o.gles ? GlKind::Es30 : GlKind::Core33;
    SDL_GL_ResetAttributes();  // a window of the other kind may have come before
    // SDL reads these attributes when it makes the window and context, so they must come before
    // SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, kind == GlKind::Es30 ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        kind == GlKind::Es30 ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (!visible) flags |= SDL_WINDOW_HIDDEN;
    window_ = SDL_CreateWindow("Vantorax", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!window_) {
        error = std::string("no window: ") + SDL_GetError();
        return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        error = std::string("no ") + glKindName(kind) + " context: " + SDL_GetError();
        return false;
    }
    keepDriverResident();
    SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // Stored before the version check, so contextInfo() also describes a context that is then
    // refused.
    info_ = std::string(version ? version : "?") + " | " + (renderer ? renderer : "?");
    if (!versionAtLeast(version, kind)) {
        error = std::string("the driver gave ") + (version ? version : "no version") + ", not " +
                glKindName(kind) + " or later";
        return false;
    }
    setGlKind(kind);
    if (!o.vsync)
        SDL_GL_SetSwapInterval(0);
    else if (SDL_GL_SetSwapInterval(-1) != 0)  // adaptive where the driver has it
        SDL_GL_SetSwapInterval(1);
    SDL_SetWindowMinimumSize(window_, 320, 180);
    return true;
}

void ShellWindow::destroy() {
    // The context goes before its window. Clearing the members lets destroy() run twice, as it
    // does when a caller uses it before the destructor.
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(window_);
    context_ = nullptr;
    window_ = nullptr;
    if (videoUp_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    videoUp_ = false;
}

// In pixels, which can exceed the windowSize() figures because the window allows high DPI.
void ShellWindow::drawableSize(int& w, int& h) const {
    SDL_GL_GetDrawableSize(window_, &w, &h);
}

void ShellWindow::windowSize(int& w, int& h) const {
    SDL_GetWindowSize(window_, &w, &h);
}

void ShellWindow::swap() {
    SDL_GL_SwapWindow(window_);
}

void ShellWindow::toggleFullscreen() {
    // SDL's desktop flag includes the plain full-screen bit, so either full-screen mode counts as
    // on.
    const bool on = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window_, on ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

bool displayPresent(std::string& why) {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && *driver) return true;  // chosen explicitly (offscreen, x11, wayland...)
#if defined(__linux__)
    const char* x = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as not set.
    if ((x && *x) || (wl && *wl)) return true;
    why = "no display found (DISPLAY and WAYLAND_DISPLAY are not set)";
    return false;
#else
    (void)why;
    return true;
#endif
}

}  // namespace vx::shell
