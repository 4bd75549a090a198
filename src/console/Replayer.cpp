/*
 * Plays a recording back through a fresh game runtime and reports whether it ends in the same
 * state. replay() opens the file, puts the recorded store in a scratch folder, builds the runtime
 * from the header, then loops over the records: a Player feeds the frame's inputs to the engine,
 * the audio clock is set where one was recorded, and the frame runs with its recorded time step.
 * The result is Ok, Refused for a file or setting that cannot be used, or Diverged when an input
 * no longer applies or a hash differs.
 */
#include "console/Replayer.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>

#include <unistd.h>

#include "console/Console.h"
#include "console/Recording.h"
#include "console/StateHash.h"
#include "platform/engine/App.h"
#include "platform/engine/AudioMixer.h"
#include "platform/engine/EventSystem.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/engine/UIControls.h"
#include "platform/fps/LookInput.h"
#include "platform/fps/PlayerAvatar.h"
#include "platform/sdk/HeldConsent.h"
#include "platform/sdk/Simulators.h"
#include "scenes/GameRuntime.h"

namespace vx::console {

namespace fs = std::filesystem;

namespace {

// Eight hex digits with leading zeros and the terminator fill the nine bytes: 0x1a2b becomes
// "00001a2b".
std::string checkText(std::uint32_t check) {
    char b[9];
    std::snprintf(b, sizeof b, "%08x", check);
    return b;
}

std::string secondsText(double s) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f s", s);
    return b;
}

// A scratch folder for the store copy, gone with it.
class ScratchStore {
public:
    bool make(const std::string& bytes, std::string& error) {
        // The process id keeps processes apart and the counter keeps the replays of one process
        // apart.
        static std::atomic<int> count{0};
        std::error_code ec;
        dir_ = fs::temp_directory_path(ec) /
               ("vantorax-replay-" + std::to_string(::getpid()) + "-" + std::to_string(++count));
        // Clears what an earlier process with the same id may have left. It must come first:
        // create_directories returns false for a folder that already exists, and that would be
        // taken as a failure.
        fs::remove_all(dir_, ec);
        if (!fs::create_directories(dir_, ec)) {
            error = "cannot make a folder for the store copy at " + dir_.string() + ": " + ec.message();
            return false;
        }
        file_ = (dir_ / "prefs.db").string();
        // The path is set but no file is made, so the runtime meets a missing store, as the
        // recorded run did.
        if (bytes.empty()) return true;  // a fresh install
        std::ofstream out(file_, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing before the test flushes the buffered bytes, so a full disk shows up here as a
        // failed stream.
        out.close();
        if (!out) {
            error = "cannot write the store copy " + file_;
            return false;
        }
        return true;
    }
    ~ScratchStore() {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor; dir_
        // is empty when make() was never called.
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }
    const std::string& file() const { return file_; }

private:
    fs::path dir_;
    std::string file_;
};

// The person's part in a recording made in the window: an ad stays on screen
// until its recorded answer.
struct HeldAds {
    // Empty while no ad waits. The viewer set in replay() fills it and the AdAnswer input takes
    // it.
    std::function<void(sdk::ViewerChoice)> finish;
};

class Player {
public:
    // The player only refers to these objects, so they must outlive it; consent is null when no
    // person answered in the recording.
    Player(GameRuntime& runtime, Console& console, HeldAds& ads, sdk::HeldConsent* consent)
        : runtime_(runtime), console_(console), ads_(ads), consent_(consent) {}

