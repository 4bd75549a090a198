/*
 * Writes and reads the binary recording of a run, and names the objects and the build it refers
 * to. A file is a signature, a format number, tagged header fields with a checksum, one record per
 * frame and a closing record. The writer queues encoded inputs until the frame or closing record
 * that carries them. Frame times and audio clocks are stored as differences from running values,
 * so writer and reader must start from the same values and update them under the same conditions.
 */
#include "console/Recording.h"

#include <link.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/engine/ContentFiles.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Fnv.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/engine/Reflection.h"

#ifndef VX_VERSION
// Must be a string literal, because buildName joins it to the program's name at compile time.
#define VX_VERSION "0"
#endif

namespace vx::console {

namespace {

// The first byte is not ASCII and the last two are a line ending, so a copy that was altered as
// text fails the signature check.
constexpr std::uint8_t kMagic[8] = {0x89, 'V', 'X', 'R', 'E', 'C', '\r', '\n'};

// Header fields (tag, length, bytes); tag 0 ends the header. Unknown tags are
// skipped: anything a replay needs changes the format number instead.
enum Tag : std::uint32_t {
    // These numbers are stored in the file, so a tag keeps its number; a new field takes one that
    // is not in use.
    kEndOfHeader = 0,
    kBuild = 1,
    kContent = 2,
    kSeed = 3,
    kScreen = 4,
    kPlatform = 5,
    kMemory = 6,
    kSdk = 7,
    kPerson = 8,
    kDeviceAudio = 9,
    kMadeBy = 10,
    kStore = 11,
    kBuildId = 12,
};

// Frame record flags.
constexpr std::uint8_t kDt = 0x01, kEvents = 0x02, kAudioStep = 0x04, kCheck = 0x08, kHash = 0x10,
                       kDtMicros = 0x20, kEnd = 0x80;
// Bit 0x40 is the one still free. The reader refuses a record that sets it.
constexpr std::uint8_t kKnownFlags = kDt | kEvents | kAudioStep | kCheck | kHash | kDtMicros | kEnd;

// A frame time that is a whole number of microseconds (the window's are) is
// kept as one; division by 10^6 is exact in IEEE arithmetic, so it reads back
// as the same double.
bool wholeMicros(double dt, std::int64_t& us) {
    // The range is the one RecordingReader::next accepts, and the negation refuses NaN. A time of
    // 0.016667 becomes 16667 and divides back to the same double; 1/60 also rounds to 16667 but
    // does not, so it needs its eight raw bytes.
    if (!(dt >= 0 && dt <= 10)) return false;
    us = static_cast<std::int64_t>(std::llround(dt * 1e6));
    return static_cast<double>(us) / 1e6 == dt;
}

// Writer and reader both start with this as the last frame time, so a first frame of 1/60 stores
// no time at all. Changing it changes how existing files read.
constexpr double kFirstDt = 1.0 / 60.0;  // the console's frame time: most frames say nothing

// ---- encoding ----------------------------------------------------------------------------

void putVarint(std::vector<std::uint8_t>& o, std::uint64_t v) {
    // Seven bits per byte, lowest first, with the top bit set while more follow: 300 becomes 0xAC
    // 0x02. Values below 128 take one byte.
    while (v >= 0x80) {
        o.push_back(static_cast<std::uint8_t>(v | 0x80));
        v >>= 7;
    }
    o.push_back(static_cast<std::uint8_t>(v));
}

void putFixed(std::vector<std::uint8_t>& o, std::uint64_t v, int bytes) {
    // Lowest byte first whatever the machine's own order; Cursor::fixed puts the bytes together
    // the same way.
    for (int i = 0; i < bytes; ++i) o.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void putF32(std::vector<std::uint8_t>& o, float f) {
    // The bits are copied, not converted, so the value reads back exactly.
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    putFixed(o, u, 4);
}

void putF64(std::vector<std::uint8_t>& o, double d) {
    std::uint64_t u;
    std::memcpy(&u, &d, 8);
    putFixed(o, u, 8);
}

void putText(std::vector<std::uint8_t>& o, std::string_view s) {
    // The length comes first, so the text may hold zero bytes.
    putVarint(o, s.size());
    o.insert(o.end(), s.begin(), s.end());
}

std::uint64_t zigzag(std::int64_t v) {
    // Maps 0, -1, 1, -2 to 0, 1, 2, 3, so a small negative difference stays a short varint. A
    // plain cast would make -1 take ten bytes.
    return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
}
std::int64_t unzigzag(std::uint64_t v) {
    // Undoes zigzag: 3 gives 1 ^ -1, which is -2.
    return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1);
}

std::uint32_t fnv32(const std::uint8_t* p, std::size_t n) {
    // 32-bit FNV-1a. It guards the header against accidental damage.
    std::uint32_t h = 2166136261u;
    for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
    return h;
}

// Payload shapes of the input kinds.
enum class Shape {
    None,
    Finger,
    FingerAt,
    At,
    One,
    TwoBytes,
    NameOn,
    NameValue,
    Path,
    PathValue,
    Three,
    Text,
    Byte,
    Seed
};

// The writer, the reader and describeInput all switch on this one mapping, so a kind has the same
// payload in each. A kind not listed falls to None: its kind byte is stored and its fields are
// dropped without an error. Changing the shape of a listed kind makes older recordings unreadable.
Shape shapeOf(InputKind k) {
    switch (k) {
        case InputKind::TouchBegin:
        case InputKind::TouchMove:
        case InputKind::UiTouchBegin:
        case InputKind::UiTouchMove:
            return Shape::FingerAt;
        case InputKind::TouchEnd:
        case InputKind::UiTouchEnd:
            return Shape::Finger;
        case InputKind::MousePosition:
        case InputKind::Look:
        case InputKind::Turn:
            return Shape::At;
        case InputKind::Scroll:
            return Shape::One;
        case InputKind::MouseButton:
        case InputKind::Key:
            return Shape::TwoBytes;
        case InputKind::Button:
            return Shape::NameOn;
        case InputKind::Axis:
            return Shape::NameValue;
        case InputKind::Click:
            return Shape::Path;
        case InputKind::ScrollbarValue:
            return Shape::PathValue;
        case InputKind::Screen:
            return Shape::Three;
        case InputKind::LoadScene:
        case InputKind::ConsoleLine:
            return Shape::Text;
        case InputKind::AppPause:
        case InputKind::AdAnswer:
            return Shape::Byte;
        case InputKind::Seed:
            return Shape::Seed;
        default:
            return Shape::None;
    }
}

// A bounded reader over the file's bytes; the first fault sticks.
struct Cursor {
    // A reference, not a copy: the bytes must outlive the cursor.
    const std::vector<std::uint8_t>& b;
    std::size_t at;
    bool bad = false;

