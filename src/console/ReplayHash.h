#pragma once
// The state hash a recording keeps and a replay compares: equal for equal
// runs. Main thread, between frames; allocates nothing.

#include <cstdint>

namespace vx {
class GameRuntime;
}

namespace vx::console {

std::uint64_t recordedStateHash(GameRuntime& runtime);

}  // namespace vx::console
