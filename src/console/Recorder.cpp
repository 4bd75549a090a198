/*
 * Turns a live run into a recording file. Starting captures the settings, screen, seed and
 * preference store as the header, then registers the recorder as input listener and frame
 * observer. From then on inputs are queued in the writer as they arrive, and the end of a frame
 * writes them with that frame's time step, audio clock and state hash. Finishing detaches both
 * hooks and writes the closing record.
 */
#include "console/Recorder.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "console/StateHash.h"
#include "platform/engine/App.h"
#include "platform/engine/AudioMixer.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/PrefStore.h"
#include "platform/sdk/Simulators.h"

namespace vx::console {

namespace {

// The store as it reads now, as the bytes of a fresh store file.
bool storeBytes(PrefStore& prefs, std::string& out, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // The process id keeps two runs on one machine from sharing the folder.
    const fs::path dir = fs::temp_directory_path(ec) /
                         ("vantorax-record-" + std::to_string(static_cast<long long>(::getpid())));
    fs::create_directories(dir, ec);
    const fs::path file = dir / "prefs.db";
    fs::remove(file, ec);
    const bool ok = prefs.snapshotTo(file.string(), error);
    if (ok) {
        std::ifstream in(file, std::ios::binary);
        out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The stream above is closed by the end of its block, so the folder can go whether or not the
    // snapshot worked.
    fs::remove_all(dir, ec);
    return ok;
}

}  // namespace

Recorder::~Recorder() {
    if (!recording()) return;
    std::string error;
    if (!finish(error)) log::error(error);
}

bool Recorder::start(const std::string& path, const Setup& setup, std::string& error) {
    if (recording()) {
        error = "already recording";
        return false;
    }
    if (inputListener()) {
        error = "another recording is under way";
        return false;
    }
    RecordingHeader h;
    h.build = buildName();
    h.buildId = buildId();
    h.contentDigest = contentDigest();
    h.seed = runtime_.options().seed;
    const App& a = app();
    h.screenWidth = a.screenWidth;
    h.screenHeight = a.screenHeight;
    h.safeAreaInset = a.safeAreaInset;
    h.platform = a.platform;
    h.deviceMemoryMB = a.deviceMemoryMB;
    h.sdkSettings = sdk::settings();
    h.personAnswers = setup.personAnswers;
    h.deviceAudio = setup.deviceAudio;
    h.madeBy = setup.madeBy;
    // Taken before the file is opened, so a store that cannot be read leaves no recording behind.
    if (!storeBytes(runtime_.prefs(), h.store, error)) {
        error = "cannot keep the store in the recording: " + error;
        return false;
    }
    if (!writer_.open(path, h, error)) return false;
    setup_ = setup;
    frames_ = 0;
    screenW_ = a.screenWidth;
    screenH_ = a.screenHeight;
    inset_ = a.safeAreaInset;
    // The hooks are set last: the failures above have nothing to detach.
    setInputListener(this);
    runtime_.setFrameObserver(this);
    return true;
}

bool Recorder::finish(std::string& error) {
    if (!recording()) {
        error = "not recording";
        return false;
    }
    // A screen change since the last frame still belongs in the closing record, so it is noted
    // before the writer closes.
    noteScreen();
    runtime_.setFrameObserver(nullptr);
    if (inputListener() == this) setInputListener(nullptr);
    return writer_.close(frames_, stateHash(runtime_), error);
}

void Recorder::input(const InputEvent& e) {
    // The path is worked out now, while the object is still where the input found it.
    if (e.object) {
        writer_.event(e, objectPath(*e.object));
        return;
    }
    writer_.event(e);
}

void Recorder::noteScreen() {
    // The window's size and cut-out are the device's: a change reaches the game as the frame reads them.
    const App& a = app();
    if (a.screenWidth == screenW_ && a.screenHeight == screenH_ && a.safeAreaInset == inset_) return;
    screenW_ = a.screenWidth;
    screenH_ = a.screenHeight;
    inset_ = a.safeAreaInset;
    writer_.event(InputEvent(InputKind::Screen, screenW_, screenH_, inset_));
}

// A screen change is queued first so that it falls in this frame's record; the time step waits for
// afterFrame.
void Recorder::beforeFrame(double unscaledDt) {
    noteScreen();
    dt_ = unscaledDt;
}

void Recorder::afterFrame() {
    // Counted before the modulo below, so the first full hash falls on frame kHashEveryFrames.
    // Other frames carry just its low 32 bits.
    ++frames_;
    const std::uint64_t hash = stateHash(runtime_);
    const auto* mixer = runtime_.engine().findService<AudioMixer>();
    writer_.frame(dt_, setup_.deviceAudio, mixer ? mixer->frameClockFrames() : 0,
                  static_cast<std::uint32_t>(hash), frames_ % kHashEveryFrames == 0, hash);
}

}  // namespace vx::console