    // `at` does not pass the end, so the subtraction cannot wrap. Testing `at + n` instead could
    // overflow with a huge length read from a damaged file.
    bool has(std::size_t n) {
        if (bad || b.size() - at < n) bad = true;
        return !bad;
    }
    std::uint8_t byte() { return has(1) ? b[at++] : 0; }
    std::uint64_t varint() {
        std::uint64_t v = 0;
        // Ten bytes at most, with shifts 0 to 63. A tenth byte that still announces another one
        // marks the cursor bad.
        for (int shift = 0; shift < 64; shift += 7) {
            const std::uint8_t c = byte();
            if (bad) return 0;
            v |= static_cast<std::uint64_t>(c & 0x7f) << shift;
            if (!(c & 0x80)) return v;
        }
        bad = true;
        return 0;
    }
    std::uint64_t fixed(int bytes) {
        // Checked once for the whole width, so a value that is cut short reads as 0 and moves
        // nothing.
        if (!has(static_cast<std::size_t>(bytes))) return 0;
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(b[at++]) << (8 * i);
        return v;
    }
    float f32() {
        const auto u = static_cast<std::uint32_t>(fixed(4));
        float f;
        std::memcpy(&f, &u, 4);
        return f;
    }
    double f64() {
        const std::uint64_t u = fixed(8);
        double d;
        std::memcpy(&d, &u, 8);
        return d;
    }
    // The result points into the file's bytes, so it lasts as long as they do. It is empty both
    // for an empty text and on a fault; `bad` tells the two apart.
    std::string_view text() {
        const std::uint64_t n = varint();
        if (!has(n)) return {};
        std::string_view s(reinterpret_cast<const char*>(b.data() + at), n);
        at += n;
        return s;
    }
    int smallInt() {
        const std::uint64_t v = varint();
        // Keeps the value within a non-negative int. The result means nothing once `bad` is set.
        if (v > 0x7fffffff) bad = true;
        return static_cast<int>(v);
    }
};

// Mirrors RecordingWriter::event field by field, in the same order. False has two meanings that
// the caller separates by `c.bad`: the bytes ran out, or the kind byte is unknown.
bool readEvent(Cursor& c, InputEvent& e) {
    const std::uint8_t k = c.byte();
    if (c.bad || k == 0 || k >= static_cast<std::uint8_t>(InputKind::Count)) return false;
    e = InputEvent{};
    e.kind = static_cast<InputKind>(k);
    switch (shapeOf(e.kind)) {
        case Shape::FingerAt:
            e.a = c.byte();
            e.x = c.f32();
            e.y = c.f32();
            break;
        case Shape::Finger:
            e.a = c.byte();
            break;
        // The pause state travels in `b` and the ad's answer in `a`; the writer and describeInput
        // make the same choice.
        case Shape::Byte:
            (e.kind == InputKind::AppPause ? e.b : e.a) = c.byte();
            break;
        case Shape::At:
            e.x = c.f32();
            e.y = c.f32();
            break;
        case Shape::One:
            e.x = c.f32();
            break;
        case Shape::TwoBytes:
            e.a = c.byte();
            e.b = c.byte();
            break;
        case Shape::NameOn:
            e.text = c.text();
            e.b = c.byte();
            break;
        case Shape::NameValue:
            e.text = c.text();
            e.x = c.f32();
            break;
        case Shape::Path:
            e.text = c.text();
            break;
        case Shape::PathValue:
            e.text = c.text();
            e.x = c.f32();
            break;
        case Shape::Three:
            e.a = c.smallInt();
            e.b = c.smallInt();
            e.c = c.smallInt();
            break;
        case Shape::Text:
            e.text = c.text();
            break;
        case Shape::Seed:
            // A seed is a full unsigned 32-bit number kept in an int, so 4294967295 is held as -1.
            e.a = static_cast<int>(static_cast<std::uint32_t>(c.varint()));
            break;
        case Shape::None:
            break;
    }
    return !c.bad;
}

std::string fieldText(std::string_view s) {
    return std::string(s);
}

}  // namespace

// ---- writer ---------------------------------------------------------------------------------

RecordingWriter::~RecordingWriter() {
    // Reached with an open file when close was not called. No closing record is written then, and
    // a reader reports the end as cut.
    if (file_) std::fclose(file_);
}

bool RecordingWriter::open(const std::string& path, const RecordingHeader& h, std::string& error) {
    // Opening for writing empties a file that already exists at this path.
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) {
        error = "cannot write the recording " + path + ": " + std::strerror(errno);
        return false;
    }
    path_ = path;
    // The whole header is built in memory first, because the checksum at its end covers it from
    // the signature on.
    std::vector<std::uint8_t> o(std::begin(kMagic), std::end(kMagic));
    putVarint(o, static_cast<std::uint64_t>(h.format));
    std::vector<std::uint8_t> v;
    // Moves the value gathered in `v` into the header behind its tag and length, then empties `v`
    // for the next one. The length is what lets a reader step over a tag it does not know.
    auto field = [&](Tag tag) {
        putVarint(o, tag);
        putVarint(o, v.size());
        o.insert(o.end(), v.begin(), v.end());
        v.clear();
    };
    // The build must stay the first field: a reader of another format looks for it right after the
    // format number, to say which build made the file.
    v.assign(h.build.begin(), h.build.end());
    field(kBuild);
    putFixed(v, h.contentDigest, 8);
    field(kContent);
    putVarint(v, h.seed);
    field(kSeed);
    putVarint(v, static_cast<std::uint64_t>(h.screenWidth));
    putVarint(v, static_cast<std::uint64_t>(h.screenHeight));
    putVarint(v, static_cast<std::uint64_t>(h.safeAreaInset));
    field(kScreen);
    v.assign(h.platform.begin(), h.platform.end());
    field(kPlatform);
    putVarint(v, static_cast<std::uint64_t>(h.deviceMemoryMB));
    field(kMemory);
    // The pairs have no count of their own; the length of the field marks where they end.
    for (const auto& [name, value] : h.sdkSettings) {
        putText(v, name);
        putText(v, value);
    }
    field(kSdk);
    v.push_back(h.personAnswers ? 1 : 0);
    field(kPerson);
    v.push_back(h.deviceAudio ? 1 : 0);
    field(kDeviceAudio);
    v.assign(h.madeBy.begin(), h.madeBy.end());
    field(kMadeBy);
    v.assign(h.buildId.begin(), h.buildId.end());
    field(kBuildId);
    v.assign(h.store.begin(), h.store.end());
    field(kStore);
    // The end tag has no length or body. It is part of the bytes summed next, as the reader
    // expects.
    putVarint(o, kEndOfHeader);
    putFixed(o, fnv32(o.data(), o.size()), 4);
    put(o);
    // Pushes the header out at once, so a run that stops early still leaves a file that can be
    // opened.
    std::fflush(file_);
    lastDt_ = kFirstDt;
    events_.reserve(256);
    record_.reserve(64);
    // put has no result of its own; a short write shows up only in this flag.
    if (failed_) {
        error = "cannot write the recording " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

void RecordingWriter::put(const std::vector<std::uint8_t>& bytes) {
    // After the first short write nothing more goes out, so later records do not land behind a
    // gap. The failure is reported by open or close.
    if (!file_ || failed_ || bytes.empty()) return;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failed_ = true;
}

void RecordingWriter::event(const InputEvent& e, std::string_view objectPath) {
    // Turns or mouse positions that directly follow one of the same kind within a frame keep just
    // the last. Turn, Turn, Key, Turn is stored as Turn, Key, Turn: the key in between keeps its
    // place in the order.
    const bool replaces = (e.kind == InputKind::Turn || e.kind == InputKind::MousePosition) &&
                          eventCount_ > 0 && lastKind_ == e.kind;
    if (replaces) {
        // Cuts the previous event's bytes off the queue, which is why the start of the latest
        // event is remembered below.
        events_.resize(lastEventAt_);
        --eventCount_;
    }
    lastEventAt_ = events_.size();
    lastKind_ = e.kind;
    ++eventCount_;
    std::vector<std::uint8_t>& o = events_;
    o.push_back(static_cast<std::uint8_t>(e.kind));
    switch (shapeOf(e.kind)) {
        case Shape::FingerAt:
            o.push_back(static_cast<std::uint8_t>(e.a));
            putF32(o, e.x);
            putF32(o, e.y);
            break;
        case Shape::Finger:
            o.push_back(static_cast<std::uint8_t>(e.a));
            break;
        case Shape::Byte:
            o.push_back(static_cast<std::uint8_t>(e.kind == InputKind::AppPause ? e.b : e.a));
            break;
        case Shape::At:
            putF32(o, e.x);
            putF32(o, e.y);
            break;
        case Shape::One:
            putF32(o, e.x);
            break;
        case Shape::TwoBytes:
            o.push_back(static_cast<std::uint8_t>(e.a));
            o.push_back(static_cast<std::uint8_t>(e.b));
            break;
        case Shape::NameOn:
            putText(o, e.text);
            o.push_back(static_cast<std::uint8_t>(e.b));
            break;
        case Shape::NameValue:
            putText(o, e.text);
            putF32(o, e.x);
            break;
        case Shape::Path:
            // The path comes from the caller, not from the event's text; readEvent hands it back
            // as text.
            putText(o, objectPath);
            break;
        case Shape::PathValue:
            putText(o, objectPath);
            putF32(o, e.x);
            break;
        case Shape::Three:
            // A negative size would turn into a huge varint that smallInt refuses, which would
            // spoil the whole record, so it is stored as 0.
            putVarint(o, static_cast<std::uint64_t>(std::max(0, e.a)));
            putVarint(o, static_cast<std::uint64_t>(std::max(0, e.b)));
            putVarint(o, static_cast<std::uint64_t>(std::max(0, e.c)));
            break;
        case Shape::Text:
            putText(o, e.text);
            break;
        case Shape::Seed:
            // Narrowed to 32 bits first: a negative int widened straight to 64 would take ten
            // bytes.
            putVarint(o, static_cast<std::uint32_t>(e.a));
            break;
        case Shape::None:
            break;
    }
}

// Writes one record in a fixed order: flags, frame time, events, audio step, check, full hash.
// Parts that are absent or unchanged are left out and the flags say which, so
// RecordingReader::next must test the same flags in the same order.
void RecordingWriter::frame(double dt, bool hasAudio, std::int64_t audioClock, std::uint32_t check,
                            bool hasHash, std::uint64_t hash) {
    record_.clear();
    std::uint8_t flags = kCheck;
    std::int64_t us = 0;
    // An unchanged time sets neither flag and takes no bytes. The comparison is exact because a
    // replay has to use the same double.
    if (dt != lastDt_) flags |= wholeMicros(dt, us) ? kDtMicros : kDt;
    if (eventCount_ > 0) flags |= kEvents;
    std::int64_t step = 0;
    if (hasAudio) {
        step = audioClock - lastAudio_;
        // What is compared is the step, not the clock: a clock that advances by 735 each frame
        // needs the step once, and the reader goes on adding it.
        if (step != lastAudioStep_) flags |= kAudioStep;
    }
    if (hasHash) flags |= kHash;
    record_.push_back(flags);
    if (flags & kDt) putF64(record_, dt);
    // Stored as the distance from the last time kept in microseconds: 16683 after 16667 is 16,
    // which zigzag makes 32, a single byte.
    if (flags & kDtMicros) putVarint(record_, zigzag(us - lastMicros_));
    if (flags & kEvents) putVarint(record_, static_cast<std::uint64_t>(eventCount_));
    // The events lie between the frame time and the audio step, so the start goes out first and
    // the buffer is reused for the rest.
    put(record_);
    if (flags & kEvents) put(events_);
    record_.clear();
    if (flags & kAudioStep) putVarint(record_, zigzag(step));
    putFixed(record_, check, 4);
    if (hasHash) putFixed(record_, hash, 8);
    put(record_);
    lastDt_ = dt;
    // Moves only with this flag, as in the reader. Updating it for raw times too would shift every
    // later difference.
    if (flags & kDtMicros) lastMicros_ = us;
    if (hasAudio) {
        lastAudio_ = audioClock;
        lastAudioStep_ = step;
    }
    // Starts the next frame's queue. Count is not a real input kind, so the next event has no
    // predecessor to replace.
    events_.clear();
    eventCount_ = 0;
    lastKind_ = InputKind::Count;
    // A run that ends without closing its file keeps all but the last second.
    if (++framesSinceFlush_ >= kHashEveryFrames && file_) {
        framesSinceFlush_ = 0;
        std::fflush(file_);
    }
}

// The closing record carries the inputs that came after the last frame, then the number of frames
// and the final hash. It has no frame time, audio step or check.
bool RecordingWriter::close(long long frames, std::uint64_t finalHash, std::string& error) {
    if (!file_) {
        error = "the recording is not open";
        return false;
    }
    record_.clear();
    record_.push_back(static_cast<std::uint8_t>(kEnd | (eventCount_ > 0 ? kEvents : 0)));
    if (eventCount_ > 0) putVarint(record_, static_cast<std::uint64_t>(eventCount_));
    put(record_);
    if (eventCount_ > 0) put(events_);
    record_.clear();
    putVarint(record_, static_cast<std::uint64_t>(frames));
    putFixed(record_, finalHash, 8);
    put(record_);
    // The flush and the close both run whatever the other returns, so the file is released even
    // after a failed write.
    const bool flushed = std::fflush(file_) == 0;
    const bool closed = std::fclose(file_) == 0;
    // Cleared on failure too, so the destructor does not close the file a second time.
    file_ = nullptr;
    if (failed_ || !flushed || !closed) {
        error = "cannot write the recording " + path_ + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// ---- reader ---------------------------------------------------------------------------------

bool RecordingReader::open(const std::string& path, std::string& error) {
    std::error_code ec;
    // On Linux a folder can be opened as a stream and reads as empty, which would end in the wrong
    // message below.
    if (std::filesystem::is_directory(path, ec)) {
        error = path + " is a folder, not a recording";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open the recording " + path + ": " + std::strerror(errno);
        return false;
    }
    bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // The size is tested first, because the comparison would otherwise read past the end of a
    // short file.
    if (bytes_.size() < sizeof kMagic || !std::equal(std::begin(kMagic), std::end(kMagic), bytes_.begin())) {
        error = path + " is not a vantorax recording";
        return false;
    }
    Cursor c{bytes_, sizeof kMagic};
    header_ = RecordingHeader{};
    const std::uint64_t format = c.varint();
    if (c.bad) {
        error = path + " is a damaged recording (it ends inside its header)";
        return false;
    }
    if (format != static_cast<std::uint64_t>(kRecordingFormat)) {
        // Name the build that made it when its header can still be read.
        std::string who;
        // A copy of the cursor, so looking ahead does not move the real one.
        Cursor peek = c;
        if (peek.varint() == kBuild) who = " (made by " + fieldText(peek.text()) + ")";
        error = path + " is a recording of format " + std::to_string(format) + who + "; this build (" +
                buildName() + ") plays format " + std::to_string(kRecordingFormat) +
                " only. Record it again with this build.";
        return false;
    }
    header_.format = static_cast<int>(format);
    // Ends at the end tag or at the first fault. Both lead to the checksum test below, which
    // reports the damage in one place.
    for (;;) {
        const std::uint64_t tag = c.varint();
        if (c.bad || tag == kEndOfHeader) break;
        const std::string_view body = c.text();
        if (c.bad) break;
        std::vector<std::uint8_t> copy(body.begin(), body.end());
        // Each field gets a cursor over its own bytes, so a value that is too long for its field
        // fails there instead of reading into the next one.
        Cursor f{copy, 0};
        switch (tag) {
            case kBuild:
                header_.build = std::string(body);
                break;
            case kContent:
                header_.contentDigest = f.fixed(8);
                break;
            case kSeed:
                header_.seed = static_cast<std::uint32_t>(f.varint());
                break;
            case kScreen:
                header_.screenWidth = f.smallInt();
                header_.screenHeight = f.smallInt();
                header_.safeAreaInset = f.smallInt();
                break;
            case kPlatform:
                header_.platform = std::string(body);
                break;
            case kMemory:
                header_.deviceMemoryMB = f.smallInt();
                break;
            case kSdk:
                // Reads name and value pairs until the field is used up; half a pair marks it bad
                // and is not kept.
                while (!f.bad && f.at < copy.size()) {
                    std::string name(f.text());
                    std::string value(f.text());
                    if (!f.bad) header_.sdkSettings.emplace_back(std::move(name), std::move(value));
                }
                break;
            case kPerson:
                header_.personAnswers = f.byte() != 0;
                break;
            case kDeviceAudio:
                header_.deviceAudio = f.byte() != 0;
                break;
            case kMadeBy:
                header_.madeBy = std::string(body);
                break;
            case kStore:
                header_.store = std::string(body);
                break;
            case kBuildId:
                header_.buildId = std::string(body);
                break;
            // c.text() has already moved past the body, so an unknown tag needs no more work.
            default:
                break;
        }
        if (f.bad) c.bad = true;
    }
    // Just past the end tag, which is where the writer stood when it computed the sum.
    const std::size_t headerEnd = c.at;
    const auto sum = static_cast<std::uint32_t>(c.fixed(4));
    if (c.bad || sum != fnv32(bytes_.data(), headerEnd)) {
        error = path + " is a damaged recording (its header does not read back as written)";
        return false;
    }
    at_ = c.at;
    // These have to match the values the writer starts from, or the first stored difference gives
    // a wrong time or clock.
    lastDt_ = kFirstDt;
    lastMicros_ = 0;
    lastAudio_ = lastAudioStep_ = 0;
    return true;
}

// Reads one record. Cut means the bytes ran out before the record or the closing record was
// complete; Damaged means they cannot be right. The position moves on only after a complete
// record, but the running time and clock may already have changed, so a caller must stop at the
// first result other than Frame.
RecordingReader::Next RecordingReader::next(RecordedFrame& out, std::string& error) {
    // A finished recording returns End before this point, so running out here means that no
    // closing record was reached.
    if (at_ >= bytes_.size()) return Next::Cut;
    Cursor c{bytes_, at_};
    const std::size_t started = at_;
    auto damaged = [&](const char* what) {
        error = "damaged at byte " + std::to_string(started) + " (" + what + ")";
        return Next::Damaged;
    };
    const std::uint8_t flags = c.byte();
    if (flags & ~kKnownFlags) return damaged("an unknown record");
    out.events.clear();
    out.end = (flags & kEnd) != 0;
    out.hasAudio = out.hasCheck = out.hasHash = false;
    if (!out.end) {
        if ((flags & kDt) && (flags & kDtMicros)) return damaged("two frame times");
        if (flags & kDt) {
            out.dt = c.f64();
            lastDt_ = out.dt;
        } else if (flags & kDtMicros) {
            // Adds the stored difference, then divides as wholeMicros did when it tested the
            // value, so the double is the same one.
            lastMicros_ += unzigzag(c.varint());
            out.dt = lastDt_ = static_cast<double>(lastMicros_) / 1e6;
        } else {
            out.dt = lastDt_;
        }
        // The cursor is tested first: a time that was cut short should be reported as Cut, not as
        // out of range.
        if (!c.bad && !(out.dt >= 0 && out.dt <= 10)) return damaged("a frame time out of range");
    }
    if (flags & kEvents) {
        const std::uint64_t n = c.varint();
        if (c.bad) return Next::Cut;
        // An event takes at least one byte, so a count above the file's size cannot be right and
        // would only start a long loop.
        if (n > bytes_.size()) return damaged("an input count");
        for (std::uint64_t i = 0; i < n; ++i) {
            InputEvent e;
            if (!readEvent(c, e)) return c.bad ? Next::Cut : damaged("an unknown input");
            out.events.push_back(e);
        }
    }
    if (out.end) {
        out.frames = static_cast<long long>(c.varint());
        out.hash = c.fixed(8);
        out.hasHash = true;
    } else {
        // The header decides whether there is a clock; the flag only says that its step changed.
        // After a step of 735, a frame without the flag moves the clock from 735 to 1470.
        if (header_.deviceAudio) {
            if (flags & kAudioStep) lastAudioStep_ = unzigzag(c.varint());
            lastAudio_ += lastAudioStep_;
            out.hasAudio = true;
            out.audioClock = lastAudio_;
        } else if (flags & kAudioStep) {
            return damaged("an audio clock in a recording without a sound device");
        }
        if (flags & kCheck) {
            out.hasCheck = true;
            out.check = static_cast<std::uint32_t>(c.fixed(4));
        }
        if (flags & kHash) {
            out.hasHash = true;
            out.hash = c.fixed(8);
        }
    }
    if (c.bad) return Next::Cut;  // the last record was being written when the run stopped
    at_ = c.at;
    // The closing record must be the last thing in the file.
    if (out.end && at_ != bytes_.size()) return damaged("bytes after the closing record");
    return out.end ? Next::End : Next::Frame;
}

// ---- names ----------------------------------------------------------------------------------

std::string_view inputKindName(InputKind k) {
    switch (k) {
        case InputKind::TouchBegin:
            return "touch begin";
        case InputKind::TouchMove:
            return "touch move";
        case InputKind::TouchEnd:
            return "touch end";
        case InputKind::UiTouchBegin:
            return "screen touch begin";
        case InputKind::UiTouchMove:
            return "screen touch move";
        case InputKind::UiTouchEnd:
            return "screen touch end";
        case InputKind::MousePosition:
            return "mouse at";
        case InputKind::MouseButton:
            return "mouse button";
        case InputKind::Scroll:
            return "scroll";
        case InputKind::Key:
            return "key";
        case InputKind::Button:
            return "input";
        case InputKind::Axis:
            return "axis";
        case InputKind::ReleaseAll:
            return "release all";
        case InputKind::Look:
            return "look";
        case InputKind::Turn:
            return "turn";
        case InputKind::Click:
            return "tap";
        case InputKind::ScrollbarValue:
            return "scroll bar";
        case InputKind::AppPause:
            return "application";
        case InputKind::LowMemory:
            return "low memory";
        case InputKind::Screen:
            return "screen";
        case InputKind::LoadScene:
            return "load";
        case InputKind::Seed:
            return "seed";
        case InputKind::ConsoleLine:
            return "console";
        case InputKind::AdAnswer:
            return "ad answered";
        case InputKind::ConsentAnswer:
            return "consent form answered";
        default:
            return "input";
    }
}

// Meant for events as readEvent returns them: for a click or a scroll bar the text is the object's
// path, which the writer is given separately.
std::string describeInput(const InputEvent& e) {
    // Appends only: GCC 12 misreads "literal" + std::string here.
    std::string s(inputKindName(e.kind));
    auto num = [](double v) { return formatFloat(v); };
    switch (shapeOf(e.kind)) {
        case Shape::FingerAt:
            s.append(" finger ").append(std::to_string(e.a)).append(" at (").append(num(e.x));
            s.append(", ").append(num(e.y)).append(")");
            break;
        case Shape::Finger:
            s.append(" finger ").append(std::to_string(e.a));
            break;
        case Shape::At:
            s.append(" ").append(num(e.x)).append(" ").append(num(e.y));
            break;
        case Shape::One:
            s.append(" ").append(num(e.x));
            break;
        case Shape::TwoBytes:
            s.append(" ");
            // `a` is a key code for a key, shown by name, and a button number for the mouse.
            if (e.kind == InputKind::Key)
                s.append(keyName(static_cast<Key>(e.a)));
            else
                s.append(std::to_string(e.a));
            s.append(e.b ? " down" : " up");
            break;
        case Shape::NameOn:
            s.append(" ").append(e.text).append(e.b ? " down" : " up");
            break;
        case Shape::NameValue:
        case Shape::PathValue:
            s.append(" ").append(e.text).append(" ").append(num(e.x));
            break;
        case Shape::Path:
        case Shape::Text:
            s.append(" ").append(e.text);
            break;
        case Shape::Three:
            s.append(" ").append(std::to_string(e.a)).append("x").append(std::to_string(e.b));
            s.append(" inset ").append(std::to_string(e.c));
            break;
        case Shape::Byte:
            if (e.kind == InputKind::AppPause)
                s.append(e.b ? " to the background" : " back");
            else
                s.append(e.a == 0 ? ": watched" : ": closed");
            break;
        case Shape::Seed:
            // Shown as the unsigned number it stands for: -1 prints as 4294967295.
            s.append(" ").append(std::to_string(static_cast<std::uint32_t>(e.a)));
            break;
        case Shape::None:
            break;
    }
    return s;
}

// ---- object paths -----------------------------------------------------------------------------

namespace {

bool isRoot(const GameObject* g) {
    return g && !g->isTemplate() && !g->isDestroyed() && g->parent() == nullptr;
}

// The object's segment among siblings that `each` walks in order.
template <class Each>
std::string segment(const GameObject& g, Each each) {
    // Counts the siblings of the same name that come before the object. The first has no suffix
    // and the third `Crate` is `Crate[2]`. The walk cannot be stopped early, so `found` makes the
    // remaining visits do nothing.
    int before = 0;
    bool found = false;
    each([&](const GameObject& s) {
        if (found) return;
        if (&s == &g)
            found = true;
        else if (s.name() == g.name())
            ++before;
    });
    return before == 0 ? g.name() : g.name() + "[" + std::to_string(before) + "]";
}

}  // namespace

std::string objectPath(const GameObject& object) {
    // Collected from the object up to its root and then read backwards, so the path starts at the
    // root: `Room/Crate[1]/Lid`.
    std::vector<const GameObject*> chain;
    for (const GameObject* g = &object; g; g = g->parent()) chain.push_back(g);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const GameObject& g = **it;
        std::string seg;
        if (const GameObject* p = g.parent()) {
            seg = segment(g, [p](auto visit) {
                for (const Transform* t : p->transform().children()) visit(t->gameObject());
            });
        } else {
            // A root has no parent to list its siblings, so it is numbered among the engine's root
            // objects in their order there.
            seg = segment(g, [](auto visit) {
                for (const GameObject* r : Engine::current().objects())
                    if (isRoot(r)) visit(*r);
            });
        }
        if (!path.empty()) path += '/';
        path += seg;
    }
    return path;
}

// Follows a path made by objectPath, one segment at a time from the roots down. Returns null when
// a segment has no match, when an index cannot be read, and for an empty path.
GameObject* findObjectPath(Engine& engine, std::string_view path) {
    GameObject* at = nullptr;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        std::string_view seg = path.substr(0, slash);
        // After the last segment the rest becomes empty, which ends the loop.
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        int index = 0;
        if (!seg.empty() && seg.back() == ']') {
            const std::size_t open = seg.rfind('[');
            long long n = 0;
            // Takes the digits between the brackets: `Crate[12]` has 9 characters with the bracket
            // at 5, so 2 characters are read from position 6.
            if (open == std::string_view::npos || !parseInt(seg.substr(open + 1, seg.size() - open - 2), n))
                return nullptr;
            index = static_cast<int>(n);
            seg = seg.substr(0, open);
        }
        GameObject* next = nullptr;
        auto visit = [&](GameObject& g) {
            // The order of the tests matters: the index counts down only for a live object of the
            // right name. Index 2 passes over two matches and takes the third.
            if (!next && g.name() == seg && !g.isDestroyed() && index-- == 0) next = &g;
        };
        if (at) {
            for (Transform* t : at->transform().children()) visit(t->gameObject());
        } else {
            for (GameObject* r : engine.objects())
                if (isRoot(r)) visit(*r);
        }
        if (!next) return nullptr;
        at = next;
    }
    return at;
}

// ---- the build and its content --------------------------------------------------------------

std::uint64_t contentDigest() {
    ContentSource& source = content();
    std::vector<std::string> files = source.names();
    // Sorted so that the digest does not depend on the order in which the source lists its files.
    std::sort(files.begin(), files.end());
    Fnv1a h;
    std::string bytes, error;
    for (const std::string& f : files) {
        // The extra byte is the name's closing zero, which separates the name from the content:
        // otherwise `ab` holding `c` would hash like `a` holding `bc`.
        h.bytes(f.c_str(), f.size() + 1);
        // A file that cannot be read still adds its name to the digest.
        if (source.read(f, bytes, error)) h.bytes(bytes.data(), bytes.size());
    }
    return h.h;
}

const char* buildName() {
    return "vantorax " VX_VERSION;
}

namespace {

// Called by dl_iterate_phdr, which stops at a nonzero result. Both ways out return 1, so no shared
// library is looked at. An executable without a build id leaves the text empty.
int findBuildId(dl_phdr_info* info, std::size_t, void* out) {
    // The first object is the executable itself.
    auto& id = *static_cast<std::string*>(out);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_NOTE) continue;
        // Segment addresses are relative to where the object was loaded, so the load address is
        // added.
        const auto* p = reinterpret_cast<const unsigned char*>(info->dlpi_addr + ph.p_vaddr);
        const unsigned char* end = p + ph.p_memsz;
        while (p + sizeof(ElfW(Nhdr)) <= end) {
            const auto* n = reinterpret_cast<const ElfW(Nhdr)*>(p);
            const unsigned char* name = p + sizeof(ElfW(Nhdr));
            // The name and the data are each padded to a multiple of 4 bytes: a size of 5 takes up
            // 8, a size of 20 stays 20.
            const unsigned char* desc = name + ((n->n_namesz + 3) & ~3u);
            // The size of 4 counts the closing zero of "GNU". The id is also checked against the
            // end of the segment before it is read.
            if (n->n_type == NT_GNU_BUILD_ID && n->n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0 &&
                desc + n->n_descsz <= end) {
                static const char* hex = "0123456789abcdef";
                // Two digits per byte, high half first, so a 20-byte id becomes 40 characters.
                for (unsigned j = 0; j < n->n_descsz; ++j) {
                    id += hex[desc[j] >> 4];
                    id += hex[desc[j] & 15];
                }
                return 1;
            }
            p = desc + ((n->n_descsz + 3) & ~3u);
        }
    }
    return 1;
}

}  // namespace

const std::string& buildId() {
    // Worked out on the first call and kept for the life of the process, so returning a reference
    // is enough.
    static const std::string id = [] {
        std::string s;
        dl_iterate_phdr(findBuildId, &s);
        return s;
    }();
    return id;
}

}  // namespace vx::console
