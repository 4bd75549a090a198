/*
 * Turns the program's arguments into a LaunchOptions, or into one error text. A single pass over
 * argv converts and range-checks each option by itself and stops at the first bad one. The
 * combinations are judged only after the whole line is read, so the order of typing does not
 * affect those checks. The last step sets the platform name from the mode: headless runs and
 * replays get android, the shell gets desktop. After a false result the options may be half
 * filled.
 */
#include "console/CommandLine.h"

#include <filesystem>
#include <string_view>

#include "platform/engine/Reflection.h"

namespace vx::console {

namespace {

// Largest width or height in pixels. --safe-area allows a quarter of it, 16384 / 4 = 4096, and its
// error text spells out that 4096, so the two have to change together.
constexpr int kMaxScreen = 16384;

// Splits at the first x: in 1280x720 it is at index 4, giving a = 1280 and b = 720. w and h are
// written only once both sides have passed, so a bad size leaves them as they were.
bool parseScreen(std::string_view s, int& w, int& h) {
    const std::size_t x = s.find('x');
    long long a = 0, b = 0;
    // npos has to be tested first: x + 1 would wrap to 0, and a plain 720 would be read as both
    // sides, 720 by 720.
    if (x == std::string_view::npos || !parseInt(s.substr(0, x), a) || !parseInt(s.substr(x + 1), b))
        return false;
    if (a < 1 || b < 1 || a > kMaxScreen || b > kMaxScreen) return false;
    w = static_cast<int>(a);
    h = static_cast<int>(b);
    return true;
}

}  // namespace

const char* usageText() {
    return "usage: vantorax [--store PATH] [--seed N] [--screen WxH] [--safe-area N] [--content PATH] "
           "[--record FILE]\n"
           "       vantorax --headless --script FILE [--store PATH] [--seed N] [--screen WxH] [--safe-area "
           "N] "
           "[--content PATH] [--record FILE]\n"
           "       vantorax --headless --console [--store PATH] [--seed N] [--screen WxH] [--safe-area N] "
           "[--content PATH] [--record FILE]\n"
           "       vantorax --headless --bot careful|naive [--levels 1:1-30,2:1-30] [--store PATH] [--seed "
           "N] "
           "[--content PATH]\n"
           "       vantorax --headless --replay FILE [--check] [--content PATH]\n";
}

bool parseCommandLine(int argc, const char* const* argv, LaunchOptions& out, std::string& error) {
    out = LaunchOptions{};
    // A typed value can equal the default, so the replay check below needs to know that the option
    // was given, not what it holds.
    bool seedGiven = false, screenGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Takes the next argument and moves i, captured by reference, past it so the loop does not
        // read it again as an option. Whatever follows is taken as the value: in --store --seed
        // the store path becomes --seed.
        auto value = [&](std::string_view& v) {
            if (i + 1 >= argc) {
                error = std::string(arg) + " needs a value";
                return false;
            }
            v = argv[++i];
            return true;
        };
        std::string_view v;
        if (arg == "--headless") {
            out.headless = true;
        } else if (arg == "--console") {
            out.interactive = true;
        } else if (arg == "--help" || arg == "-h") {
            out.help = true;
        } else if (arg == "--script") {
            if (!value(v)) return false;
            // The checks after the loop read an empty string as option not given, so an empty name
            // would pass for no --script at all.
            if (v.empty()) {
                error = "--script needs a file name";
                return false;
            }
            // With an error_code the query does not throw. A path that does not exist is not a
            // folder and passes here.
            std::error_code ec;
            if (std::filesystem::is_directory(std::string(v), ec)) {
                error = "--script '" + std::string(v) + "' is a folder; it needs a script file";
                return false;
            }
            out.script = std::string(v);
        } else if (arg == "--bot") {
            if (!value(v)) return false;
            if (v != "careful" && v != "naive") {
                error = "--bot '" + std::string(v) + "' is not careful or naive";
                return false;
            }
            out.bot = std::string(v);
        } else if (arg == "--levels") {
            if (!value(v)) return false;
            out.botLevels = std::string(v);
        } else if (arg == "--record" || arg == "--replay") {
            if (!value(v)) return false;
            if (v.empty()) {
                error = std::string(arg) + " needs a file name";
                return false;
            }
            std::error_code ec;
            if (std::filesystem::is_directory(std::string(v), ec)) {
                error = std::string(arg) + " '" + std::string(v) + "' is a folder; it needs a recording file";
                return false;
            }
            (arg == "--record" ? out.record : out.replay) = std::string(v);
        } else if (arg == "--check") {
            out.check = true;
        } else if (arg == "--store") {
            if (!value(v)) return false;
            if (v.empty()) {
                error = "--store needs a file name";
                return false;
            }
            out.runtime.storePath = std::string(v);
        } else if (arg == "--seed") {
            if (!value(v)) return false;
            long long n = 0;
            // Parsed wide and compared before the cast, so 4294967296 is refused instead of
            // wrapping to seed 0.
            if (!parseInt(v, n) || n < 0 || n > 0xFFFFFFFFLL) {
                error = "--seed '" + std::string(v) + "' is not a whole number 0 to 4294967295";
                return false;
            }
            out.runtime.seed = static_cast<std::uint32_t>(n);
            seedGiven = true;
        } else if (arg == "--content") {
            if (!value(v)) return false;
            if (v.empty()) {
                error = "--content needs a folder or an archive";
                return false;
            }
            out.runtime.contentPath = std::string(v);
        } else if (arg == "--safe-area") {
            if (!value(v)) return false;
            long long n = 0;
            if (!parseInt(v, n) || n < 0 || n > kMaxScreen / 4) {
                error = "--safe-area '" + std::string(v) + "' is not a number of pixels from 0 to 4096";
                return false;
            }
            out.runtime.safeAreaInset = static_cast<int>(n);
        } else if (arg == "--screen") {
            if (!value(v)) return false;
            if (!parseScreen(v, out.runtime.screenWidth, out.runtime.screenHeight)) {
                error = "--screen '" + std::string(v) + "' is not WIDTHxHEIGHT in pixels (e.g. 1280x720)";
                return false;
            }
            screenGiven = true;
        } else {
            error = "unknown argument '" + std::string(arg) + "'";
            return false;
        }
    }
    // Help skips the combination checks, but comes after the loop: an unknown argument on the same
    // line still fails.
    if (out.help) return true;
    if (!out.replay.empty()) {
        // The recording holds the store, the seed and the device; nothing else may play.
        const char* clash =
            !out.headless                    ? "--replay needs --headless"
            : out.interactive                ? "--replay cannot go with --console"
            : !out.script.empty()            ? "--replay cannot go with --script"
            : !out.bot.empty()               ? "--replay cannot go with --bot"
            : !out.record.empty()            ? "--replay cannot go with --record"
            : !out.runtime.storePath.empty() ? "--replay plays the store the recording holds; drop --store"
            : seedGiven || screenGiven || out.runtime.safeAreaInset != 0
                ? "--replay plays the device the recording holds; drop --seed, --screen and --safe-area"
                : nullptr;
        // The first clash in the chain is the one reported, so a missing --headless hides the
        // others. --content and --check are not in the chain and stay allowed.
        if (clash) {
            error = clash;
            return false;
        }
        out.runtime.platform = "android";
        return true;
    }
    if (out.check) {
        error = "--check needs --replay FILE";
        return false;
    }
    if (!out.bot.empty() && !out.record.empty()) {
        error =
            "--record cannot go with --bot (the bot starts the game again for each level; record a script)";
        return false;
    }
    if (out.headless) {
        // Headless needs exactly one source of commands. --script with --bot counts 2 and is
        // refused; none of the three counts 0 and is refused with the other text.
        const int modes =
            (out.interactive ? 1 : 0) + (out.script.empty() ? 0 : 1) + (out.bot.empty() ? 0 : 1);
        if (modes != 1) {
            error = modes > 1 ? "--script, --console and --bot cannot go together"
                              : "--headless needs --script FILE, --console or --bot";
            return false;
        }
        out.runtime.platform = "android";
    } else {
        // Without --headless none of the three modes can run, and the error names the first one
        // set. --record alone passes, since the shell can be recorded.
        if (out.interactive || !out.script.empty() || !out.bot.empty()) {
            error = std::string(out.interactive       ? "--console"
                                : !out.script.empty() ? "--script"
                                                      : "--bot") +
                    " needs --headless";
            return false;
        }
        out.runtime.platform = "desktop";
    }
    return true;
}

}  // namespace vx::console
