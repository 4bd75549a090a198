/*
 * Holds the player's settings as plain fields and carries them to the preference store, the app
 * and the player's look input. awake() keeps one instance across scenes and loads the saved
 * values; afterwards a change arrives through a setter or by a direct write to a field, which
 * update() notices. Both ways end in commit(), which compares the fields with `saved_`, corrects
 * and stores what differs, and applies the result. `saved_` must therefore always mirror the last
 * accepted values.
 */
#include "menus/GameSettings.h"

#include <cmath>
#include <string>
#include <string_view>

#include "menus/loader.h"
#include "mission/SavedKeys.h"
#include "platform/engine/App.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/PrefStore.h"
#include "platform/engine/Reflection.h"
#include "platform/fps/LookInput.h"
#include "platform/fps/PlayerAvatar.h"

VX_REFLECT(GameSettings) {
    VX_STATIC(instance);
    VX_FIELD(lookSensitivity);
    VX_FIELD(zoomSensitivity);
    VX_FIELD(invertLook);
    VX_FIELD(graphicsQuality);
    VX_FIELD(frameRateCap);
    VX_FIELD(showFps);
    VX_OP(SetLookSensitivity);
    VX_OP(SetZoomSensitivity);
    VX_OP(ToggleInvertLook);
    VX_OP(SetGraphicsQuality);
    VX_OP(SetFrameRateCap);
    VX_OP(ToggleShowFps);
}

namespace {

// Where a value came from, for the error line: a saved key or a field.
struct Source {
    std::string_view key;    // "LookSensitivity"
    std::string_view field;  // "lookSensitivity"
    bool saved;              // read from the store (else set on the field)
};

// Saved values are read once a run and fields are checked only when they
// change, so each fault is told once.
void reportFix(const Source& s, const std::string& value, const char* range, const std::string& used) {
    // For a field the line reads, for example, `GameSettings.frameRateCap = 50 is outside 30, 60
    // or 0; using 60`.
    std::string line = s.saved ? "Saved setting \"" + std::string(s.key) + "\" is "
                               : "GameSettings." + std::string(s.field) + " = ";
    line += value;
    vx::log::error(line + (s.saved ? ", outside " : " is outside ") + range + "; using " + used);
}

// Returns a value in range untouched and silently; otherwise reports it and returns the nearer
// limit.
float fixSensitivity(float v, const Source& s) {
    if (v >= GameSettings::kMinSensitivity && v <= GameSettings::kMaxSensitivity) return v;
    // NaN fails both comparisons above and so reaches this point. It has no nearer limit and
    // becomes the neutral 1.
    const float fixed = std::isnan(v)                       ? 1.f
                        : v < GameSettings::kMinSensitivity ? GameSettings::kMinSensitivity
                                                            : GameSettings::kMaxSensitivity;
    reportFix(s, vx::formatFloat(v), "0.2..3", vx::formatFloat(fixed));
    return fixed;
}

// Clamps to lo..hi, both included. `range` is only the text for the error line, so it has to be
// kept in step with the two limits.
int fixRange(int v, int lo, int hi, const char* range, const Source& s) {
    if (v >= lo && v <= hi) return v;
    const int fixed = v < lo ? lo : hi;
    reportFix(s, std::to_string(v), range, std::to_string(fixed));
    return fixed;
}

// 30, 60 or 0 (none); anything else goes to the nearest cap (a negative one to none).
int fixCap(int v, const Source& s) {
    // Of the other values, 44 becomes 30, 45 becomes 60, 144 becomes 60 and -5 becomes 0.
    if (v == 0 || v == 30 || v == 60) return v;
    const int fixed = v < 0 ? 0 : v < 45 ? 30 : 60;
    reportFix(s, std::to_string(v), "30, 60 or 0", std::to_string(fixed));
    return fixed;
}

// One source per setting, marked as read from the store, which is what load() needs; commit()
// passes them through asField().
constexpr Source kLook{keys::LookSensitivity, "lookSensitivity", true};
constexpr Source kZoom{keys::ZoomSensitivity, "zoomSensitivity", true};
constexpr Source kInvert{keys::InvertLook, "invertLook", true};
constexpr Source kQuality{keys::GraphicsQuality, "graphicsQuality", true};
constexpr Source kCap{keys::FrameRateCap, "frameRateCap", true};
constexpr Source kFps{keys::ShowFps, "showFps", true};

// Takes its argument by value, so the shared constant keeps `saved` true.
Source asField(Source s) {
    s.saved = false;
    return s;
}

}  // namespace

// Derives the starting level from the loader's choice for this memory size: 0 if it turns shadows
// off, 1 if it changes anything else, 2 if it leaves quality alone.
int GameSettings::defaultQuality(int memoryMB) {
    const loader::QualityChange q = loader::qualityFor(memoryMB);
    if (q.setShadowsOff) return 0;
    return q.changes ? 1 : 2;
}

void GameSettings::awake() {
    // A later scene may bring its own copy. That copy removes its object and returns before
    // registering or loading, so the first instance and its values stay in charge.
    if (GameSettings* first = instance.get(); first && first != this) {
        vx::destroy(&gameObject());
        return;
    }
    instance = this;
    // Stays false on a duplicate, which keeps its update() from committing default fields over the
    // real settings.
    registered_ = true;
    vx::Engine::current().markSurviveLoad(&gameObject());
    load();
}

