/*
 * Reads command lines, runs each against the game runtime and keeps the tally that becomes the
 * exit code. The script and interactive loops differ in what they print and when they stop; both
 * hand each line to execute(), which splits it into tokens, finds the command in a table and calls
 * its handler. Handlers return a Reply with the bare reason, and execute() adds the prefixes and
 * counts passes and failures. The flow commands advance simulated time under two limits, one on
 * frames and one on seconds.
 */
#include "console/Console.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <istream>
#include <ostream>

#include "platform/engine/InputTap.h"
#include "platform/engine/Reflection.h"
#include "scenes/GameRuntime.h"

namespace vx::console {

Reply okReply() {
    return {Reply::Kind::Ok, {}};
}
Reply errorReply(std::string reason) {
    return {Reply::Kind::Error, std::move(reason)};
}
Reply valueReply(std::string line) {
    return {Reply::Kind::Value, std::move(line)};
}

// Both bounds are inclusive, and error is written only on failure. With min and max 1 and no
// argument, dt gives: expects 1 argument (dt SECONDS), got 0.
bool checkArgs(std::span<const Token> a, std::size_t min, std::size_t max, const char* usage,
               std::string& error) {
    if (a.size() >= min && a.size() <= max) return true;
    std::string want = min == max ? std::to_string(min) : std::to_string(min) + " to " + std::to_string(max);
    error = "expects " + want + (max == 1 ? " argument" : " arguments") + " (" + usage + "), got " +
            std::to_string(a.size());
    return false;
}

// The runtime is held by reference and has to outlive the console.
Console::Console(GameRuntime& runtime) : runtime_(runtime), paths_(runtime) {}

std::span<const Console::Command> Console::commands() {
    using C = Console;
    // Lambdas without captures convert to the plain function pointers of Command, so the table can
    // be constexpr, and being written inside a member they may call the private handlers. set and
    // call go through changing() so that their line is reported; a new command that alters the
    // game by paths needs the same.
    static constexpr Command kCommands[] = {
        {"boot", [](C& c, const Call& k) { return c.boot(k.args); }},
        {"load", [](C& c, const Call& k) { return c.load(k.args); }},
        {"frames", [](C& c, const Call& k) { return c.frames(k.args); }},
        {"run", [](C& c, const Call& k) { return c.run(k.args); }},
        {"until", [](C& c, const Call& k) { return c.until(k.args, k.lineNo); }},
        {"dt", [](C& c, const Call& k) { return c.dt(k.args); }},
        {"seed", [](C& c, const Call& k) { return c.seed(k.args); }},
        {"get", [](C& c, const Call& k) { return c.get(k.args); }},
        {"set", [](C& c, const Call& k) { return c.changing(&Console::set, k.args, k.line); }},
        {"call", [](C& c, const Call& k) { return c.changing(&Console::call, k.args, k.line); }},
        {"press", [](C& c, const Call& k) { return c.press(k.args); }},
        {"expect", [](C& c, const Call& k) { return c.expect(k.args, k.lineNo); }},
        {"input", [](C& c, const Call& k) { return c.playerCommand(k.name, k.args); }},
        {"look", [](C& c, const Call& k) { return c.playerCommand(k.name, k.args); }},
        {"aim", [](C& c, const Call& k) { return c.playerCommand(k.name, k.args); }},
        {"find", [](C& c, const Call& k) { return c.find(k.args); }},
        {"ray", [](C& c, const Call& k) { return c.ray(k.args); }},
        {"touch", [](C& c, const Call& k) { return c.touch(k.args); }},
        {"screenshot", [](C& c, const Call& k) { return c.screenshot(k.args); }},
        {"quit", [](C& c, const Call& k) { return c.quit(k.args); }},
    };
    return kCommands;
}

const std::string& Console::commandNames() {
    static const std::string names = [] {
        std::string out;
        for (const Command& c : commands()) out.append(out.empty() ? "" : ", ").append(c.name);
        return out;
    }();
    return names;
}

Reply Console::quit(Args a) {
    std::string err;
    return checkArgs(a, 0, 0, "quit", err) ? Reply{Reply::Kind::Quit, {}} : errorReply(err);
}

std::string Console::summary() const {
    return std::to_string(passed_) + " passed, " + std::to_string(failed_) + " failed";
}

Reply Console::execute(std::string_view line, int lineNo) {
    const std::string where = "line " + std::to_string(lineNo) + ": ";
    std::vector<Token> tokens;
    std::string lexError;
    Reply r;
    if (!tokenize(line, tokens, lexError)) {
        r = errorReply(lexError);
    } else if (tokens.empty()) {
        return {};
    } else {
        const std::string& cmd = tokens[0].text;
        // The name and arguments point into tokens, which therefore must stay unchanged until the
        // handler returns. tokens[0] exists, because the empty case has already returned.
        const Call invocation{cmd, Args(tokens.data() + 1, tokens.size() - 1), lineNo, line};
        const Command* command = nullptr;
        for (const Command& c : commands())
            if (c.name == cmd) command = &c;
        if (command) {
            r = command->run(*this, invocation);
            if (r.kind == Reply::Kind::Error) r.line = cmd + ": " + r.line;
        } else {
            r = errorReply("unknown command '" + cmd + "' (commands: " + commandNames() + ")");
        }
    }
    switch (r.kind) {
        case Reply::Kind::Pass:
            ++passed_;
            break;
        case Reply::Kind::Fail:
            ++failed_;
            r.line = "FAIL " + where + r.line;
            break;
        case Reply::Kind::Error:
            ++failed_;
            r.line = "ERROR " + where + r.line;
            break;
        default:
            break;
    }
    return r;
}

namespace {

// Editors on some desktops save scripts with a UTF-8 byte order mark, and a
// pipe may pass one on; it is not part of the first command.
void dropByteOrderMark(std::string& line, int lineNo) {
    // rfind with position 0 tests only the start of the line, where the three bytes of the mark
    // would sit.
    if (lineNo == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
}

}  // namespace

int Console::runScript(std::istream& in, std::ostream& out) {
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        dropByteOrderMark(line, lineNo);
        Reply r = execute(line, lineNo);
        if (r.kind == Reply::Kind::Value || r.kind == Reply::Kind::Fail || r.kind == Reply::Kind::Error)
            out << r.line << '\n';
        // A FAIL is printed but does not stop the script. The summary follows whichever way the
        // loop ends.
        if (r.kind == Reply::Kind::Error || r.kind == Reply::Kind::Quit) break;
    }
    out << summary() << '\n' << std::flush;
    return exitCode();
}

int Console::runScriptFile(const std::string& path, std::ostream& out) {
    std::error_code ec;
    // Some systems open a folder as a stream that then yields no lines; without this test such a
    // run would end as 0 passed, 0 failed with exit code 0. A missing path is not a folder and
    // goes on to the open below.
    if (std::filesystem::is_directory(path, ec)) {
        ++failed_;
        out << "ERROR line 0: cannot run script '" << path << "': it is a folder\n"
            << summary() << '\n'
            << std::flush;
        return exitCode();
    }
    std::ifstream in(path);
    if (!in) {
        // Saved before the output calls, which may change errno. When it is 0 the message ends
        // after the path.
        const int err = errno;
        ++failed_;
        out << "ERROR line 0: cannot open script '" << path << "'" << (err ? ": " : "")
            << (err ? std::strerror(err) : "") << '\n'
            << summary() << '\n'
            << std::flush;
        return exitCode();
    }
    return runScript(in, out);
}

int Console::runInteractive(std::istream& in, std::ostream& out) {
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        dropByteOrderMark(line, lineNo);
        Reply r = execute(line, lineNo);
        switch (r.kind) {
            case Reply::Kind::None:
                continue;
            case Reply::Kind::Ok:
            case Reply::Kind::Pass:
                // Flushed with each reply, since a program driving the console through a pipe may
                // wait for the answer before it sends the next line.
                out << "ok\n" << std::flush;
                break;
            case Reply::Kind::Quit:
                out << summary() << '\n' << std::flush;
                return exitCode();
            default:
                out << r.line << '\n' << std::flush;
                break;
        }
    }
    out << summary() << '\n' << std::flush;
    return exitCode();
}