    // Applies one recorded input; false with `why` when the game cannot take it any more.
    bool apply(const InputEvent& e, long long frame, std::string& why) {
        Engine& engine = runtime_.engine();
        Input& in = engine.service<Input>();
        EventSystem& events = engine.service<EventSystem>();
        // The fields change meaning with the kind: a is a touch, mouse button or key number, or
        // the seed; b is mostly a pressed flag, but the height for Screen.
        switch (e.kind) {
            case InputKind::TouchBegin:
                in.touchBegin(e.a, {e.x, e.y});
                return true;
            case InputKind::TouchMove:
                in.touchMove(e.a, {e.x, e.y});
                return true;
            case InputKind::TouchEnd:
                in.touchEnd(e.a);
                return true;
            case InputKind::UiTouchBegin:
                events.touchBegin(e.a, e.x, e.y);
                return true;
            case InputKind::UiTouchMove:
                events.touchMove(e.a, e.x, e.y);
                return true;
            case InputKind::UiTouchEnd:
                events.touchEnd(e.a);
                return true;
            case InputKind::MousePosition:
                in.setMousePosition({e.x, e.y});
                return true;
            case InputKind::MouseButton:
                in.setMouseButton(e.a, e.b != 0);
                return true;
            case InputKind::Scroll:
                in.addScroll(e.x);
                return true;
            case InputKind::Key:
                // Checked before the cast, since the number comes from the file and need not be a
                // key of this enum; Count itself is refused too.
                if (e.a < 0 || e.a >= static_cast<int>(Key::Count)) {
                    why = "the recording presses a key this build does not have";
                    return false;
                }
                in.setKey(static_cast<Key>(e.a), e.b != 0);
                return true;
            case InputKind::Button:
                in.setButton(e.text, e.b != 0);
                return true;
            case InputKind::Axis:
                in.setAxis(e.text, e.x);
                return true;
            case InputKind::ReleaseAll:
                in.releaseAll();
                return true;
            case InputKind::Look:
            case InputKind::Turn:
                return look(e, why);
            case InputKind::Click:
                return click(e.text, why);
            case InputKind::ScrollbarValue: {
                // Looked up again for each event, because objects may have come or gone since the
                // last one. A missing object and one without a Scrollbar fail alike.
                GameObject* g = findObjectPath(engine, e.text);
                Scrollbar* bar = g ? g->getComponent<Scrollbar>() : nullptr;
                if (!bar) {
                    why = "no scroll bar at " + std::string(e.text) + " for the recorded scroll";
                    return false;
                }
                bar->setValue(e.x);
                return true;
            }
            case InputKind::AppPause:
                engine.applicationPause(e.b != 0);
                return true;
            case InputKind::LowMemory:
                engine.lowMemory();
                return true;
            case InputKind::Screen:
                app().screenWidth = e.a;
                app().screenHeight = e.b;
                app().safeAreaInset = e.c;
                return true;
            case InputKind::LoadScene:
                if (!engine.hasScene(e.text)) {
                    why = "the recording loads the scene " + std::string(e.text) + ", which this build lacks";
                    return false;
                }
                runtime_.enterScene(std::string(e.text));
                return true;
            case InputKind::Seed:
                // The seed travels in a signed field and the cast brings its full range back: -1
                // becomes 4294967295.
                runtime_.seed(static_cast<std::uint32_t>(e.a));
                return true;
            case InputKind::ConsoleLine: {
                const Reply r = console_.execute(e.text, static_cast<int>(frame));
                if (r.kind == Reply::Kind::Error) {
                    why = "the recorded console line '" + std::string(e.text) + "' fails now: " + r.line;
                    return false;
                }
                return true;
            }
            case InputKind::AdAnswer: {
                if (!ads_.finish) {
                    why = "the recording closes an ad here, but no ad is on screen";
                    return false;
                }
                // Taken out and cleared before the call, because finishing this ad may at once
                // show another, whose callback would be lost if the clearing came afterwards.
                auto finish = std::move(ads_.finish);
                ads_.finish = nullptr;
                finish(static_cast<sdk::ViewerChoice>(e.a));
                return true;
            }
            case InputKind::ConsentAnswer:
                if (!consent_ || !consent_->answer()) {
                    why = "the recording answers the consent form here, but no form is on screen";
                    return false;
                }
                return true;
            default:
                why = "an input this build does not know";
                return false;
        }
    }

private:
    bool look(const InputEvent& e, std::string& why) {
        fps::PlayerAvatar* p = fps::PlayerAvatar::instance.get();
        fps::LookInput* look = p ? p->lookComponent.get() : nullptr;
        if (!look) {
            why = "the recording turns the view here, but no player is in the scene";
            return false;
        }
        if (e.kind == InputKind::Look) {
            look->setAngles(e.x, e.y);
        } else {
            // Turn stores both angles in place of the old ones, not as a step to add, where Look
            // hands them to setAngles.
            look->yaw = e.x;
            look->pitch = e.y;
        }
        return true;
    }

