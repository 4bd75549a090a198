#pragma once
// Makes the shooter framework's components known by name before any is used (console
// paths, UI bindings and scene data find types by name). Idempotent. A new
// component of this folder joins the list in FpsTypes.cpp. Main thread.

namespace vx::fps {

void registerFpsTypes();

}  // namespace vx::fps
