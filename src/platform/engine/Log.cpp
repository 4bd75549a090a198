/*
 * Keeps information and error lines in two separate capped buffers and mirrors them to standard
 * error, with information lines needing both echo flags on.
 */
#include "platform/engine/Log.h"

#include <cstdio>

namespace vx::log {
namespace {
constexpr std::size_t kMaxLines = 20000;
std::vector<std::string> g_info;
std::vector<std::string> g_error;
bool g_echo = true;
bool g_echoInfo = true;

void keep(std::vector<std::string>& lines, std::string_view line) {
    // A full buffer drops its oldest 5000 lines at once, so the costly shift to the front comes
    // once per 5000 lines and not on every line.
    if (lines.size() >= kMaxLines) lines.erase(lines.begin(), lines.begin() + kMaxLines / 4);
    lines.emplace_back(line);
}
}  // namespace

void info(std::string_view line) {
    keep(g_info, line);
    // The explicit length is needed because a string_view need not end in a zero byte.
    if (g_echo && g_echoInfo) std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

void error(std::string_view line) {
    keep(g_error, line);
    if (g_echo) std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

const std::vector<std::string>& infoLines() {
    return g_info;
}
const std::vector<std::string>& errorLines() {
    return g_error;
}
void clear() {
    g_info.clear();
    g_error.clear();
}
void setEcho(bool on) {
    g_echo = on;
}
void setEchoInfo(bool on) {
    g_echoInfo = on;
}

}  // namespace vx::log