    bool click(std::string_view path, std::string& why) {
        GameObject* g = findObjectPath(runtime_.engine(), path);
        Button* b = g ? g->getComponent<Button>() : nullptr;
        if (!b) {
            why = "the recording taps " + std::string(path) + ", which is not a button in the scene now";
            return false;
        }
        // A refused press counts as a divergence even though the button was found: the recorded
        // run got a click here.
        if (!b->click()) {
            why = "the recording taps " + std::string(path) + ", which cannot be pressed now";
            return false;
        }
        return true;
    }

    GameRuntime& runtime_;
    Console& console_;
    HeldAds& ads_;
    sdk::HeldConsent* consent_;
};

// The frame's inputs in a report: the first few.
std::string inputsText(const RecordedFrame& f) {
    if (f.events.empty()) return "none";
    std::string s;
    // With nine inputs, six are described and the text ends in "; and 3 more".
    const std::size_t shown = std::min<std::size_t>(f.events.size(), 6);
    for (std::size_t i = 0; i < shown; ++i) {
        if (i) s += "; ";
        s += describeInput(f.events[i]);
    }
    if (shown < f.events.size()) s += "; and " + std::to_string(f.events.size() - shown) + " more";
    return s;
}

}  // namespace

ReplayResult replay(const ReplayOptions& options, std::ostream& out) {
    ReplayResult result;
    RecordingReader reader;
    std::string error;
    // Ends the replay over the file or its settings, not the game's behaviour. It also serves
    // after frames have run, when a damaged record turns up; result.frames then keeps the count so
    // far.
    auto refuse = [&](std::string why) {
        result.outcome = ReplayResult::Outcome::Refused;
        result.message = std::move(why);
        out << "replay refused: " << result.message << '\n' << std::flush;
        return result;
    };
    if (!reader.open(options.path, error)) return refuse(error);
    const RecordingHeader& h = reader.header();

    // Declared before the runtime and so destroyed after it: the folder has to last as long as the
    // runtime may use the store.
    ScratchStore store;
    if (!store.make(h.store, error)) return refuse(error);
    RuntimeOptions o;
    o.storePath = store.file();
    o.seed = h.seed;
    o.screenWidth = h.screenWidth > 0 ? h.screenWidth : 1280;
    o.screenHeight = h.screenHeight > 0 ? h.screenHeight : 720;
    o.safeAreaInset = h.safeAreaInset;
    o.platform = h.platform;
    o.contentPath = options.contentPath;
    GameRuntime runtime(o);
    // Changed content only earns a warning, as the run may still match; the flag is kept for the
    // divergence report.
    const bool contentChanged = h.contentDigest != contentDigest();
    if (contentChanged)
        out << "note: the game's content (levels, guns, settings files) is not what " << options.path
            << " was made with; expect it to diverge\n";
    app().deviceMemoryMB = h.deviceMemoryMB;
    for (const auto& [name, value] : h.sdkSettings)
        if (!sdk::setSetting(name, value, error))
            return refuse("the recording's simulator setting sdk." + name + " = " + value +
                          " does not fit this build: " + error);

    HeldAds ads;
    std::unique_ptr<sdk::HeldConsent> consent;
    // Without a person's answers no viewer is set and consent stays null, so a recorded ad or
    // consent answer would end as a divergence.
    if (h.personAnswers) {
        sdk::setAdViewer([&ads](const sdk::AdShowing&, std::function<void(sdk::ViewerChoice)> finish) {
            ads.finish = std::move(finish);
        });
        consent = std::make_unique<sdk::HeldConsent>();
    }
    // The viewer holds a reference to ads, so it has to be dropped before ads goes. Locals are
    // destroyed in reverse order and this one is declared later, which covers each return below.
    struct Restore {
        ~Restore() { sdk::setAdViewer(nullptr); }
    } restoreViewer;
    Console console(runtime);
    Player player(runtime, console, ads, consent.get());

    RecordedFrame f;
    long long matchedUpTo = 0;
    // Frame 0 stands for the closing record. The hash is taken afresh, so result.hash is the state
    // at the point where the replay stopped.
    auto diverge = [&](long long frame, const std::string& why) {
        result.outcome = ReplayResult::Outcome::Diverged;
        result.divergedAt = frame;
        result.hash = stateHash(runtime);
        const std::string when = frame > 0 ? "at frame " + std::to_string(frame) + " (" +
                                                 secondsText(runtime.engine().clock().unscaledTime) + ")"
                                 : options.check ? "after the last frame"
                                                 : "by the end";
        result.message = "replay diverged " + when + ": " + why;
        out << result.message << '\n';
        out << "  inputs before it: " << inputsText(f) << '\n';
        if (options.check)
            out << "  frames that matched the recording: "
                << (matchedUpTo > 0 ? "1 to " + std::to_string(matchedUpTo) : std::string("none")) << '\n';
        if (contentChanged) out << "  the content differs from the recording's\n";
        // The game itself is blamed only when the build name, the build id and the content all
        // match.
        if (h.build != buildName() || h.buildId != buildId())
            out << "  recorded by another build (" << h.build << ", build id "
                << (h.buildId.empty() ? "none" : h.buildId) << "); this is " << buildName() << ", build id "
                << (buildId().empty() ? "none" : buildId()) << '\n';
        else if (!contentChanged)
            out << "  the same build and content as the recording: the game did not play the same twice, a "
                   "fault "
                   "worth reporting with this file\n";
        out << "state.hash = " << hashText(result.hash) << '\n' << std::flush;
        return result;
    };

    for (;;) {
        const RecordingReader::Next next = reader.next(f, error);
        if (next == RecordingReader::Next::Damaged) return refuse(options.path + " is " + error);
        // A cut file has no final hash to compare, so reaching its end counts as Ok.
        if (next == RecordingReader::Next::Cut) {
            result.outcome = ReplayResult::Outcome::Ok;
            result.hash = stateHash(runtime);
            out << "note: " << options.path << " ends without its closing record (the run stopped first); "
                << "replayed the " << result.frames << " frames it holds\n";
            break;
        }
        // Frames count from 1. The closing record runs none and keeps the last count: after 600
        // frames the next record gives 601, or 600 if it is the end.
        const long long frame = result.frames + (f.end ? 0 : 1);
        for (const InputEvent& e : f.events)
            if (!player.apply(e, frame, error)) return diverge(f.end ? 0 : frame, error);
        if (f.end) {
            result.hash = stateHash(runtime);
            // Tested before the hash, because a file that disagrees with itself is damaged, not
            // diverged: a closing count of 600 with 598 frames read is refused.
            if (f.frames != result.frames)
                return refuse(options.path + " is damaged: its closing record counts " +
                              std::to_string(f.frames) + " frames, it holds " +
                              std::to_string(result.frames));
            if (result.hash != f.hash)
                return diverge(0, "the final state differs from the recording's (state hash " +
                                      hashText(f.hash) + " recorded, " + hashText(result.hash) + " now)" +
                                      (options.check ? "" : "; --check finds the first frame that differs"));
            result.outcome = ReplayResult::Outcome::Ok;
            break;
        }
        // Set before the frame runs, so the frame starts from the recorded sample position.
        if (f.hasAudio) runtime.engine().service<AudioMixer>().setClockFrames(f.audioClock);
        // The hook sees the state with the inputs applied and the frame not yet run.
        if (options.beforeFrame) options.beforeFrame(runtime, frame);
        // The recorded step stands in for a measured one, so the speed of the replay does not
        // change the step the game sees.
        runtime.frame(f.dt);
        result.frames = frame;
        // Without the check option no frame is hashed, and a difference in state shows only at the
        // closing record.
        if (!options.check) continue;
        const std::uint64_t now = stateHash(runtime);
        // The check is the low 32 bits: a hash of 0x1122334455667788 is compared as 55667788.
        if (f.hasCheck && static_cast<std::uint32_t>(now) != f.check)
            return diverge(frame, "the state after it differs from the recording's (check " +
                                      checkText(f.check) + " recorded, " +
                                      checkText(static_cast<std::uint32_t>(now)) + " now)");
        // Catches a difference confined to the upper 32 bits, which the check above lets through.
        if (f.hasHash && now != f.hash)
            return diverge(frame, "the state after it differs from the recording's (state hash " +
                                      hashText(f.hash) + " recorded, " + hashText(now) + " now)");
        // Reached only when neither comparison failed, so a divergence at frame 41 reports "1 to
        // 40".
        matchedUpTo = frame;
    }
    out << "state.hash = " << hashText(result.hash) << '\n';
    if (options.check) out << "replay ok: " << result.frames << " frames\n";
    out << std::flush;
    result.message = "replay ok";
    return result;
}

}  // namespace vx::console