Reply Console::changing(Reply (Console::*command)(Args), Args a, std::string_view line) {
    Reply r;
    {
        // What the command does in the game follows from the line: only the line is an input.
        const InputSilence consequences;
        r = (this->*command)(a);
    }
    // The inner block has ended the InputSilence by now; inside it the report itself would fall
    // under the silence. A command that ends in Error is not reported, so its line does not reach
    // a recording.
    if (r.kind != Reply::Kind::Error) reportInput(InputEvent::named(InputKind::ConsoleLine, line));
    return r;
}

// ---- flow ---------------------------------------------------------------------------

bool Console::framesFor(double seconds, long long& n, std::string& error) const {
    // NaN is false in both < and > comparisons, so without isfinite it would slip past the limits
    // to the cast.
    if (!std::isfinite(seconds) || seconds < 0) {
        error = "seconds must be a number >= 0";
        return false;
    }
    if (seconds > kMaxSeconds) {
        error = formatFloat(seconds) + " s is more than the limit of " + formatFloat(kMaxSeconds) +
                " s of simulated time for one command";
        return false;
    }
    // Whole frames, rounded up; the slack keeps 9.1 s at 1/60 s from reading as 546.0000001 frames.
    const double frames = std::ceil(seconds / runtime_.frameTime() - 1e-6);
    // At 1/60 s a frame, 0.01 s is 0.6 frames and becomes 1. The limit on seconds is not enough by
    // itself: at 1/120 s a frame, 10000 s would be 1,200,000 frames.
    if (frames > static_cast<double>(kMaxFrames)) {
        error = std::to_string(static_cast<long long>(frames)) + " frames is more than the limit of " +
                std::to_string(kMaxFrames) + " for one command";
        return false;
    }
    n = frames < 0 ? 0 : static_cast<long long>(frames);
    return true;
}