// Fills every field from the store, or from its default where the key is missing, correcting
// values out of range on the way.
void GameSettings::load() {
    vx::PrefStore& store = vx::prefs();
    auto savedFloat = [&](std::string_view key, float fallback) {
        return store.hasKey(key) ? store.getFloat(key) : fallback;
    };
    auto savedInt = [&](std::string_view key, int fallback) {
        return store.hasKey(key) ? store.getInt(key) : fallback;
    };
    lookSensitivity = fixSensitivity(savedFloat(keys::LookSensitivity, 1.f), kLook);
    zoomSensitivity = fixSensitivity(savedFloat(keys::ZoomSensitivity, 1.f), kZoom);
    invertLook = fixRange(savedInt(keys::InvertLook, 0), 0, 1, "0..1", kInvert);
    // The device's memory decides only while no quality has been saved; a stored choice wins.
    graphicsQuality = fixRange(savedInt(keys::GraphicsQuality, defaultQuality(vx::app().deviceMemoryMB)), 0,
                               2, "0..2", kQuality);
    frameRateCap = fixCap(savedInt(keys::FrameRateCap, 60), kCap);
    showFps = fixRange(savedInt(keys::ShowFps, 0), 0, 1, "0..1", kFps);
    // The corrected values become the baseline, so loading writes nothing to the store; a key is
    // written only when its setting later changes.
    saved_ = current();
    apply();
}

// The order must follow the members of Values, as the list is filled by position.
GameSettings::Values GameSettings::current() const {
    return {lookSensitivity, zoomSensitivity, invertLook, graphicsQuality, frameRateCap, showFps};
}

// What changed since the last commit: checked, saved, applied.
void GameSettings::commit() {
    vx::PrefStore& store = vx::prefs();
    // NaN never equals itself: a NaN written to a field is seen, and fixed.
    if (!(lookSensitivity == saved_.look)) {
        // Corrected before it is stored, so the store receives only a value in range. The same
        // order holds for each setting below.
        lookSensitivity = fixSensitivity(lookSensitivity, asField(kLook));
        store.setFloat(keys::LookSensitivity, lookSensitivity);
    }
    if (!(zoomSensitivity == saved_.zoom)) {
        zoomSensitivity = fixSensitivity(zoomSensitivity, asField(kZoom));
        store.setFloat(keys::ZoomSensitivity, zoomSensitivity);
    }
    if (invertLook != saved_.invert) {
        invertLook = fixRange(invertLook, 0, 1, "0..1", asField(kInvert));
        store.setInt(keys::InvertLook, invertLook);
    }
    if (graphicsQuality != saved_.quality) {
        graphicsQuality = fixRange(graphicsQuality, 0, 2, "0..2", asField(kQuality));
        store.setInt(keys::GraphicsQuality, graphicsQuality);
    }
    // With 30 in force, a request for 50 is corrected to 60, and 60 is what gets saved.
    if (frameRateCap != saved_.cap) {
        frameRateCap = fixCap(frameRateCap, asField(kCap));
        store.setInt(keys::FrameRateCap, frameRateCap);
    }
    if (showFps != saved_.fps) {
        showFps = fixRange(showFps, 0, 1, "0..1", asField(kFps));
        store.setInt(keys::ShowFps, showFps);
    }
    // Taken after the corrections; otherwise a corrected field would look changed again in the
    // next update().
    saved_ = current();
    apply();
}

// Pushes all values whether or not they changed, so repeating it does no harm.
void GameSettings::apply() const {
    vx::App& a = vx::app();
    a.quality.level = graphicsQuality;
    // Level 0 has neither effect, level 1 has shadows, and level 2 adds anti-aliasing.
    a.quality.shadows = graphicsQuality >= 1;
    a.quality.antiAliasing = graphicsQuality >= 2;
    a.frameRateCap = frameRateCap;
    a.showFps = showFps != 0;
    applyLook();
}

// Does nothing while there is no player or the player has no look component; update() tries again
// on later frames.
void GameSettings::applyLook() const {
    vx::fps::PlayerAvatar* player = vx::fps::PlayerAvatar::instance.get();
    if (vx::fps::LookInput* look = player ? player->lookComponent.get() : nullptr) {
        look->sensitivity = lookSensitivity;
        look->zoomSensitivity = zoomSensitivity;
        look->invertY = invertLook != 0;
    }
}

void GameSettings::update() {
    if (!registered_) return;
    const Values v = current();
    // Sensitivities are compared as !(a == b) so that NaN counts as a change, as in commit(). A
    // setting added to Values needs a test here too, or direct writes to its field go unnoticed.
    const bool changed = !(v.look == saved_.look) || !(v.zoom == saved_.zoom) || v.invert != saved_.invert ||
                         v.quality != saved_.quality || v.cap != saved_.cap || v.fps != saved_.fps;
    if (changed)
        commit();
    else
        applyLook();  // a player that came with a new scene takes the settings too
}

// Like the other setters, stores the raw value and leaves checking to commit(), so the field may
// end up different from the argument.
void GameSettings::SetLookSensitivity(float v) {
    lookSensitivity = v;
    commit();
}

void GameSettings::SetZoomSensitivity(float v) {
    zoomSensitivity = v;
    commit();
}

void GameSettings::ToggleInvertLook() {
    // Any nonzero value counts as on and turns to 0, so a toggle yields only 0 or 1.
    invertLook = invertLook != 0 ? 0 : 1;
    commit();
}

// A level of 5 is reported and becomes 2; a level equal to the current one is applied again but
// not saved.
void GameSettings::SetGraphicsQuality(int level) {
    graphicsQuality = level;
    commit();
}

void GameSettings::SetFrameRateCap(int fps) {
    frameRateCap = fps;
    commit();
}

// Saved and applied within this call, without waiting for the next update().
void GameSettings::ToggleShowFps() {
    showFps = showFps != 0 ? 0 : 1;
    commit();
}
