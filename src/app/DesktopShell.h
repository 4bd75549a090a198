#pragma once
// The desktop shell: a window with an OpenGL context (3.3 core, or ES 3.0 with
// --gles) standing in for the phone. It runs the game from the boot scene on
// the engine's frame loop (frame time = measured wall time, clamped), draws the
// 3D scene, the UI and the phone's own overlays, feeds mouse and keyboard in as
// touches and bindings, and drives the mixer from an SDL sound device. With
// --script it runs a console script with the renderer present, so
// `screenshot FILE` works.
// Without a display it says so in one line and runs the headless demo.

#include "app/ShellOptions.h"
#include "console/CommandLine.h"

namespace vx::shell {

// The process's exit code.
int runDesktop(const ShellOptions& shell, const console::LaunchOptions& launch);

// The short scripted tour (boot, accept, menu, a level start, the scope, the
// back key) through the console, narrated on standard output. `reason` says
// why there is no window; `verbose` shows the game's progress lines too.
int runHeadlessDemo(const console::LaunchOptions& launch, const std::string& reason, bool verbose = false);

// The tour's console lines, for tests.
const char* demoScript();

}  // namespace vx::shell
