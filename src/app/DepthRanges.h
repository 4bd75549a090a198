#pragma once
// How the frame's depth range is shared, so no pass clears the depth of another:
// the UI's opaque parts in [0, kUiDepth) (laid first, the 3D view is not shaded
// under them), the held weapon in [kUiDepth, kWorldDepth), the world behind.

namespace vx::shell {

constexpr float kUiDepth = 0.004f, kWorldDepth = 0.01f;

}  // namespace vx::shell
