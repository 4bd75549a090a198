#pragma once
// The autoplay bot: plays levels as a player does, through the console's
// player commands (look and aim, zoom, fire, reload) and the panels' buttons
// only, reading what a player sees (who is where, what the scope's line
// meets, the HUD). It starts from boot on the store it is given: accepts the
// privacy notice, picks the starting rifle in the store, chooses the mode and
// starts its first level from the level list, then goes on with NEXT after a
// win and with the failed panel's skip after a loss.
//
// A careful bot picks a target it has a clear line to (head, else chest),
// keeps its line off civilians, shoots runners first and takes the time a
// decent player takes to settle on a target; a naive bot fires at the
// nearest hostile at once. Per level it reports won or lost, why, the game
// time, the shots and their distances. Main thread.

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace vx::console {

class Console;

struct BotLevel {
    int mode = 1, level = 1;
};

struct BotOptions {
    bool naive = false;
    std::vector<BotLevel> levels;  // in playing order; each mode's levels ascending
};

struct BotReport {
    int mode = 0, level = 0;
    std::string place;
    bool won = false;
    std::string cause;             // why it was lost ("" when won)
    double gameTime = 0;           // seconds of game time from START to the end panel
    int shots = 0;                 // rounds fired
    std::vector<float> distances;  // metres of each shot to what it met
};

// Parses "1:1-30,2:1-30" (mode:first-last or mode:level, comma separated).
bool parseBotLevels(const std::string& text, std::vector<BotLevel>& out, std::string& error);

// How the bot launches the game: `start` makes a fresh run of the app (on the
// same saved progress) and returns its console; the previous run ends. The bot
// launches once, and again when a level leaves it no panel to go on from.
struct BotSession {
    std::function<Console*()> start;
};

// Plays the levels; writes one line per level and a summary to `out` and
// returns the reports (a level it could not reach is reported lost, with why).
std::vector<BotReport> runBot(const BotSession& session, const BotOptions& options, std::ostream& out);

struct LaunchOptions;
// `vantorax --headless --bot careful|naive [--levels ...]`: runs the game
// headless for the bot, on `--store` or on a scratch store it deletes
// afterwards. A list that starts a mode past its level 1 plays as a returning
// player whose saved progress opens those levels. Exit code: 2 for a bad
// level list; careful: 0 when every level was won; naive: 0 when at least one
// was lost (careless play loses).
int runBotFromCommandLine(const LaunchOptions& options, std::ostream& out);

}  // namespace vx::console
