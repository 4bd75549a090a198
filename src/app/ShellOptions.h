#pragma once
// The desktop shell's own command-line options, taken out of the argument list
// before the console's parser sees the rest:
//   --window WxH    window size in pixels (default 1280x720; also the screen size)
//   --fullscreen    borderless full screen at the desktop's resolution
//   --fps N         frame-rate cap (vsync stays on)
//   --no-vsync      swap without waiting for the display
//   --gles          draw on an OpenGL ES 3.0 context, as a phone does
//   --verbose       the game's progress lines (ads, phone bridge) and the sound
//                   library's own messages on the terminal too
//   --script FILE   without --headless: runs the console script with the
//                   renderer present (screenshot works)

#include <string>
#include <vector>

namespace vx::shell {

struct ShellOptions {
    int windowWidth = 0, windowHeight = 0;  // 0: not given
    bool fullscreen = false;
    int fpsCap = 0;  // 0: none
    bool vsync = true;
    bool gles = false;      // an OpenGL ES 3.0 context instead of desktop 3.3 core
    bool verbose = false;   // every log line on the terminal
    std::string script;     // windowed script run
    bool headless = false;  // --headless was given (the console's run)
};

// Removes the shell's options from `args` (args[0] is the program) into `out`.
// False with `error` for a bad value.
bool takeShellOptions(std::vector<std::string>& args, ShellOptions& out, std::string& error);

// Usage lines of the shell's options.
const char* shellUsageText();

}  // namespace vx::shell
