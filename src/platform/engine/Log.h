#pragma once
// Engine log: information and error lines, written to standard error as they
// come and kept in memory for inspection (the console's log.* paths, tests).
// Main thread only.

#include <string>
#include <string_view>
#include <vector>

namespace vx::log {

void info(std::string_view line);
void error(std::string_view line);

// Lines kept so far, oldest first. The buffers are capped; the oldest lines go first.
const std::vector<std::string>& infoLines();
const std::vector<std::string>& errorLines();
void clear();

// Mirror to standard error (on by default; tests and benchmarks turn it off).
void setEcho(bool on);
// Whether information lines are mirrored too (on by default; the desktop
// shell keeps them to the log unless asked for). Errors always are.
void setEchoInfo(bool on);

}  // namespace vx::log
