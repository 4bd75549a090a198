/*
 * Guards the menus against bad numbers: saved integers are clamped to a range, sums stop at the
 * int limits, and floats become short text.
 */
#include "menus/MenuUtil.h"

#include <climits>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/App.h"
#include "platform/engine/Log.h"
#include "platform/engine/PrefStore.h"

namespace menus {

namespace {
// Each bad value is reported once a run, not at every read of it.
bool firstReport(std::string_view key, int value) {
    static std::vector<std::pair<std::string, int>> reported;
    for (const auto& [k, v] : reported)
        if (k == key && v == value) return false;
    // The key and value are remembered as a pair, so a second bad value under the same key is
    // still reported.
    reported.emplace_back(std::string(key), value);
    return true;
}
}  // namespace

int savedIntInRange(std::string_view key, int lo, int hi) {
    const int v = vx::prefs().getInt(key);
    if (v >= lo && v <= hi) return v;
    // The store keeps the bad value, so the clamp repeats at each read: 9 in 0..5 gives 5, -2
    // gives 0.
    const int fixed = v < lo ? lo : hi;
    if (!firstReport(key, v)) return fixed;
    vx::log::error("Saved \"" + std::string(key) + "\" is " + std::to_string(v) + ", outside " +
                   std::to_string(lo) + ".." + std::to_string(hi) + "; using " + std::to_string(fixed));
    return fixed;
}

int addSaturated(int a, int b) {
    // One operand is widened before adding, otherwise the sum would overflow as int before the
    // checks.
    const long long sum = static_cast<long long>(a) + b;
    if (sum > INT_MAX) return INT_MAX;
    if (sum < INT_MIN) return INT_MIN;
    return static_cast<int>(sum);
}

std::string floatText(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(v));
    return buf;
}

}  // namespace menus
