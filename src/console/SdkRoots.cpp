// The simulated SDKs' roots: analytics and toast records, and sdk.* settings
// and counters, read and written through the simulators' console accessors.
#include "console/Roots.h"
#include "platform/engine/App.h"
#include "platform/engine/Reflection.h"
#include "platform/sdk/Simulators.h"

namespace vx::console {

// Tries `count.EVENT` first, because the general split would stop at the first dot of an event
// name. The nodes hold lambdas that ask the simulator when read, so a reading shows the value of
// that moment.
RootResult resolveAnalytics(GameRuntime&, std::string_view rest, Node& out, std::string_view& tail,
                            PathError& error) {
    constexpr std::string_view kCount = "count.";
    // The second test needs at least one character after the dot; a bare `count.` falls through to
    // the error below.
    if (rest.substr(0, kCount.size()) == kCount && rest.size() > kCount.size()) {
        // An owned string, since the lambda outlives this call and `rest` is only a view.
        // `count.level.start` counts the event `level.start`.
        std::string event(rest.substr(kCount.size()));  // event names are taken whole, dots and all
        out = leafNode([event](Reading& r) { r = textReading(std::to_string(sdk::analyticsCount(event))); });
        return RootResult::Resolved;
    }
    std::string_view name;
    // For `log[0]`, `name` becomes `log` and `tail` becomes `[0]`, which the caller applies to the
    // list.
    splitFirst(rest, name, tail);
    if (name == "log") {
        out = leafNode([](Reading& r) { r = listReading(sdk::analyticsLog()); });
        return RootResult::Resolved;
    }
    error = {"unknown analytics value '" + std::string(rest) + "' (log, count.EVENT)", false};
    return RootResult::Failed;
}

// Both values are read-only leaves: no setter is passed to leafNode, unlike the settings in
// resolveSdk.
RootResult resolveToasts(GameRuntime&, std::string_view rest, Node& out, std::string_view& tail,
                         PathError& error) {
    std::string_view name;
    splitFirst(rest, name, tail);
    if (name == "log") {
        out = leafNode([](Reading& r) { r = listReading(sdk::toastLog()); });
        return RootResult::Resolved;
    }
    if (name == "count") {
        out = leafNode([](Reading& r) { r = textReading(std::to_string(sdk::toastCount())); });
        return RootResult::Resolved;
    }
    error = {"unknown toasts value '" + std::string(rest) + "' (log, count)", false};
    return RootResult::Failed;
}

// Handles the computed banner rectangles first, then treats the whole path as the name of a
// simulator setting.
RootResult resolveSdk(GameRuntime&, std::string_view rest, Node& out, std::string_view& tail,
                      PathError& error) {
    // Banner rectangles on the current screen, in the order of primary.banners.
    constexpr std::string_view kRects = "primary.bannerRects";
    // The character after the name must end it or begin an index or member, so a longer name that
    // merely starts the same way goes on to the settings lookup.
    if (rest.substr(0, kRects.size()) == kRects &&
        (rest.size() == kRects.size() || rest[kRects.size()] == '[' || rest[kRects.size()] == '.')) {
        tail = rest.substr(kRects.size());
        out = leafNode([](Reading& r) {
            std::vector<std::string> rects;
            for (const sdk::BannerInfo& b : sdk::liveBanners()) {
                const sdk::BannerRect at = sdk::bannerRect(b, app().screenWidth, app().screenHeight);
                // Starts as one `(`, so a size above 1 means a number has already been added and a
                // separator is due.
                std::string text(1, '(');
                for (const float v : {at.x, at.y, at.w, at.h}) {
                    if (text.size() > 1) text.append(", ");
                    text.append(formatFloat(v));
                }
                rects.push_back(text.append(")"));
            }
            r = listReading(rects);
        });
        return RootResult::Resolved;
    }
    std::string path(rest);
    std::string probe;
    // Only the success of this read matters: it rejects unknown names now, before a node exists.
    // The value in `probe` is dropped, and the node reads again each time.
    if (path.empty() || !sdk::getSetting(path, probe)) {
        error = {"unknown simulator setting 'sdk." + path + "'", false};
        return RootResult::Failed;
    }
    out = leafNode(
        [path](Reading& r) {
            std::string v;
            sdk::getSetting(path, v);
            r = textReading(v);
            // Banner lists compare by element, so "rect" does not match "rect-top".
            if (path.ends_with("banners")) {
                r.isList = true;
                // `rect|rect-top` gives the items `rect` and `rect-top`. An empty value skips the
                // loop, so it is a list of no items rather than one empty item. With no bar left,
                // the oversized length makes substr take the rest of the text.
                for (std::size_t start = 0; !v.empty();) {
                    std::size_t bar = v.find('|', start);
                    r.items.push_back(v.substr(start, bar - start));
                    if (bar == std::string::npos) break;
                    start = bar + 1;
                }
            }
        },
        [path](std::string_view v, std::string& err) { return sdk::setSetting(path, v, err); });
    return RootResult::Resolved;
}

}  // namespace vx::console
