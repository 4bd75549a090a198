#pragma once
// Content archives read through SDL_RWops: a plain file on the desktop, and on
// Android an asset inside the APK (SDL_RWFromFile opens assets by their path
// under assets/), so the engine's archive reader serves both. Main thread.

#include <memory>
#include <string>

#include "platform/engine/ContentFiles.h"

namespace vx::shell {

// nullptr with `error` when SDL cannot open the file.
std::unique_ptr<ByteStream> openRwopsStream(const std::string& path, std::string& error);

}  // namespace vx::shell
