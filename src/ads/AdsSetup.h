#pragma once
// The ad, consent and analytics objects of the boot scene. Call from the boot
// scene's assembler, inside its assembly scope. Main thread.

namespace vx {
class Engine;
class GameObject;
}  // namespace vx

namespace vx::ads {

// Adds "GoogleAdMobController" (the ad controller, which survives every later
// load, with the second network's QuorinAds beside it), "GDPRScript" and
// "FireBaseInitializationProcess". On a later load of the boot scene the
// controller object is added again and removes itself, as a second controller
// does; QuorinAds is added only while none is registered, so the one the ad
// controller falls back to stays the first. Returns the controller's object.
GameObject* addAdObjects(Engine& engine);

}  // namespace vx::ads
