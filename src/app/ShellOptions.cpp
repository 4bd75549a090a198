/*
 * Splits the command line in one pass: each argument is either consumed into the options struct or
 * moved to a second list that replaces the caller's at the end. Numbers go through strict parsers,
 * and the first bad value stops the pass with a message.
 */
#include "app/ShellOptions.h"

#include <charconv>

namespace vx::shell {

namespace {

// The whole text must be a number: "60" passes, while "", "60x" and "+60" fail, as does a value
// too large for int.
bool parseInt(const std::string& s, int& out) {
    const char* b = s.data();
    const char* e = b + s.size();
    auto [p, ec] = std::from_chars(b, e, out);
    return ec == std::errc() && p == e;
}

bool parseSize(const std::string& s, int& w, int& h) {
    const std::size_t x = s.find('x');
    if (x == std::string::npos) return false;
    // Splitting at the first 'x' makes "1280x720x2" fail, since "720x2" is not fully consumed.
    return parseInt(s.substr(0, x), w) && parseInt(s.substr(x + 1), h) && w >= 160 && h >= 120 &&
           w <= 16384 && h <= 16384;
}

}  // namespace

const char* shellUsageText() {
    return "desktop shell options: [--window WxH] [--fullscreen] [--fps N] [--no-vsync] [--gles] "
           "[--verbose]\n"
           "       vantorax --script FILE [...]     the console script with the renderer present\n";
}

bool takeShellOptions(std::vector<std::string>& args, ShellOptions& out, std::string& error) {
    out = ShellOptions{};
    // Looked for ahead of the main pass, because it decides who gets --script even when it comes
    // later in the list.
    for (const std::string& a : args)
        if (a == "--headless") out.headless = true;
    std::vector<std::string> rest;
    rest.reserve(args.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& v) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            // Advancing the loop's own index keeps the value from being read as an option next.
            v = args[++i];
            return true;
        };
        std::string v;
        if (i > 0 && a == "--window") {
            if (!value(v)) return false;
            if (!parseSize(v, out.windowWidth, out.windowHeight)) {
                error =
                    "--window '" + v + "' is not WIDTHxHEIGHT in pixels (e.g. 1280x720, at least 160x120)";
                return false;
            }
        } else if (i > 0 && a == "--fullscreen") {
            out.fullscreen = true;
        } else if (i > 0 && a == "--no-vsync") {
            out.vsync = false;
        } else if (i > 0 && a == "--gles") {
            out.gles = true;
        } else if (i > 0 && a == "--verbose") {
            out.verbose = true;
        } else if (i > 0 && a == "--fps") {
            if (!value(v)) return false;
            if (!parseInt(v, out.fpsCap) || out.fpsCap < 1 || out.fpsCap > 1000) {
                error = "--fps '" + v + "' is not a frame rate from 1 to 1000";
                return false;
            }
        } else if (i > 0 && a == "--script" && !out.headless) {
            if (!value(v)) return false;
            if (v.empty()) {
                error = "--script needs a file name";
                return false;
            }
            out.script = v;
        } else {
            // With --headless, that flag, --script and its file name all land here in their order.
            rest.push_back(a);
        }
    }
    // Reached only on success; after an error the caller's list is unchanged.
    args = std::move(rest);
    return true;
}

}  // namespace vx::shell
