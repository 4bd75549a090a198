#pragma once
// The game's state in 64 bits: what `get state.hash` prints, what a recording
// keeps and what a replay compares. Equal for runs that played alike (same
// seed, store and inputs), different as soon as one moved, counted or saved
// something the other did not. Main thread, between frames; allocates nothing
// (the saved values' digest is worked out again only after a write).

#include <cstdint>
#include <string>

namespace vx {
class GameRuntime;
}

namespace vx::console {

// Covers the engine's clock and active scene; every live scene object's name,
// active flag, layer and transform; each of its components' enabled flag and
// plain fields (numbers, flags, enumerations, texts, vectors; not references,
// lists or properties), base classes' included; and every saved value.
std::uint64_t stateHash(GameRuntime& runtime);

// The hash as the console prints it: 16 hexadecimal digits.
std::string hashText(std::uint64_t hash);

}  // namespace vx::console
