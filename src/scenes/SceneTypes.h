#pragma once
// Start-up registration, explicit and in layer order: nothing registers itself
// during static initialisation. Main thread; idempotent.

namespace vx::scenes {

// The scene-assembly components of this folder, known by name. A new
// component of this folder joins the list in SceneTypes.cpp.
void registerSceneTypes();

// Everything the game needs before it runs: the engine's, the framework's, each
// game subsystem's and this folder's types, and the game's framework hooks.
// GameRuntime calls it; so may a test that uses game types by name without one.
void registerGame();

}  // namespace vx::scenes
