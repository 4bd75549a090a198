#pragma once
// The player's settings: look and zoom sensitivity, inverted look, graphics
// quality, the frame-rate cap and the frame counter. One GameSettings lives
// for the whole run (class-wide `instance`; every scene brings one, and a
// later one removes itself when one is registered). Each value is a plain
// field: whatever changes it (the settings panel's controls through the
// operations below, a console `set`) is clamped, saved and applied in the same
// frame: to the player's look (LookInput, also each frame, for the player a
// new scene brings), to the device's quality and to the display settings the
// shell reads (vx::app(), when read and when changed). A saved value out of range is
// clamped where it is read, with an error line. Main thread only.

#include "platform/engine/Component.h"

class GameSettings final : public vx::Component {
    VX_COMPONENT(GameSettings)
public:
    static constexpr float kMinSensitivity = 0.2f, kMaxSensitivity = 3.f;

    float lookSensitivity = 1.f;  // scales the look unzoomed, 0.2..3
    float zoomSensitivity = 1.f;  // the same while zoomed
    int invertLook = 0;           // 1: moving up looks down
    int graphicsQuality = 2;      // 0 low, 1 medium, 2 high: 3D resolution, shadows, anti-aliasing
    int frameRateCap = 60;        // 30, 60 or 0 (none)
    int showFps = 0;              // 1: the frame rate on screen

    static inline vx::Ref<GameSettings> instance;

    // Registers this one (marked to survive loads) and reads the store; or,
    // when another is registered, removes its own object.
    void awake() override;
    // Saves and applies what changed since the last frame, and keeps the
    // current player's look on the settings.
    void update() override;

    // The settings panel's controls: each sets one value and saves and
    // applies it at once.
    void SetLookSensitivity(float v);
    void SetZoomSensitivity(float v);
    void ToggleInvertLook();
    void SetGraphicsQuality(int level);
    void SetFrameRateCap(int fps);
    void ToggleShowFps();

    // The quality a device of `memoryMB` starts with: low where the boot
    // screen's memory rule turns shadows off, medium where it only lowers the
    // textures, high otherwise.
    static int defaultQuality(int memoryMB);

private:
    struct Values {
        float look, zoom;
        int invert, quality, cap, fps;
    };
    Values current() const;
    void load();
    void commit();
    // The device's quality and display settings and the player's look.
    void apply() const;
    void applyLook() const;
    Values saved_{};
    bool registered_ = false;
};
