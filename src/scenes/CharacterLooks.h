#pragma once
// What the level's people look like and how their animators answer the
// animation flags of LevelController: soldiers in kit with a rifle, civilians
// of many builds, clothes and hair. Looks follow from the character's name, so
// a level looks the same every time it is played.

#include <string>
#include <vector>

namespace vx {
class Animator;
}
namespace vx::fps {
class CharacterRig;
}

namespace vx::scenes {

// The animator states of a soldier or a civilian: one per clip, each brought
// on by the animator bool parameters LevelController sets ("Walk", "Run",
// "Phone Talking", ...) and "Dead", the first listed winning.
void addCharacterStates(Animator& animator, bool soldier);

// Dresses a character (build, clothes, hair, kit, what it carries) from its
// name and role; `flags` are its LevelController animation flags (a pistol
// shooter carries a pistol).
void dressCharacter(fps::CharacterRig& rig, const std::string& name, bool soldier,
                    const std::vector<std::string>& flags);

}  // namespace vx::scenes
