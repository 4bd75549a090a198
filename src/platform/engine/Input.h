#pragma once
// Device input as the game reads it: touches, the mouse, keys, and named virtual
// buttons and axes that the shooter framework's input bindings read ("fire",
// "zoom", "reload", "pause", ...). The shell (or the console) writes; game code
// reads. Reach it with Engine::current().service<Input>(). Main thread only.
//
// Frame latching: held / pressed-this-frame / released-this-frame are taken at
// frameBegin from what was written since the previous frameBegin, so an edge
// written between frames (or during a frame) is seen for exactly the next frame,
// and a press and release within one frame still reads as pressed (and held) for
// that frame. Positions and axes are live. No allocation per frame: buttons and
// axes live in fixed tables; a name takes a slot the first time it is written.
// Every write from outside a frame reaches the input tap (InputTap.h).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>

#include "platform/engine/Engine.h"

namespace vx {

// clang-format off
enum class Key : int {
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
    Space, Enter, Escape, Tab, Backspace,
    Up, Down, Left, Right,
    LeftShift, RightShift, LeftCtrl, RightCtrl, LeftAlt, RightAlt,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Count
};
// clang-format on
// Lower-case names: "a", "0", "space", "enter", "escape", "tab", "backspace",
// "up", "down", "left", "right", "left shift", "right shift", "left ctrl",
// "right ctrl", "left alt", "right alt", "f1".."f12". Unknown: Key::Count.
Key keyFromName(std::string_view name);
std::string_view keyName(Key k);

enum class TouchPhase : int { Began, Moved, Stationary, Ended };

struct Touch {
    int fingerId = 0;
    glm::vec2 position{0.f};       // screen pixels, origin bottom left
    glm::vec2 deltaPosition{0.f};  // movement during the latched frame
    glm::vec2 pressPosition{0.f};
    TouchPhase phase = TouchPhase::Began;
    bool beganThisFrame = false;  // also true for a touch that began and ended between frames
    unsigned serial = 0;          // distinct for every touchBegin
};

// Edge-latched on/off state (see the header comment).
struct LatchedState {
    bool down = false;  // live
    bool pressedPending = false, releasedPending = false;
    bool held = false, pressed = false, released = false;  // this frame
    void write(bool on);
    void latch();
};

class Input final : public EngineService {
public:
    static constexpr int kMaxTouches = 10;
    static constexpr int kMouseButtons = 3;
    static constexpr int kMaxButtons = 32;
    static constexpr int kMaxAxes = 16;

    void frameBegin() override;

    // ---- touches ----
    // A finger id names one finger from begin to end (0..kMaxTouches-1). An ended
    // touch stays readable (phase Ended) for the next frame, then goes.
    void touchBegin(int fingerId, glm::vec2 position);
    void touchMove(int fingerId, glm::vec2 position);
    void touchEnd(int fingerId);
    // Touches in use, index 0 the first: those held and those ending this frame.
    int touchCount() const;
    const Touch& touch(int index) const;  // index < touchCount()
    bool isTouchDown(int fingerId) const;
    const Touch* findTouch(int fingerId) const;

    // ---- mouse ----
    void setMousePosition(glm::vec2 p);
    glm::vec2 mousePosition() const { return mouse_; }
    void setMouseButton(int button, bool down);  // 0 left, 1 right, 2 middle
    bool mouseHeld(int button) const;
    bool mousePressedThisFrame(int button) const;
    bool mouseReleasedThisFrame(int button) const;
    bool mouseDownNow(int button) const;  // live, not latched
    void addScroll(float amount);
    float scrollDelta() const { return scroll_; }  // this frame

    // ---- keys ----
    void setKey(Key k, bool down);
    bool keyHeld(Key k) const;
    bool keyPressedThisFrame(Key k) const;
    bool keyReleasedThisFrame(Key k) const;

    // ---- named virtual buttons and axes ----
    void setButton(std::string_view name, bool down);
    bool held(std::string_view name) const;
    bool pressedThisFrame(std::string_view name) const;
    bool releasedThisFrame(std::string_view name) const;
    void setAxis(std::string_view name, float value);
    float axis(std::string_view name) const;  // 0 for a name never written
    // Releases every button, key and touch (pause, focus loss, scene change).
    void releaseAll();

private:
    struct TouchSlot {
        bool used = false;
        bool down = false;
        bool beganPending = false;
        bool endPending = false;
        glm::vec2 movedSinceLatch{0.f};
        Touch t;
    };
    struct Named {
        std::string name;
        LatchedState state;
        float axis = 0.f;
    };
    const Named* findNamed(const std::array<Named, kMaxButtons>& table, std::string_view name) const;
    int findAxis(std::string_view name) const;

    std::array<TouchSlot, kMaxTouches> touches_{};
    std::array<int, kMaxTouches> order_{};  // slot indices in use, oldest first
    int orderCount_ = 0;
    glm::vec2 mouse_{0.f};
    std::array<LatchedState, kMouseButtons> mouseButtons_{};
    float scrollPending_ = 0.f, scroll_ = 0.f;
    std::array<LatchedState, static_cast<int>(Key::Count)> keys_{};
    // Keys whose next latch may change them (written since, or pressed or
    // released this frame): the rest hold still, and a frame latches only these.
    static constexpr int kKeyWords = (static_cast<int>(Key::Count) + 63) / 64;
    std::array<std::uint64_t, kKeyWords> keysUnsettled_{};
    void unsettleKey(int k) {
        keysUnsettled_[static_cast<std::size_t>(k / 64)] |= std::uint64_t{1} << (k % 64);
    }
    std::array<Named, kMaxButtons> buttons_{};
    int buttonCount_ = 0;
    std::array<Named, kMaxAxes> axes_{};
    int axisCount_ = 0;
    bool warnedFull_ = false;
};

}  // namespace vx
