#pragma once
// The tap on every input that reaches the engine from outside its frames: the
// desktop shell's events, the console's commands, a person's answers to the
// phone's own screens (ads, the consent form). A recorder listens here; a
// replay applies the same inputs at the same points and everything they cause
// follows by itself.
//
// Only the outermost input is reported: what it causes (a UI touch moving the
// Input service's touch, a button tap running game code that writes a
// binding) is not, and nothing is reported while a frame runs (GameRuntime
// holds an InputSilence around its frame). Main thread only; no allocation.

#include <cstdint>
#include <string_view>

namespace vx {

class GameObject;

enum class InputKind : std::uint8_t {
    TouchBegin = 1,  // the Input service's touches: a, x, y = finger, position
    TouchMove,
    TouchEnd,      // a = finger
    UiTouchBegin,  // through the UI event system (EventSystem::touchBegin ...)
    UiTouchMove,
    UiTouchEnd,
    MousePosition,  // x, y
    MouseButton,    // a = button, b = down
    Scroll,         // x
    Key,            // a = Key, b = down
    Button,         // text = name, b = down
    Axis,           // text = name, x = value
    ReleaseAll,
    Look,            // x, y = yaw, pitch given to LookInput::setAngles
    Turn,            // x, y = the look control's yaw and pitch after a mouse turn
    Click,           // object = the button's object
    ScrollbarValue,  // object, x = value
    AppPause,        // b = paused
    LowMemory,
    Screen,       // a, b, c = width, height, safe-area inset
    LoadScene,    // text = scene
    Seed,         // a = seed (its bits)
    ConsoleLine,  // text = a console command that changed the game (set, call)
    AdAnswer,     // a = sdk::ViewerChoice of a person closing a full-screen ad
    ConsentAnswer,
    Count
};

struct InputEvent {
    InputKind kind = InputKind::Count;
    int a = 0, b = 0, c = 0;
    float x = 0.f, y = 0.f;
    std::string_view text;
    const GameObject* object = nullptr;

    InputEvent() = default;
    explicit InputEvent(InputKind k, int a_ = 0, int b_ = 0, int c_ = 0, float x_ = 0.f, float y_ = 0.f)
        : kind(k), a(a_), b(b_), c(c_), x(x_), y(y_) {}
    // An input carrying a name or text (a binding, an axis, a scene, a console line).
    static InputEvent named(InputKind k, std::string_view name, int b = 0, float x = 0.f) {
        InputEvent e(k, 0, b, 0, x);
        e.text = name;
        return e;
    }
    // An input on a scene object (a tap on its button, its scroll bar's value).
    static InputEvent on(InputKind k, const GameObject& object, float x = 0.f) {
        InputEvent e(k, 0, 0, 0, x);
        e.object = &object;
        return e;
    }
};

class InputListener {
public:
    virtual ~InputListener() = default;
    virtual void input(const InputEvent& e) = 0;
};

// The listener of the process (null: nobody listens). Not owned.
void setInputListener(InputListener* listener);
InputListener* inputListener();

// Reports `e` when nobody is reporting or silencing already.
void reportInput(const InputEvent& e);

// Inputs made while one lives are not reported (they are caused by another).
class InputSilence {
public:
    InputSilence();
    ~InputSilence();
    InputSilence(const InputSilence&) = delete;
    InputSilence& operator=(const InputSilence&) = delete;
};

// An input from outside: reported now (when outermost), and what happens while
// it lives is its consequence.
class ExternalInput {
public:
    explicit ExternalInput(const InputEvent& e);
    ~ExternalInput();
    ExternalInput(const ExternalInput&) = delete;
    ExternalInput& operator=(const ExternalInput&) = delete;
};

}  // namespace vx
