/*
 * Gathers input as it arrives and publishes it once per frame. Setters change the live state and
 * mark pending edges; frameBegin turns those marks into the pressed, released, held, phase and
 * delta values that the frame's queries return, then clears them. A press and release that both
 * fall between two frames is therefore still seen for one frame. Mouse position, axes, isTouchDown
 * and mouseDownNow bypass the latch and give the latest written state.
 */
#include "platform/engine/Input.h"

#include <bit>
#include <cassert>

#include "platform/engine/InputTap.h"
#include "platform/engine/Log.h"

namespace vx {

namespace {
constexpr std::string_view kKeyNames[] = {
    "a",          "b",           "c",         "d",          "e",         "f",         "g",    "h",    "i",
    "j",          "k",           "l",         "m",          "n",         "o",         "p",    "q",    "r",
    "s",          "t",           "u",         "v",          "w",         "x",         "y",    "z",    "0",
    "1",          "2",           "3",         "4",          "5",         "6",         "7",    "8",    "9",
    "space",      "enter",       "escape",    "tab",        "backspace", "up",        "down", "left", "right",
    "left shift", "right shift", "left ctrl", "right ctrl", "left alt",  "right alt", "f1",   "f2",   "f3",
    "f4",         "f5",          "f6",        "f7",         "f8",        "f9",        "f10",  "f11",  "f12",
};
// This checks the count alone. The order must follow the Key enum too, since keyFromName and
// keyName convert between index and Key directly.
static_assert(std::size(kKeyNames) == static_cast<std::size_t>(Key::Count));

// Raised before use, so the first touch gets 1 and differs from the 0 that a fresh EventSystem
// pointer starts with.
unsigned g_touchSerial = 0;

bool validFinger(int id) {
    return id >= 0 && id < Input::kMaxTouches;
}
}  // namespace

Key keyFromName(std::string_view name) {
    for (std::size_t i = 0; i < std::size(kKeyNames); ++i)
        if (kKeyNames[i] == name) return static_cast<Key>(i);
    // Key::Count stands for an unknown name; setKey and the key queries treat it as no key.
    return Key::Count;
}

std::string_view keyName(Key k) {
    const auto i = static_cast<std::size_t>(k);
    return i < std::size(kKeyNames) ? kKeyNames[i] : std::string_view("none");
}

void LatchedState::write(bool on) {
    // Only a change marks an edge, so repeated writes of the same state, such as key repeat, do
    // not produce new presses.
    if (on && !down) pressedPending = true;
    if (!on && down) releasedPending = true;
    down = on;
}

void LatchedState::latch() {
    pressed = pressedPending;
    released = releasedPending;
    // A tap between frames leaves down false but pressedPending true. That frame shows pressed,
    // released and held together, and the next latch clears all three.
    held = down || pressedPending;
    pressedPending = releasedPending = false;
}

void Input::frameBegin() {
    // Touches that showed their end last frame go; the rest latch their phase.
    int kept = 0;
    for (int i = 0; i < orderCount_; ++i) {
        TouchSlot& s = touches_[order_[i]];
        // An ended touch stays listed for the frame that shows Ended and goes here at the next
        // one, unless the finger has come down again.
        if (s.t.phase == TouchPhase::Ended && !s.down && !s.beganPending && !s.endPending) {
            s.used = false;
            continue;
        }
        // Survivors close the gaps without changing places, so the list stays in the order the
        // touches were added.
        order_[kept++] = order_[i];
    }
    orderCount_ = kept;
    for (int i = 0; i < orderCount_; ++i) {
        TouchSlot& s = touches_[order_[i]];
        s.t.beganThisFrame = s.beganPending;
        // The end outranks the beginning: a touch that did both since the last frame shows Ended,
        // and beganThisFrame still tells that it is new.
        if (s.endPending)
            s.t.phase = TouchPhase::Ended;
        else if (s.beganPending)
            s.t.phase = TouchPhase::Began;
        else if (s.movedSinceLatch.x != 0.f || s.movedSinceLatch.y != 0.f)
            s.t.phase = TouchPhase::Moved;
        else
            s.t.phase = TouchPhase::Stationary;
        s.t.deltaPosition = s.movedSinceLatch;
        s.movedSinceLatch = {0.f, 0.f};
        s.beganPending = s.endPending = false;
    }

    for (auto& b : mouseButtons_) b.latch();
    scroll_ = scrollPending_;
    scrollPending_ = 0.f;
    // Visits only keys with a set bit instead of the whole table. bits &= bits - 1 drops the
    // lowest one, so binary 1010 handles key 1, then key 3. The loop works on a copy, so clearing
    // bits in the array does not upset it.
    for (std::size_t w = 0; w < keysUnsettled_.size(); ++w)
        for (std::uint64_t bits = keysUnsettled_[w]; bits; bits &= bits - 1) {
            const int k = static_cast<int>(w * 64) + std::countr_zero(bits);
            LatchedState& s = keys_[static_cast<std::size_t>(k)];
            s.latch();
            // A key stays marked until a latch shows no edge, because pressed and released need
            // one more latch to fall back to false. A key held down then leaves the set with held
            // still true.
            if (!s.pressed && !s.released) keysUnsettled_[w] &= ~(std::uint64_t{1} << (k % 64));
        }
    for (int i = 0; i < buttonCount_; ++i) buttons_[i].state.latch();
}

// ---- touches ----------------------------------------------------------------

void Input::touchBegin(int fingerId, glm::vec2 position) {
    const ExternalInput tap(InputEvent(InputKind::TouchBegin, fingerId, 0, 0, position.x, position.y));
    if (!validFinger(fingerId)) {
        log::error("Input: touch finger " + std::to_string(fingerId) + " out of range");
        return;
    }
    TouchSlot& s = touches_[fingerId];
    // A finger that returns while its old touch is still listed reuses the slot and its place in
    // order_. Each finger is thus listed at most once, and order_ cannot outgrow the number of
    // fingers.
    if (!s.used) {
        s = TouchSlot{};
        s.used = true;
        order_[orderCount_++] = fingerId;
    }
    s.down = true;
    s.beganPending = true;
    // An end not yet latched is dropped, so the new touch does not start out as Ended.
    s.endPending = false;
    s.movedSinceLatch = {0.f, 0.f};
    s.t.fingerId = fingerId;
    s.t.position = s.t.pressPosition = position;
    // Finger ids are reused, so the serial is what tells this touch from an earlier one of the
    // same finger.
    s.t.serial = ++g_touchSerial;
}

void Input::touchMove(int fingerId, glm::vec2 position) {
    const ExternalInput tap(InputEvent(InputKind::TouchMove, fingerId, 0, 0, position.x, position.y));
    if (!validFinger(fingerId)) return;
    TouchSlot& s = touches_[fingerId];
    if (!s.used || !s.down) return;
    // Steps add up until the next frameBegin: moves from x 10 to 13 to 18 give one delta of 8.
    s.movedSinceLatch += position - s.t.position;
    s.t.position = position;
}

void Input::touchEnd(int fingerId) {
    const ExternalInput tap(InputEvent(InputKind::TouchEnd, fingerId));
    if (!validFinger(fingerId)) return;
    TouchSlot& s = touches_[fingerId];
    if (!s.used || !s.down) return;
    // isTouchDown turns false at once, while the phase becomes Ended at the next frameBegin. The
    // slot stays in use so that frame can still read it.
    s.down = false;
    s.endPending = true;
}

int Input::touchCount() const {
    return orderCount_;
}

const Touch& Input::touch(int index) const {
    assert(index >= 0 && index < orderCount_ && "touch index out of range");
    return touches_[order_[index]].t;
}

bool Input::isTouchDown(int fingerId) const {
    return validFinger(fingerId) && touches_[fingerId].used && touches_[fingerId].down;
}

const Touch* Input::findTouch(int fingerId) const {
    // Also returns a touch that has ended but is still listed, so callers that need a finger on
    // the screen must ask isTouchDown too.
    return validFinger(fingerId) && touches_[fingerId].used ? &touches_[fingerId].t : nullptr;
}

// ---- mouse and keys ---------------------------------------------------------

void Input::setMousePosition(glm::vec2 p) {
    if (p == mouse_) return;  // the captured mouse is put back every frame
    const ExternalInput tap(InputEvent(InputKind::MousePosition, 0, 0, 0, p.x, p.y));
    mouse_ = p;
}

void Input::addScroll(float amount) {
    const ExternalInput tap(InputEvent(InputKind::Scroll, 0, 0, 0, amount));
    // Several wheel steps within a frame are summed: 1, 1 and -0.5 are published as 1.5.
    scrollPending_ += amount;
}

void Input::setMouseButton(int button, bool down) {
    const ExternalInput tap(InputEvent(InputKind::MouseButton, button, down));
    if (button >= 0 && button < kMouseButtons) mouseButtons_[button].write(down);
}
bool Input::mouseHeld(int b) const {
    return b >= 0 && b < kMouseButtons && mouseButtons_[b].held;
}
bool Input::mousePressedThisFrame(int b) const {
    return b >= 0 && b < kMouseButtons && mouseButtons_[b].pressed;
}
bool Input::mouseReleasedThisFrame(int b) const {
    return b >= 0 && b < kMouseButtons && mouseButtons_[b].released;
}
bool Input::mouseDownNow(int b) const {
    return b >= 0 && b < kMouseButtons && mouseButtons_[b].down;
}

void Input::setKey(Key k, bool down) {
    const ExternalInput tap(InputEvent(InputKind::Key, static_cast<int>(k), down));
    if (k == Key::Count) return;
    keys_[static_cast<int>(k)].write(down);
    // Without this mark frameBegin would skip the key, and the write would not reach keyHeld or
    // the edge queries.
    unsettleKey(static_cast<int>(k));
}
bool Input::keyHeld(Key k) const {
    return k != Key::Count && keys_[static_cast<int>(k)].held;
}
bool Input::keyPressedThisFrame(Key k) const {
    return k != Key::Count && keys_[static_cast<int>(k)].pressed;
}
bool Input::keyReleasedThisFrame(Key k) const {
    return k != Key::Count && keys_[static_cast<int>(k)].released;
}

// ---- named buttons and axes -------------------------------------------------

const Input::Named* Input::findNamed(const std::array<Named, kMaxButtons>& table,
                                     std::string_view name) const {
    for (int i = 0; i < buttonCount_; ++i)
        if (table[i].name == name) return &table[i];
    return nullptr;
}

void Input::setButton(std::string_view name, bool down) {
    const ExternalInput tap(InputEvent::named(InputKind::Button, name, down));
    // The cast is sound because buttons_ belongs to this object, which is not const here.
    Named* b = const_cast<Named*>(findNamed(buttons_, name));
    if (!b) {
        if (buttonCount_ == kMaxButtons) {
            // One flag serves buttons and axes, so whichever table fills first gives the only
            // error line.
            if (!warnedFull_) log::error("Input: no room for virtual button '" + std::string(name) + "'");
            warnedFull_ = true;
            return;
        }
        // The first write of a name claims an entry. Queries claim none and report an unknown name
        // as not held.
        b = &buttons_[buttonCount_++];
        b->name = name;
    }
    b->state.write(down);
}

bool Input::held(std::string_view name) const {
    const Named* b = findNamed(buttons_, name);
    return b && b->state.held;
}
bool Input::pressedThisFrame(std::string_view name) const {
    const Named* b = findNamed(buttons_, name);
    return b && b->state.pressed;
}
bool Input::releasedThisFrame(std::string_view name) const {
    const Named* b = findNamed(buttons_, name);
    return b && b->state.released;
}

int Input::findAxis(std::string_view name) const {
    for (int i = 0; i < axisCount_; ++i)
        if (axes_[i].name == name) return i;
    return -1;
}

void Input::setAxis(std::string_view name, float value) {
    const ExternalInput tap(InputEvent::named(InputKind::Axis, name, 0, value));
    int i = findAxis(name);
    if (i < 0) {
        if (axisCount_ == kMaxAxes) {
            if (!warnedFull_) log::error("Input: no room for axis '" + std::string(name) + "'");
            warnedFull_ = true;
            return;
        }
        i = axisCount_++;
        axes_[i].name = name;
    }
    // Axes have no pending state: a new value is visible to axis() at once, even in the middle of
    // a frame.
    axes_[i].axis = value;
}

float Input::axis(std::string_view name) const {
    const int i = findAxis(name);
    return i < 0 ? 0.f : axes_[i].axis;
}

void Input::releaseAll() {
    const ExternalInput tap(InputEvent(InputKind::ReleaseAll));
    // touchEnd leaves order_ and orderCount_ alone, so the loop can run over them directly;
    // frameBegin removes the entries later.
    for (int i = 0; i < orderCount_; ++i) touchEnd(order_[i]);
    // Releases go through write, so what was down shows a normal release at the next frameBegin,
    // and what was up shows nothing new.
    for (auto& b : mouseButtons_) b.write(false);
    for (int k = 0; k < static_cast<int>(Key::Count); ++k) {
        keys_[static_cast<std::size_t>(k)].write(false);
        unsettleKey(k);
    }
    for (int i = 0; i < buttonCount_; ++i) buttons_[i].state.write(false);
    for (int i = 0; i < axisCount_; ++i) axes_[i].axis = 0.f;
}

}  // namespace vx
