#pragma once
// The console's fixed path roots (everything that is not a component type or
// `object.NAME`). Each resolver looks at the root name and the rest of the
// path; it returns NotMine for a root it does not serve. On Resolved, `tail`
// is what the resolver left of `rest` (indexes and `.count` of a list), which
// the caller walks on.

#include <string_view>

#include "console/Paths.h"

namespace vx::console {

enum class RootResult { NotMine, Resolved, Failed };

// pref, time, scene, log, os, quality, screen.
RootResult resolveDeviceRoot(GameRuntime& runtime, std::string_view root, std::string_view rest, Node& out,
                             std::string_view& tail, PathError& error);

// analytics, toasts, sdk: the simulated SDKs (SdkRoots.cpp).
RootResult resolveSdkRoot(GameRuntime& runtime, std::string_view root, std::string_view rest, Node& out,
                          std::string_view& tail, PathError& error);

// The game's reports (GameRuntime::addReport): `mission.state`, ...
RootResult resolveReportRoot(GameRuntime& runtime, std::string_view root, std::string_view rest, Node& out,
                             std::string_view& tail, PathError& error);

// Splits "name[1]..." off the front of `rest`: `name` up to the first '.' or
// '[', `tail` the remainder (starting with '[' or '.', or empty).
void splitFirst(std::string_view rest, std::string_view& name, std::string_view& tail);

}  // namespace vx::console
