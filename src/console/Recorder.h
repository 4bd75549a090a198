#pragma once
// Records a run as it is played (vantorax --record FILE, in the window or with
// a console script): the header when it starts, then every frame of the
// GameRuntime with the inputs that reached the engine before it, and the
// closing record when it finishes. One recorder at a time (it is the input
// tap's listener). Main thread.

#include <string>

#include "console/Recording.h"
#include "scenes/GameRuntime.h"

namespace vx::console {

class Recorder final : public InputListener, public GameRuntime::FrameObserver {
public:
    struct Setup {
        std::string madeBy;          // "window", "script FILE", "console"
        bool personAnswers = false;  // the window's player answers ads and the consent form
        bool deviceAudio = false;    // a sound device drives the audio clock
    };

    explicit Recorder(GameRuntime& runtime) : runtime_(runtime) {}
    // Finishes a recording still open (errors go to the engine log).
    ~Recorder() override;
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Writes the header (the run as it stands now: call it before the first
    // frame) to a new file at `path` and starts listening. False with `error`.
    bool start(const std::string& path, const Setup& setup, std::string& error);
    // Writes the closing record (the inputs since the last frame and the final
    // state hash), closes the file and stops listening. False with `error`
    // when the file could not be written.
    bool finish(std::string& error);
    bool recording() const { return writer_.isOpen(); }
    long long frames() const { return frames_; }

    void input(const InputEvent& e) override;
    void beforeFrame(double unscaledDt) override;
    void afterFrame() override;

private:
    void noteScreen();

    GameRuntime& runtime_;
    RecordingWriter writer_;
    Setup setup_;
    double dt_ = 0.0;
    long long frames_ = 0;
    int screenW_ = 0, screenH_ = 0, inset_ = 0;
};

}  // namespace vx::console
