#pragma once
// Every key the game keeps in the preference store. Components read and write
// the store directly at the moment they need a value; nothing caches a key.
// Absent integer keys read 0 and absent float keys 0.0 (the store's defaults).

#include <string>
#include <string_view>

namespace keys {

// 1 once the privacy notice was accepted. Read with an explicit default.
inline constexpr std::string_view firstopen = "firstopen";
inline constexpr int firstopenDefault = 0;
// The player's cash; never clamped.
inline constexpr std::string_view TotalCurrency = "TotalCurrency";
// Chosen mode: 1 ("VantoraxGameplay") or 2 ("Vize Vari"); other values: nothing happens.
inline constexpr std::string_view modeselected = "modeselected";
// Progress of mode 1 / mode 2: 0-based index of the newest open level (0..29).
inline constexpr std::string_view level = "level";
inline constexpr std::string_view level1 = "level1";
// The gun chosen in the menu, 0..5.
inline constexpr std::string_view CurrentGunIndex = "CurrentGunIndex";
// 1 once the rate button of the level-complete flow was pressed.
inline constexpr std::string_view rateus = "rateus";
// 1 once the sound manager wrote its first-run volumes.
inline constexpr std::string_view firsttime = "firsttime";
// Volumes, floats 0..1.
inline constexpr std::string_view Sound = "Sound";
inline constexpr std::string_view Music = "Music";

// The player's settings (GameSettings): look and zoom sensitivity, floats
// 0.2..3, default 1; inverted look, int 0/1; graphics quality, int 0 low,
// 1 medium, 2 high (default from the device memory); frame-rate cap, int 30,
// 60 or 0 for none (default 60); the frame counter, int 0/1. Absent: default.
inline constexpr std::string_view LookSensitivity = "LookSensitivity";
inline constexpr std::string_view ZoomSensitivity = "ZoomSensitivity";
inline constexpr std::string_view InvertLook = "InvertLook";
inline constexpr std::string_view GraphicsQuality = "GraphicsQuality";
inline constexpr std::string_view FrameRateCap = "FrameRateCap";
inline constexpr std::string_view ShowFps = "ShowFps";

// "LockedGun" followed by the gun index in decimal (indices 0..4 are created):
// 1 once that gun was bought.
inline constexpr std::string_view LockedGunPrefix = "LockedGun";
inline std::string LockedGun(int gunIndex) {
    return std::string(LockedGunPrefix) + std::to_string(gunIndex);
}

// Highest level of either mode.
inline constexpr int kLevelCount = 30;

}  // namespace keys