Reply Console::runFrames(long long n) {
    for (long long i = 0; i < n; ++i) runtime_.frame();
    return okReply();
}

Reply Console::boot(Args a) {
    std::string err;
    // The || stops at a wrong argument count, so the runtime is not touched then, and err holds
    // the reason of whichever step failed.
    if (!checkArgs(a, 0, 0, "boot", err) || !runtime_.boot(err)) return errorReply(err);
    return okReply();
}

Reply Console::load(Args a) {
    std::string err;
    if (!checkArgs(a, 1, 1, "load SCENE", err) || !runtime_.loadScene(a[0].text, err)) return errorReply(err);
    return okReply();
}

Reply Console::frames(Args a) {
    std::string err;
    if (!checkArgs(a, 1, 1, "frames N", err)) return errorReply(err);
    long long n = 0;
    if (!parseInt(a[0].text, n) || n < 0) return errorReply("'" + a[0].text + "' is not a whole number >= 0");
    if (n > kMaxFrames)
        return errorReply(a[0].text + " frames is more than the limit of " + std::to_string(kMaxFrames) +
                          " for one command");
    // Long frames meet this limit first: at 10 s each, 1666 frames make 16660 s and pass, while
    // 1667 make 16670 s and exceed 16666.67. The 1e-9 absorbs rounding, so 1,000,000 frames at
    // 1/60 s stay allowed.
    if (static_cast<double>(n) * runtime_.frameTime() > kMaxSeconds + 1e-9)
        return errorReply(a[0].text + " frames of " + formatFloat(runtime_.frameTime()) +
                          " s is more than the " + "limit of " + formatFloat(kMaxSeconds) +
                          " s of simulated time for one command");
    return runFrames(n);
}

Reply Console::run(Args a) {
    std::string err;
    if (!checkArgs(a, 1, 1, "run SECONDS", err)) return errorReply(err);
    double s = 0;
    if (!parseNumber(a[0].text, s)) return errorReply("'" + a[0].text + "' is not a number of seconds");
    long long n = 0;
    if (!framesFor(s, n, err)) return errorReply(err);
    return runFrames(n);
}

Reply Console::dt(Args a) {
    std::string err;
    if (!checkArgs(a, 1, 1, "dt SECONDS", err)) return errorReply(err);
    double s = 0;
    if (!parseNumber(a[0].text, s)) return errorReply("'" + a[0].text + "' is not a number of seconds");
    // Written as a negated range so that NaN fails too. Zero has to be kept out because
    // framesFor() divides by the frame time.
    if (!(s > 0 && s <= 10)) return errorReply("the frame time must be above 0 and at most 10 seconds");
    runtime_.setFrameTime(s);
    return okReply();
}

Reply Console::seed(Args a) {
    std::string err;
    if (!checkArgs(a, 1, 1, "seed N", err)) return errorReply(err);
    long long n = 0;
    if (!parseInt(a[0].text, n) || n < 0 || n > 0xFFFFFFFFLL)
        return errorReply("'" + a[0].text + "' is not a seed (a whole number 0 to 4294967295)");
    runtime_.seed(static_cast<std::uint32_t>(n));
    return okReply();
}

Reply Console::screenshot(Args a) {
    std::string err;
    if (!checkArgs(a, 1, 1, "screenshot FILE", err)) return errorReply(err);
    // The hook does the capture, and its err becomes the reply when it fails. With no hook set the
    // command is an error, which ends a script.
    if (const auto& capture = runtime_.screenshotHook()) {
        if (!capture(a[0].text, err)) return errorReply(err);
        return okReply();
    }
    return errorReply("no renderer in a headless run, so there is nothing to capture");
}

}  // namespace vx::console
