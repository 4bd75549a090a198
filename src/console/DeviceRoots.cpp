// The device roots: preference store, engine time, scenes, the engine log,
// the phone's OS services, quality settings, the screen and the state hash.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "console/Roots.h"
#include "console/StateHash.h"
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

// On failure out is left untouched and error holds the message, which the setters below pass
// straight back to the command.
bool parseInt32(std::string_view v, int& out, std::string& error) {
    long long n = 0;
    // The text is parsed as a wider integer and then checked against the range, so 3000000000 is
    // refused where a plain cast to int would have changed its value.
    if (!parseInt(v, n) || n < INT32_MIN || n > INT32_MAX) {
        error = std::string("'").append(v).append("' is not a 32-bit whole number");
        return false;
    }
    out = static_cast<int>(n);
    return true;
}

// Unlike parseInt32 this parses straight into out, so out may have changed when it returns false;
// the callers use it after success alone.
bool parseFinite(std::string_view v, double& out, std::string& error) {
    if (!parseNumber(v, out) || !std::isfinite(out)) {
        error = std::string("'").append(v).append("' is not a number");
        return false;
    }
    return true;
}

// Returns Failed rather than NotMine, which ends the search for a root: the root was right and the
// name under it wrong. The false flag marks the error as lasting, so until does not wait for the
// name to appear.
RootResult unknown(std::string_view root, std::string_view name, const char* known, PathError& error) {
    error = {"unknown " + std::string(root) + " value '" + std::string(name) + "' (" + known + ")", false};
    return RootResult::Failed;
}

// One value of a root: its name and the node it reads (and writes).
struct Value {
    // Compared with the first name after the root, without the indexes or further segments that
    // may follow it.
    std::string_view name;
    // A plain function pointer, which lets the tables be constexpr. A maker therefore captures
    // nothing itself; it takes what it needs from the runtime and puts pointers into the getters
    // and setters of the node.
    Node (*make)(GameRuntime&);
};

// The value of `values` named by the front of `rest`; the unknown-value error
// lists the table's names.
template <std::size_t N>
RootResult pickValue(GameRuntime& rt, std::string_view root, const Value (&values)[N], std::string_view rest,
                     Node& out, std::string_view& tail, PathError& error) {
    // For os.urls[0] the rest is urls[0], which splits into the name urls and the tail [0]. The
    // tail goes back to the caller, which applies indexes and later segments to the node made
    // here.
    std::string_view name;
    splitFirst(rest, name, tail);
    for (const Value& v : values)
        if (v.name == name) {
            out = v.make(rt);
            return RootResult::Resolved;
        }
    // Built from the same table that was searched, so a new row shows up in the error text by
    // itself. For the scene table it reads "active, loading".
    std::string known;
    for (const Value& v : values) known.append(known.empty() ? "" : ", ").append(v.name);
    return unknown(root, name, known.c_str(), error);
}

// Settings a launch reads once: refuse them once the game has started.
bool beforeBoot(GameRuntime* rt, const char* what, std::string& err) {
    // Setters call this before they look at the value, so after the start the reply is about
    // timing even when the value is bad as well.
    if (!rt->started()) return true;
    err = std::string(what) + " can only be set before boot";
    return false;
}

// The callers pass false for the time scale and the step lengths and true for the running times.
Reading number(double v, bool isDouble) {
    return textReading(formatFloat(v, isDouble));
}

}  // namespace

