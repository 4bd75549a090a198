// The player's controls: input NAME down|up|tap, look YAW PITCH, aim PATH.
// They need the shooter framework's input bindings and the player's look,
// which this build does not have yet; the commands still check their
// arguments and answer with an ERROR that says so.
#include "console/Console.h"

namespace vx::console {

Reply Console::playerCommand(std::string_view name, Args a) {
    std::string err;
    if (name == "input") {
        if (!checkArgs(a, 2, 2, "input NAME down|up|tap", err)) return errorReply(err);
        return errorReply("the player's input bindings are not available in this build");
    }
    if (name == "look") {
        if (!checkArgs(a, 2, 2, "look YAW PITCH", err)) return errorReply(err);
        return errorReply("the player's view is not available in this build");
    }
    if (!checkArgs(a, 1, 1, "aim PATH", err)) return errorReply(err);
    return errorReply("the player's view is not available in this build");
}

}  // namespace vx::console
