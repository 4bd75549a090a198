#pragma once
// The player's look control: view angles applied to its object every frame
// while enabled. Disabled while the player is dead. Main thread only.
//
// On a phone the player looks by dragging a finger over the free part of the
// screen (a touch that began on no UI object): the view follows the finger,
// finer while zoomed, while time runs. Other fingers can hold the controls.

#include "platform/engine/Component.h"

namespace vx::fps {

class LookInput final : public Component {
    VX_COMPONENT(LookInput)
public:
    float yaw = 0.f;    // degrees, positive turns right
    float pitch = 0.f;  // degrees, positive looks down
    float minPitch = -80.f, maxPitch = 80.f;
    // Free aiming inside a deadzone (the weapon aims apart from the view).
    bool dzAiming = false;
    // Recoil climb added by weapons, degrees: taken into the angles at the next update.
    float recoilX = 0.f;  // upwards
    float recoilY = 0.f;  // rightwards
    // Degrees turned per pixel of finger movement on a 720-pixel-high screen
    // at a 60-degree view (scaled to the screen's height and the field of view).
    float touchDegreesPerPixel = 0.15f;
    // The player's look settings: how far a look movement turns the view
    // unzoomed and zoomed (1: as given), and whether moving up looks down.
    float sensitivity = 1.f;
    float zoomSensitivity = 1.f;
    bool invertY = false;

    // Vertical look angle in degrees, positive up (the weapons' convention).
    float inputY() const { return -pitch; }
    // A look movement (mouse or finger) of `dx` degrees right and `dy` degrees
    // down at sensitivity 1, scaled by the settings; taken in at the next update.
    void turn(float dx, float dy, bool zoomed);
    // Sets the view angles and applies them now (console, scripts).
    void setAngles(float yawDegrees, float pitchDegrees);

    // Takes the angles the object was given before its first frame (spawn points).
    void start() override;
    void update() override;

private:
    void touchLook();
};

}  // namespace vx::fps
