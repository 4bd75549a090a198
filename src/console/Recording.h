#pragma once
// The recording file: what a run needs to be played again to the same frame
// (docs/recording.md has the layout). A header (the build, the content, the
// seed, the device, the simulated SDKs' settings, the store as it was at
// launch), then one record a frame: its unscaled time, the inputs that reached
// the engine before it, the audio clock where a sound device drove it, a
// check of the state after it (a state hash every 60 frames), and a closing
// record with the inputs after the last frame and the final state hash.
// The writer streams (a run cut short keeps what it played); the reader reads
// the file whole (recordings are small).

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/InputTap.h"

namespace vx {
class Engine;
class GameObject;
}  // namespace vx

namespace vx::console {

// The layout this build writes and the only one it plays.
constexpr int kRecordingFormat = 2;
// A full state hash is kept every this many frames (a 32-bit check every frame).
constexpr int kHashEveryFrames = 60;

struct RecordingHeader {
    int format = kRecordingFormat;
    std::string build;    // "vantorax 1.0.0"
    std::string buildId;  // the linker's id of the executable (hex); empty when it has none
    std::uint64_t contentDigest = 0;
    std::uint32_t seed = 1;
    int screenWidth = 1280, screenHeight = 720, safeAreaInset = 0;
    std::string platform = "android";
    int deviceMemoryMB = 4096;
    std::vector<std::pair<std::string, std::string>> sdkSettings;  // path after "sdk.", value
    // A person answered the full-screen ads and the consent form (the window):
    // a replay holds them on screen until the recorded answers.
    bool personAnswers = false;
    // A sound device drove the audio clock: each frame keeps where it stood.
    bool deviceAudio = false;
    std::string madeBy;  // "window", "script FILE", "console"
    std::string store;   // the store file's bytes at launch; empty: no file (fresh install)
};

// One frame's record, or the closing record (`end`: no frame is run; the
// events come after the last frame and `hash` is the final state hash).
struct RecordedFrame {
    bool end = false;
    double dt = 0.0;                 // unscaled seconds
    std::vector<InputEvent> events;  // texts point into the reader's buffer
    bool hasAudio = false;
    std::int64_t audioClock = 0;  // sample frames when the frame began
    bool hasCheck = false;
    std::uint32_t check = 0;  // low half of the state hash after the frame
    bool hasHash = false;
    std::uint64_t hash = 0;
    long long frames = 0;  // end: frames the run had
};

class RecordingWriter {
public:
    RecordingWriter() = default;
    ~RecordingWriter();
    RecordingWriter(const RecordingWriter&) = delete;
    RecordingWriter& operator=(const RecordingWriter&) = delete;

    // Creates (or replaces) the file and writes the header. False with `error`.
    bool open(const std::string& path, const RecordingHeader& header, std::string& error);
    bool isOpen() const { return file_ != nullptr; }

    // Inputs of the coming frame, in order. A look turn or a mouse move that
    // follows one of its kind replaces it (only where it ends matters).
    void event(const InputEvent& e, std::string_view objectPath = {});
    // The frame ran: writes its record. No allocation once the buffers have grown.
    void frame(double dt, bool hasAudio, std::int64_t audioClock, std::uint32_t check, bool hasHash,
               std::uint64_t hash);
    // The closing record, then closes the file. False with `error` when any write failed.
    bool close(long long frames, std::uint64_t finalHash, std::string& error);

private:
    void put(const std::vector<std::uint8_t>& bytes);

    std::FILE* file_ = nullptr;
    std::string path_;
    bool failed_ = false;
    std::vector<std::uint8_t> events_;  // this frame's, encoded
    int eventCount_ = 0;
    std::size_t lastEventAt_ = 0;
    InputKind lastKind_ = InputKind::Count;
    std::vector<std::uint8_t> record_;
    double lastDt_ = 0.0;
    std::int64_t lastMicros_ = 0;
    std::int64_t lastAudio_ = 0, lastAudioStep_ = 0;
    long long framesSinceFlush_ = 0;
};

class RecordingReader {
public:
    // Reads and checks the file and its header. False with `error` (and
    // `refused` true) for a file that is not a recording, of another format,
    // or with a damaged header.
    bool open(const std::string& path, std::string& error);
    const RecordingHeader& header() const { return header_; }

    enum class Next { Frame, End, Cut, Damaged };
    // The next record. Cut: the file ends without a closing record (the run
    // stopped first). Damaged: `error` says where.
    Next next(RecordedFrame& out, std::string& error);

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t at_ = 0;
    RecordingHeader header_;
    double lastDt_ = 0.0;
    std::int64_t lastMicros_ = 0;
    std::int64_t lastAudio_ = 0, lastAudioStep_ = 0;
};

// The name of an input kind in reports ("tap", "key", ...).
std::string_view inputKindName(InputKind kind);
// A short text of a recorded input for a report.
std::string describeInput(const InputEvent& e);

// Where an object is in its scene: names from the root down, "Canvas/Panel/Ok",
// a name shared by earlier siblings carrying its place among them ("Row[2]").
std::string objectPath(const GameObject& object);
// The live object at that path, or null.
GameObject* findObjectPath(Engine& engine, std::string_view path);

// A digest of every file under the content directory (names and bytes).
std::uint64_t contentDigest();
// "vantorax VERSION".
const char* buildName();
// The running executable's build id (the linker's note, hex), or empty.
const std::string& buildId();

}  // namespace vx::console
