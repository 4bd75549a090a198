#pragma once
// Makes the engine's components known by name before any is used (console
// paths, UI bindings and scene data find types by name). Idempotent. A new
// component of this folder joins the list in EngineTypes.cpp. Main thread.

namespace vx {

void registerEngineTypes();

}  // namespace vx
