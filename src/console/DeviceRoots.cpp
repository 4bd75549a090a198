// The device roots: preference store, engine time, scenes, the engine log,
// the phone's OS services, quality settings and the screen.
#include <cmath>

#include "console/Roots.h"
#include "platform/engine/App.h"
#include "platform/engine/Log.h"
#include "platform/engine/PrefStore.h"
#include "platform/engine/Reflection.h"
#include "scenes/GameRuntime.h"

namespace vx::console {

namespace {

std::string boolText(bool b) {
    return b ? "true" : "false";
}

bool parseInt32(std::string_view v, int& out, std::string& error) {
    long long n = 0;
    if (!parseInt(v, n) || n < INT32_MIN || n > INT32_MAX) {
        error = std::string("'").append(v).append("' is not a 32-bit whole number");
        return false;
    }
    out = static_cast<int>(n);
    return true;
}

bool parseFinite(std::string_view v, double& out, std::string& error) {
    if (!parseNumber(v, out) || !std::isfinite(out)) {
        error = std::string("'").append(v).append("' is not a number");
        return false;
    }
    return true;
}

RootResult unknown(std::string_view root, std::string_view name, const char* known, PathError& error) {
    error = {"unknown " + std::string(root) + " value '" + std::string(name) + "' (" + known + ")", false};
    return RootResult::Failed;
}

RootResult prefRoot(GameRuntime& rt, std::string_view rest, Node& out, PathError& error) {
    const std::size_t dot = rest.find('.');
    const std::string_view kind = rest.substr(0, dot);
    const std::string key(dot == std::string_view::npos ? std::string_view{} : rest.substr(dot + 1));
    const bool known = kind == "int" || kind == "float" || kind == "string" || kind == "has";
    if (!known) return unknown("pref", kind, "int, float, string, has", error);
    if (key.empty()) {
        error = {"pref." + std::string(kind) + " needs a key: pref." + std::string(kind) + ".KEY", false};
        return RootResult::Failed;
    }
    PrefStore* p = &rt.prefs();
    if (kind == "int") {
        out = leafNode([p, key](Reading& r) { r = textReading(std::to_string(p->getInt(key))); },
                       [p, key](std::string_view v, std::string& err) {
                           int n = 0;
                           if (!parseInt32(v, n, err)) return false;
                           p->setInt(key, n);
                           return true;
                       });
    } else if (kind == "float") {
        out = leafNode([p, key](Reading& r) { r = textReading(formatFloat(p->getFloat(key))); },
                       [p, key](std::string_view v, std::string& err) {
                           double d = 0;
                           if (!parseFinite(v, d, err)) return false;
                           p->setFloat(key, static_cast<float>(d));
                           return true;
                       });
    } else if (kind == "string") {
        out = leafNode([p, key](Reading& r) { r = textReading(p->getString(key)); },
                       [p, key](std::string_view v, std::string&) {
                           p->setString(key, v);
                           return true;
                       });
    } else {
        // Setting it false deletes the key: the way a script puts a key back to "never saved".
        out = leafNode([p, key](Reading& r) { r = textReading(boolText(p->hasKey(key))); },
                       [p, key](std::string_view v, std::string& err) {
                           if (v != "false") {
                               err = "pref.has can only be set to false (which deletes the key)";
                               return false;
                           }
                           p->deleteKey(key);
                           return true;
                       });
    }
    return RootResult::Resolved;
}

RootResult timeRoot(GameRuntime& rt, std::string_view name, Node& out, PathError& error) {
    Engine::Clock* c = &rt.engine().clock();
    auto number = [](double v, bool isDouble) { return textReading(formatFloat(v, isDouble)); };
    if (name == "scale") {
        out = leafNode([c, number](Reading& r) { r = number(c->timeScale, false); },
                       [c](std::string_view v, std::string& err) {
                           double d = 0;
                           if (!parseFinite(v, d, err)) return false;
                           if (d < 0) {
                               err = "the time scale cannot be negative";
                               return false;
                           }
                           c->timeScale = static_cast<float>(d);
                           return true;
                       });
    } else if (name == "fixed") {
        out = leafNode([c, number](Reading& r) { r = number(c->fixedDelta, false); },
                       [c](std::string_view v, std::string& err) {
                           double d = 0;
                           if (!parseFinite(v, d, err)) return false;
                           if (d < 0.0001 || d > 1) {
                               err = "the fixed step must be between 0.0001 and 1 seconds";
                               return false;
                           }
                           c->fixedDelta = static_cast<float>(d);
                           return true;
                       });
    } else if (name == "now") {
        out = leafNode([c, number](Reading& r) { r = number(c->time, true); });
    } else if (name == "delta") {
        out = leafNode([c, number](Reading& r) { r = number(c->delta, false); });
    } else if (name == "unscaledDelta") {
        out = leafNode([c, number](Reading& r) { r = number(c->unscaledDelta, false); });
    } else if (name == "sinceLevelLoad") {
        out = leafNode([c, number](Reading& r) { r = number(c->sinceLevelLoad, true); });
    } else if (name == "unscaledNow") {
        out = leafNode([c, number](Reading& r) { r = number(c->unscaledTime, true); });
    } else {
        return unknown("time", name, "scale, now, delta, unscaledDelta, unscaledNow, fixed, sinceLevelLoad",
                       error);
    }
    return RootResult::Resolved;
}

// Settings a launch reads once: refuse them once the game has started.
bool beforeBoot(GameRuntime* rt, const char* what, std::string& err) {
    if (!rt->started()) return true;
    err = std::string(what) + " can only be set before boot";
    return false;
}

}  // namespace

RootResult resolveDeviceRoot(GameRuntime& rt, std::string_view root, std::string_view rest, Node& out,
                             std::string_view& tail, PathError& error) {
    const bool mine = root == "pref" || root == "time" || root == "scene" || root == "log" || root == "os" ||
                      root == "quality" || root == "screen";
    if (!mine) return RootResult::NotMine;
    tail = {};
    if (rest.empty()) {
        error = {std::string("'").append(root).append("' needs a value name: ").append(root).append(".NAME"),
                 false};
        return RootResult::Failed;
    }
    if (root == "pref") return prefRoot(rt, rest, out, error);

    std::string_view name;
    splitFirst(rest, name, tail);
    App* a = &app();
    if (root == "time") return timeRoot(rt, name, out, error);
    if (root == "scene") {
        Engine* e = &rt.engine();
        if (name == "active")
            out = leafNode([e](Reading& r) { r = textReading(e->activeScene()); });
        else if (name == "loading")
            out = leafNode([e](Reading& r) { r = textReading(boolText(e->isLoading())); });
        else
            return unknown("scene", name, "active, loading", error);
    } else if (root == "log") {
        if (name == "info")
            out = leafNode([](Reading& r) { r = listReading(log::infoLines()); });
        else if (name == "error")
            out = leafNode([](Reading& r) { r = listReading(log::errorLines()); });
        else
            return unknown("log", name, "info, error", error);
    } else if (root == "os") {
        if (name == "urls") {
            out = leafNode([a](Reading& r) { r = listReading(a->openedUrls); });
        } else if (name == "shares") {
            out = leafNode([a](Reading& r) { r = listReading(a->sharedTexts); });
        } else if (name == "quit") {
            out = leafNode([a](Reading& r) { r = textReading(boolText(a->quitRequested)); });
        } else if (name == "platform") {
            GameRuntime* prt = &rt;
            out = leafNode([a](Reading& r) { r = textReading(a->platform); },
                           [a, prt](std::string_view v, std::string& err) {
                               if (!beforeBoot(prt, "os.platform", err)) return false;
                               if (v != "android" && v != "desktop") {
                                   err = std::string("'").append(v).append("' is not a platform (android or desktop)");
                                   return false;
                               }
                               a->platform = std::string(v);
                               return true;
                           });
        } else if (name == "background") {
            // The phone's application events: true sends the game to the background.
            Engine* e = &rt.engine();
            out = leafNode([e](Reading& r) { r = textReading(boolText(e->applicationPaused())); },
                           [e](std::string_view v, std::string& err) {
                               if (v != "true" && v != "false") {
                                   err = std::string("'").append(v).append("' is not true or false");
                                   return false;
                               }
                               e->applicationPause(v == "true");
                               return true;
                           });
        } else if (name == "lowMemory") {
            // Setting it (to anything) sends the system's low-memory signal; reads count them.
            Engine* e = &rt.engine();
            out = leafNode([e](Reading& r) { r = textReading(std::to_string(e->lowMemorySignals())); },
                           [e](std::string_view, std::string&) {
                               e->lowMemory();
                               return true;
                           });
        } else {
            return unknown("os", name, "urls, shares, quit, platform, background, lowMemory", error);
        }
    } else if (root == "quality") {
        if (name == "memoryMB") {
            GameRuntime* prt = &rt;
            out = leafNode([a](Reading& r) { r = textReading(std::to_string(a->deviceMemoryMB)); },
                           [a, prt](std::string_view v, std::string& err) {
                               if (!beforeBoot(prt, "quality.memoryMB", err)) return false;
                               int n = 0;
                               if (!parseInt32(v, n, err)) return false;
                               if (n <= 0) {
                                   err = "device memory must be a positive number of MB";
                                   return false;
                               }
                               a->deviceMemoryMB = n;
                               return true;
                           });
        } else if (name == "textureLimit") {
            out = leafNode([a](Reading& r) { r = textReading(std::to_string(a->quality.textureLimit)); });
        } else if (name == "shadows") {
            out = leafNode([a](Reading& r) { r = textReading(boolText(a->quality.shadows)); });
        } else {
            return unknown("quality", name, "memoryMB, textureLimit, shadows", error);
        }
    } else {
        if (name == "width")
            out = leafNode([a](Reading& r) { r = textReading(std::to_string(a->screenWidth)); });
        else if (name == "height")
            out = leafNode([a](Reading& r) { r = textReading(std::to_string(a->screenHeight)); });
        else if (name == "safeArea")
            out = leafNode([a](Reading& r) { r = textReading(std::to_string(a->safeAreaInset)); },
                           [a](std::string_view v, std::string& err) {
                               int n = 0;
                               if (!parseInt32(v, n, err)) return false;
                               if (n < 0 || n * 4 > a->screenWidth) {
                                   err = "the safe-area inset must be 0 to a quarter of the screen's width";
                                   return false;
                               }
                               a->safeAreaInset = n;
                               return true;
                           });
        else
            return unknown("screen", name, "width, height, safeArea", error);
    }
    return RootResult::Resolved;
}

RootResult resolveReportRoot(GameRuntime& rt, std::string_view root, std::string_view rest, Node& out,
                             std::string_view& tail, PathError& error) {
    const std::string known = rt.reportNames(root);
    if (known.empty()) return RootResult::NotMine;
    std::string_view name;
    splitFirst(rest, name, tail);
    std::string path(root);
    path.append(".").append(name);
    if (!rt.report(path)) return unknown(root, name, known.c_str(), error);
    GameRuntime* prt = &rt;
    out = leafNode([prt, path](Reading& r) {
        if (const GameRuntime::Report* read = prt->report(path)) r = textReading((*read)());
    });
    return RootResult::Resolved;
}

}  // namespace vx::console