// Does not use pickValue, because a preference key is free text. Everything after the kind belongs
// to the key, dots and brackets included: pref.int.level.1 reads the int stored under level.1. The
// tail is left alone, so nothing is applied to the node afterwards.
RootResult resolvePref(GameRuntime& rt, std::string_view rest, Node& out, std::string_view&,
                       PathError& error) {
    const std::size_t dot = rest.find('.');
    const std::string_view kind = rest.substr(0, dot);
    // Copied into a string because the getter and setter below keep the key, while rest is just a
    // view into the path being resolved.
    const std::string key(dot == std::string_view::npos ? std::string_view{} : rest.substr(dot + 1));
    static constexpr std::string_view kKinds[] = {"int", "float", "string", "has"};
    // The kind is checked before the key, so a misspelt kind is reported even when the key is
    // missing too.
    if (std::find(std::begin(kKinds), std::end(kKinds), kind) == std::end(kKinds)) {
        std::string known;
        for (std::string_view k : kKinds) known.append(known.empty() ? "" : ", ").append(k);
        return unknown("pref", kind, known.c_str(), error);
    }
    // Reached by pref.int as well as by pref.int. with nothing behind the dot.
    if (key.empty()) {
        error = {"pref." + std::string(kind) + " needs a key: pref." + std::string(kind) + ".KEY", false};
        return RootResult::Failed;
    }
    // The nodes capture this pointer and go to the store at the time of the read or write, so they
    // show its current content and must not outlive it.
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
                           // Parsed as a double and stored as a float, so digits beyond float
                           // precision are lost and a read can show a slightly different number.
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
                           // Compared as exact text. true is refused because there would be no
                           // value to save under the key; writing through int, float or string is
                           // the way to create one.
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

// The nodes hold the address of the engine's clock and read the field when asked, so a node
// resolved earlier still shows the present time. Values made without a setter are read-only:
// writing them gives the general read-only error.
RootResult resolveTime(GameRuntime& rt, std::string_view rest, Node& out, std::string_view& tail,
                       PathError& error) {
    static constexpr Value kValues[] = {
        {"scale",
         [](GameRuntime& g) {
             Engine::Clock* c = &g.engine().clock();
             return leafNode([c](Reading& r) { r = number(c->timeScale, false); },
                             [c](std::string_view v, std::string& err) {
                                 double d = 0;
                                 if (!parseFinite(v, d, err)) return false;
                                 // Zero is accepted; the test turns away negative scales and
                                 // leaves the clock as it was.
                                 if (d < 0) {
                                     err = "the time scale cannot be negative";
                                     return false;
                                 }
                                 c->timeScale = static_cast<float>(d);
                                 return true;
                             });
         }},
        {"now",
         [](GameRuntime& g) {
             Engine::Clock* c = &g.engine().clock();
             return leafNode([c](Reading& r) { r = number(c->time, true); });
         }},
        {"delta",
         [](GameRuntime& g) {
             Engine::Clock* c = &g.engine().clock();
             return leafNode([c](Reading& r) { r = number(c->delta, false); });
         }},
        {"unscaledDelta",
         [](GameRuntime& g) {
             Engine::Clock* c = &g.engine().clock();
             return leafNode([c](Reading& r) { r = number(c->unscaledDelta, false); });
         }},
        {"unscaledNow",
         [](GameRuntime& g) {
             Engine::Clock* c = &g.engine().clock();
             return leafNode([c](Reading& r) { r = number(c->unscaledTime, true); });
         }},
        {"fixed",
         [](GameRuntime& g) {
             Engine::Clock* c = &g.engine().clock();
             return leafNode([c](Reading& r) { r = number(c->fixedDelta, false); },
                             [c](std::string_view v, std::string& err) {
                                 double d = 0;
                                 if (!parseFinite(v, d, err)) return false;
                                 // Both ends are allowed: 0.0001 and 1 pass, while 0 and 1.5 are
                                 // refused. This keeps a zero step out of the clock.
                                 if (d < 0.0001 || d > 1) {
                                     err = "the fixed step must be between 0.0001 and 1 seconds";
                                     return false;
                                 }
                                 c->fixedDelta = static_cast<float>(d);
                                 return true;
                             });
         }},
        {"sinceLevelLoad",
         [](GameRuntime& g) {
             Engine::Clock* c = &g.engine().clock();
             return leafNode([c](Reading& r) { r = number(c->sinceLevelLoad, true); });
         }},
    };
    return pickValue(rt, "time", kValues, rest, out, tail, error);
}

// The second of two resolvers registered under the root scene. It sees a path after the first has
// passed on it, and since an unknown name fails here, it has to stay behind the other in the
// table.
RootResult resolveScene(GameRuntime& rt, std::string_view rest, Node& out, std::string_view& tail,
                        PathError& error) {
    static constexpr Value kValues[] = {
        {"active",
         [](GameRuntime& g) {
             Engine* e = &g.engine();
             return leafNode([e](Reading& r) { r = textReading(e->activeScene()); });
         }},
        {"loading",
         [](GameRuntime& g) {
             Engine* e = &g.engine();
             return leafNode([e](Reading& r) { r = textReading(boolText(e->isLoading())); });
         }},
    };
    return pickValue(rt, "scene", kValues, rest, out, tail, error);
}

// Both values are lists, so log.error reads as the joined lines, log.error.count as their number
// and log.error[0] as the first one.
RootResult resolveLog(GameRuntime& rt, std::string_view rest, Node& out, std::string_view& tail,
                      PathError& error) {
    static constexpr Value kValues[] = {
        {"info",
         [](GameRuntime&) { return leafNode([](Reading& r) { r = listReading(log::infoLines()); }); }},
        {"error",
         [](GameRuntime&) { return leafNode([](Reading& r) { r = listReading(log::errorLines()); }); }},
    };
    return pickValue(rt, "log", kValues, rest, out, tail, error);
}

// Mixes records of what the game asked of the system (urls, shares, quit), which have no setter
// here, with inputs a script can give it: platform, background and lowMemory.
RootResult resolveOs(GameRuntime& rt, std::string_view rest, Node& out, std::string_view& tail,
                     PathError& error) {
    static constexpr Value kValues[] = {
        {"urls",
         [](GameRuntime&) {
             App* a = &app();
             return leafNode([a](Reading& r) { r = listReading(a->openedUrls); });
         }},
        {"shares",
         [](GameRuntime&) {
             App* a = &app();
             return leafNode([a](Reading& r) { r = listReading(a->sharedTexts); });
         }},
        {"quit",
         [](GameRuntime&) {
             App* a = &app();
             return leafNode([a](Reading& r) { r = textReading(boolText(a->quitRequested)); });
         }},
        {"platform",
         [](GameRuntime& g) {
             App* a = &app();
             GameRuntime* prt = &g;
             return leafNode(
                 [a](Reading& r) { r = textReading(a->platform); },
                 [a, prt](std::string_view v, std::string& err) {
                     // Timing first, then the value; the platform is assigned after both tests
                     // pass, so a refused write changes nothing.
                     if (!beforeBoot(prt, "os.platform", err)) return false;
                     if (v != "android" && v != "desktop") {
                         err = std::string("'").append(v).append("' is not a platform (android or desktop)");
                         return false;
                     }
                     a->platform = std::string(v);
                     return true;
                 });
         }},
        {"background",
         [](GameRuntime& g) {
             // The phone's application events: true sends the game to the background.
             Engine* e = &g.engine();
             return leafNode([e](Reading& r) { r = textReading(boolText(e->applicationPaused())); },
                             [e](std::string_view v, std::string& err) {
                                 if (v != "true" && v != "false") {
                                     err = std::string("'").append(v).append("' is not true or false");
                                     return false;
                                 }
                                 // The text is known to be true or false by now, so a single
                                 // comparison decides: false brings the game back from the
                                 // background.
                                 e->applicationPause(v == "true");
                                 return true;
                             });
         }},
        {"lowMemory",
         [](GameRuntime& g) {
             // Setting it (to anything) sends the system's low-memory signal; reads count them.
             Engine* e = &g.engine();
             return leafNode([e](Reading& r) { r = textReading(std::to_string(e->lowMemorySignals())); },
                             [e](std::string_view, std::string&) {
                                 // The written text is ignored because the write itself is the
                                 // event. Writing twice sends two signals, and a read gives the
                                 // engine's count, not what was written.
                                 e->lowMemory();
                                 return true;
                             });
         }},
    };
    return pickValue(rt, "os", kValues, rest, out, tail, error);
}

// The memory size is an input, open to writes until the game starts. The texture limit and shadows
// can just be read, which lets a script check the settings in force.
RootResult resolveQuality(GameRuntime& rt, std::string_view rest, Node& out, std::string_view& tail,
                          PathError& error) {
    static constexpr Value kValues[] = {
        {"memoryMB",
         [](GameRuntime& g) {
             App* a = &app();
             GameRuntime* prt = &g;
             return leafNode([a](Reading& r) { r = textReading(std::to_string(a->deviceMemoryMB)); },
                             [a, prt](std::string_view v, std::string& err) {
                                 if (!beforeBoot(prt, "quality.memoryMB", err)) return false;
                                 int n = 0;
                                 if (!parseInt32(v, n, err)) return false;
                                 // Zero is refused along with negatives, and the stored size stays
                                 // as it was.
                                 if (n <= 0) {
                                     err = "device memory must be a positive number of MB";
                                     return false;
                                 }
                                 a->deviceMemoryMB = n;
                                 return true;
                             });
         }},
        {"textureLimit",
         [](GameRuntime&) {
             App* a = &app();
             return leafNode([a](Reading& r) { r = textReading(std::to_string(a->quality.textureLimit)); });
         }},
        {"shadows",
         [](GameRuntime&) {
             App* a = &app();
             return leafNode([a](Reading& r) { r = textReading(boolText(a->quality.shadows)); });
         }},
    };
    return pickValue(rt, "quality", kValues, rest, out, tail, error);
}

// Width and height have no setter; the safe-area inset can be changed at run time, with no test
// for whether the game has started.
RootResult resolveScreen(GameRuntime& rt, std::string_view rest, Node& out, std::string_view& tail,
                         PathError& error) {
    static constexpr Value kValues[] = {
        {"width",
         [](GameRuntime&) {
             App* a = &app();
             return leafNode([a](Reading& r) { r = textReading(std::to_string(a->screenWidth)); });
         }},
        {"height",
         [](GameRuntime&) {
             App* a = &app();
             return leafNode([a](Reading& r) { r = textReading(std::to_string(a->screenHeight)); });
         }},
        {"safeArea",
         [](GameRuntime&) {
             App* a = &app();
             return leafNode([a](Reading& r) { r = textReading(std::to_string(a->safeAreaInset)); },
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
         }},
    };
    return pickValue(rt, "screen", kValues, rest, out, tail, error);
}

// The hash is computed anew on each read, so two reads around a step of the game compare its state
// before and after.
RootResult resolveState(GameRuntime& rt, std::string_view rest, Node& out, std::string_view& tail,
                        PathError& error) {
    static constexpr Value kValues[] = {
        {"hash",
         [](GameRuntime& g) {
             GameRuntime* prt = &g;
             return leafNode([prt](Reading& r) { r = textReading(hashText(stateHash(*prt))); });
         }},
    };
    return pickValue(rt, "state", kValues, rest, out, tail, error);
}

// Serves the roots the game itself defines, so the names come from the runtime and not from a
// table here. It runs after the fixed roots have passed on the path.
RootResult resolveReportRoot(GameRuntime& rt, std::string_view root, std::string_view rest, Node& out,
                             std::string_view& tail, PathError& error) {
    const std::string known = rt.reportNames(root);
    // No names means the game has no such root. NotMine lets the search go on to component types,
    // whereas an unknown name under a known root fails below.
    if (known.empty()) return RootResult::NotMine;
    std::string_view name;
    splitFirst(rest, name, tail);
    // Reports are looked up by root and name joined with a dot. The path is an owned string
    // because the getter keeps it.
    std::string path(root);
    path.append(".").append(name);
    if (!rt.report(path)) return unknown(root, name, known.c_str(), error);
    GameRuntime* prt = &rt;
    // The report is looked up again at read time, so the node holds no pointer to it. Should it be
    // gone by then, the reading stays as the caller prepared it, which is empty when it comes
    // through Paths::read.
    out = leafNode([prt, path](Reading& r) {
        if (const GameRuntime::Report* read = prt->report(path)) r = textReading((*read)());
    });
    return RootResult::Resolved;
}

}  // namespace vx::console
