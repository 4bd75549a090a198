#pragma once
// Plays a recording again headless (vantorax --headless --replay FILE
// [--check]): a fresh copy of the recorded store, the recorded seed, device
// and SDK settings, then every recorded frame with its inputs. With check,
// the state after every frame is compared with the recording's and the first
// frame that differs is reported. Main thread; one GameRuntime of its own.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

namespace vx {
class GameRuntime;
}

namespace vx::console {

struct ReplayOptions {
    std::string path;
    bool check = false;
    std::string contentPath;  // empty: the build's content (as RuntimeOptions::contentPath)
    // Called before each frame (numbered from 1) once its recorded inputs are
    // in: tests change a game rule here on purpose.
    std::function<void(GameRuntime& runtime, long long frame)> beforeFrame;
};

struct ReplayResult {
    enum class Outcome { Ok, Diverged, Refused };
    Outcome outcome = Outcome::Refused;
    long long frames = 0;      // frames played
    long long divergedAt = 0;  // the first frame found different; 0 when none (or after the last frame)
    std::uint64_t hash = 0;    // the state hash where the replay stopped
    std::string message;       // the report's main line
    int exitCode() const { return outcome == Outcome::Ok ? 0 : outcome == Outcome::Diverged ? 1 : 2; }
};

// Replays and prints the report: "state.hash = H" at the end; with check
// "replay ok: N frames", or "replay diverged at frame N (...)" with what is
// known of it; a file that cannot be played is refused with the reason.
ReplayResult replay(const ReplayOptions& options, std::ostream& out);

}  // namespace vx::console
