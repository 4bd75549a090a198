#pragma once
// The automation console: runs script lines against a GameRuntime (see
// docs/automation.md for the language). A script stops at its first ERROR; the
// interactive console answers every command with exactly one line and goes on
// after errors. Main thread.

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

#include "console/Paths.h"
#include "console/ScriptLexer.h"

namespace vx {
class GameRuntime;
}

namespace vx::console {

struct Reply {
    enum class Kind {
        None,   // blank or comment line: nothing to answer
        Ok,     // done, nothing to print in a script ("ok" in the interactive console)
        Value,  // a line to print (get, a call that returned a value)
        Pass,   // an expect / until that held
        Fail,   // FAIL line
        Error,  // ERROR line
        Quit,   // quit: the run ends
    };
    Kind kind = Kind::None;
    std::string line;
};

class Console {
public:
    // Frames one command may run at most (run, frames, until): 1,000,000, over
    // four and a half hours at 60 frames a second.
    static constexpr long long kMaxFrames = 1'000'000;
    // Simulated (unscaled) seconds one command may run at most, whatever the
    // frame time: the work of a frame grows with its length (physics steps,
    // timers), so long frames must not multiply the frame limit.
    static constexpr double kMaxSeconds = kMaxFrames / 60.0;

    explicit Console(GameRuntime& runtime);

    // Runs one line; `lineNo` (1-based) goes into FAIL / ERROR lines. Counts
    // passes and failures (an ERROR is one failure).
    Reply execute(std::string_view line, int lineNo);

    // Script mode: runs lines until the end, `quit` or the first ERROR, printing
    // get / call values, FAIL and ERROR lines, then "N passed, M failed".
    // Returns the exit code: 0 when nothing failed, else 1.
    int runScript(std::istream& in, std::ostream& out);
    // A missing or unreadable file is "ERROR line 0: ..." and exit code 1.
    int runScriptFile(const std::string& path, std::ostream& out);
    // Interactive: one reply line per command, flushed at once ("ok", the value,
    // or the FAIL / ERROR line); blank and comment lines get none. Ends at `quit`
    // (answered with the closing line) or end of input (closing line printed too).
    int runInteractive(std::istream& in, std::ostream& out);

    int passed() const { return passed_; }
    int failed() const { return failed_; }
    std::string summary() const;  // "N passed, M failed"
    int exitCode() const { return failed_ == 0 ? 0 : 1; }

private:
    using Args = std::span<const Token>;
    // One command of the language: dispatch and the list of commands in the
    // unknown-command error both come from the table (Console.cpp).
    struct Call {
        std::string_view name;  // as typed (input, look and aim share a handler)
        Args args;
        int lineNo;
        std::string_view line;  // the whole line, for the commands a recording keeps
    };
    struct Command {
        std::string_view name;
        Reply (*run)(Console&, const Call&);
    };
    static std::span<const Command> commands();
    static const std::string& commandNames();  // "boot, load, ..., quit"

    // Each returns Ok / Value / Pass / Fail / Quit, or Error with the reason only.
    Reply boot(Args a);
    Reply load(Args a);
    Reply frames(Args a);
    Reply run(Args a);
    Reply until(Args a, int lineNo);
    Reply dt(Args a);
    Reply seed(Args a);
    Reply get(Args a);
    Reply set(Args a);
    Reply call(Args a);
    Reply press(Args a);
    Reply expect(Args a, int lineNo);
    Reply touch(Args a);
    Reply screenshot(Args a);
    Reply quit(Args a);
    // input, look, aim: the player's controls (PlayerCommands.cpp).
    Reply playerCommand(std::string_view name, Args a);
    // find tag|layer|type VALUE, ray view|X Y Z DX DY DZ [MAX]: scene queries (PlayerCommands.cpp).
    Reply find(Args a);
    Reply ray(Args a);

    // Runs a command that changes the game by paths (set, call) and reports the
    // line to the input tap when it ran (a recording replays the line).
    Reply changing(Reply (Console::*command)(Args), Args a, std::string_view line);
    // A VALUE token: `{PATH}` reads that path, anything else is itself.
    bool valueOf(const Token& t, std::string& out, PathError& error);
    Reply runFrames(long long n);
    bool framesFor(double seconds, long long& n, std::string& error) const;

    GameRuntime& runtime_;
    Paths paths_;
    int passed_ = 0;
    int failed_ = 0;
    bool touchDown_ = false;
};

// Helpers shared by the command files.
Reply okReply();
Reply errorReply(std::string reason);
Reply valueReply(std::string line);
// "expects N argument(s) (USAGE), got M" when the count is outside [min, max].
bool checkArgs(std::span<const Token> a, std::size_t min, std::size_t max, const char* usage,
               std::string& error);

}  // namespace vx::console
