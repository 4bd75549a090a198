#pragma once
// The console's fixed path roots (everything that is not a component type or
// `object.NAME`), one table of root names and their resolvers. On Resolved,
// `tail` is what the resolver left of `rest` (indexes and `.count` of a list),
// which the caller walks on.

#include <string_view>

#include "console/Paths.h"

namespace vx::console {

enum class RootResult { NotMine, Resolved, Failed };

// Resolves the path after "ROOT." (`rest`). NotMine passes the path on to the
// table's next row of the same root (scene.find, then scene's own values).
using RootResolver = RootResult (*)(GameRuntime& runtime, std::string_view rest, Node& out,
                                    std::string_view& tail, PathError& error);

struct Root {
    std::string_view name;
    RootResolver resolve;
    bool needsName;  // the bare root is an error naming the form ROOT.NAME
};

// DeviceRoots.cpp: the preference store, engine time, scenes, the engine log,
// the phone's OS services, quality settings, the screen and the state hash.
RootResult resolvePref(GameRuntime&, std::string_view rest, Node&, std::string_view& tail, PathError&);
RootResult resolveTime(GameRuntime&, std::string_view rest, Node&, std::string_view& tail, PathError&);
RootResult resolveScene(GameRuntime&, std::string_view rest, Node&, std::string_view& tail, PathError&);
RootResult resolveLog(GameRuntime&, std::string_view rest, Node&, std::string_view& tail, PathError&);
RootResult resolveOs(GameRuntime&, std::string_view rest, Node&, std::string_view& tail, PathError&);
RootResult resolveQuality(GameRuntime&, std::string_view rest, Node&, std::string_view& tail, PathError&);
RootResult resolveScreen(GameRuntime&, std::string_view rest, Node&, std::string_view& tail, PathError&);
RootResult resolveState(GameRuntime&, std::string_view rest, Node&, std::string_view& tail, PathError&);
// QueryRoots.cpp: scene.find and the view ray.
RootResult resolveSceneFind(GameRuntime&, std::string_view rest, Node&, std::string_view& tail, PathError&);
RootResult resolveRay(GameRuntime&, std::string_view rest, Node&, std::string_view& tail, PathError&);
// SdkRoots.cpp: the simulated SDKs.
RootResult resolveAnalytics(GameRuntime&, std::string_view rest, Node&, std::string_view& tail, PathError&);
RootResult resolveToasts(GameRuntime&, std::string_view rest, Node&, std::string_view& tail, PathError&);
RootResult resolveSdk(GameRuntime&, std::string_view rest, Node&, std::string_view& tail, PathError&);

// The game's reports (GameRuntime::addReport): `mission.state`, ... Their
// roots come from the runtime, after the fixed ones.
RootResult resolveReportRoot(GameRuntime& runtime, std::string_view root, std::string_view rest, Node& out,
                             std::string_view& tail, PathError& error);

// Splits "name[1]..." off the front of `rest`: `name` up to the first '.' or
// '[', `tail` the remainder (starting with '[' or '.', or empty).
void splitFirst(std::string_view rest, std::string_view& name, std::string_view& tail);

}  // namespace vx::console
