/*
 * Turns SDL events into the engine's touches, keys, named buttons and axes. Events come in one by
 * one through handle, while beginFrame settles once per frame whether the mouse is captured for
 * aiming or moves a free pointer that acts as a touch. That choice rests on gameplayLive together
 * with the overlays, which are offered mouse presses ahead of the engine's event system. The held
 * and captured flags link the two paths: a press is remembered so that its release, a lost focus
 * or the end of live play can undo it.
 */
#include "app/InputBridge.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>

#include <SDL.h>
#include <glm/gtc/quaternion.hpp>

#include "app/Overlays.h"
#include "platform/engine/App.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EventSystem.h"
#include "platform/engine/Input.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/Render.h"
#include "platform/engine/UIControls.h"
#include "platform/fps/LookInput.h"
#include "platform/fps/PlayerAvatar.h"

namespace vx::shell {

namespace {

// Maps an SDL scancode, which names a key's place on the keyboard and not its letter, to the
// engine's Key. The range arithmetic needs Key to list A to Z, 1 to 9 and F1 to F12 without gaps
// and in SDL's order: SDL_SCANCODE_C lies two past A and so becomes Key::A plus 2. Key::Count
// means no match, which key() tests before it stores anything.
Key keyOf(int sc) {
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
        return static_cast<Key>(static_cast<int>(Key::A) + sc - SDL_SCANCODE_A);
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
        return static_cast<Key>(static_cast<int>(Key::Num1) + sc - SDL_SCANCODE_1);
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12)
        return static_cast<Key>(static_cast<int>(Key::F1) + sc - SDL_SCANCODE_F1);
    switch (sc) {
        case SDL_SCANCODE_0:
            return Key::Num0;
        case SDL_SCANCODE_SPACE:
            return Key::Space;
        case SDL_SCANCODE_RETURN:
            return Key::Enter;
        case SDL_SCANCODE_ESCAPE:
            return Key::Escape;
        case SDL_SCANCODE_TAB:
            return Key::Tab;
        case SDL_SCANCODE_BACKSPACE:
            return Key::Backspace;
        case SDL_SCANCODE_UP:
            return Key::Up;
        case SDL_SCANCODE_DOWN:
            return Key::Down;
        case SDL_SCANCODE_LEFT:
            return Key::Left;
        case SDL_SCANCODE_RIGHT:
            return Key::Right;
        case SDL_SCANCODE_LSHIFT:
            return Key::LeftShift;
        case SDL_SCANCODE_RSHIFT:
            return Key::RightShift;
        case SDL_SCANCODE_LCTRL:
            return Key::LeftCtrl;
        case SDL_SCANCODE_RCTRL:
            return Key::RightCtrl;
        case SDL_SCANCODE_LALT:
            return Key::LeftAlt;
        case SDL_SCANCODE_RALT:
            return Key::RightAlt;
        default:
            return Key::Count;
    }
}

// Named buttons of the shooter framework's bindings, by key.
const char* bindingOf(int sc) {
    // Each key here also has an entry in keyOf, so one press can report both a key state and a
    // named button. A null result means no binding.
    switch (sc) {
        case SDL_SCANCODE_R:
            return "reload";
        case SDL_SCANCODE_V:
            return "melee";
        case SDL_SCANCODE_B:
            return "firemode";
        case SDL_SCANCODE_F:
            return "flashlight";
        case SDL_SCANCODE_G:
            return "grenade";
        case SDL_SCANCODE_LSHIFT:
            return "sprint";
        case SDL_SCANCODE_SPACE:
            return "fire";
        case SDL_SCANCODE_Z:
            return "zoom";
        default:
            return nullptr;
    }
}

bool containsNoCase(std::string_view s, std::string_view what) {
    return std::search(s.begin(), s.end(), what.begin(), what.end(), [](char a, char b) {
               // tolower is undefined for most negative values, which a plain char can hold, hence
               // the casts.
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           }) != s.end();
}

// A panel is up when a button with its own bindings (beyond pausing) can be
// pressed: level start, pause, completion and failure panels all have them;
// the HUD's pause button and the bare touch controls do not count.
bool panelButtonUp(Engine& engine) {
    for (Component* c : engine.components()) {
        auto* b = dynamic_cast<Button*>(c);
        if (!b || b->onClick.empty() || !b->interactable || !b->isActiveAndEnabled()) continue;
        // One binding aimed elsewhere is enough to make this a panel button. A target holding both
        // words, pause and revive, counts as elsewhere too.
        bool pauseOnly = true;
        for (const ButtonBinding& bind : b->onClick)
            if (!containsNoCase(bind.target, "pause") || containsNoCase(bind.target, "revive"))
                pauseOnly = false;
        if (!pauseOnly) return true;
    }
    return false;
}

// Searches depth first from g itself. An inactive object ends its branch at once, and the depth
// limit stops the walk 12 levels below the start.
bool hasActiveButton(const GameObject& g, int depth = 0) {
    if (depth > 12 || !g.activeInHierarchy()) return false;
    if (const Button* b = g.getComponent<Button>(); b && b->enabled() && b->interactable) return true;
    for (Transform* ch : g.transform().children())
        if (hasActiveButton(ch->gameObject(), depth + 1)) return true;
    return false;
}

}  // namespace

bool InputBridge::cinematic() {
    const Camera* top = Camera::top();
    return top && top != Camera::main();
}

// Tests player, camera and clock first and leaves the scan of components and the pick for last.
// Overlays are not looked at here, since the function is static; beginFrame adds that test.
bool InputBridge::gameplayLive(Engine& engine) {
    fps::PlayerAvatar* player = fps::PlayerAvatar::instance.get();
    if (!player || !player->isActiveAndEnabled() || player->hitPoints <= 0.f) return false;
    if (cinematic()) return false;
    if (engine.clock().timeScale <= 0.f || panelButtonUp(engine)) return false;
    // A dialog covering the screen (it holds buttons) wants the cursor.
    const float w = static_cast<float>(app().screenWidth), h = static_cast<float>(app().screenHeight);
    // Starts at the object under the screen centre and climbs through its parents. The first
    // rectangle that covers at least 80 percent of both sides decides, for example 1536 by 864 on
    // a 1920 by 1080 screen; smaller ones are passed over. If none is that large, play counts as
    // live.
    for (GameObject* g = engine.service<EventSystem>().pick(w * 0.5f, h * 0.5f); g; g = g->parent()) {
        const UIRect* r = g->getComponent<UIRect>();
        if (!r) continue;
        const ScreenRect s = r->computeRect();
        if (s.w >= 0.8f * w && s.h >= 0.8f * h) return !hasActiveButton(*g);
    }
    return true;
}

glm::vec2 InputBridge::toScreen(int x, int y) const {
    // SDL counts y down from the top, the engine up from the bottom. With a scale of 2 and a
    // height of 1440, the window point (100, 50) becomes (200, 1340).
    return {static_cast<float>(x) * sx_, static_cast<float>(h_) - static_cast<float>(y) * sy_};
}

void InputBridge::setCapture(bool on) {
    // beginFrame calls this each frame, so without this return a free cursor would be warped to
    // the centre over and over.
    if (on == captured_) return;
    captured_ = on;
    SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
    if (!on && window_) {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window_, &ww, &wh);
        SDL_WarpMouseInWindow(window_, ww / 2, wh / 2);
    }
}

void InputBridge::releaseGameplayButtons(Engine& engine) {
    Input& in = engine.service<Input>();
    if (fireHeld_) in.setButton("fire", false);
    if (zoomHeld_) in.setButton("zoom", false);
    fireHeld_ = zoomHeld_ = false;
}

void InputBridge::beginFrame(Engine& engine, double realDt) {
    const bool live = gameplayLive(engine) && !overlays_.blocking();
    // Only the step from live to not live acts. Clearing cursorFreed_ makes the next stretch of
    // play start with the mouse captured, even if Tab had freed it before.
    if (!live && wasLive_) {
        releaseGameplayButtons(engine);
        cursorFreed_ = false;
    }
    wasLive_ = live;
    const bool focused = window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS);
    // A mouse press that is still down delays capture, so a button clicked on a panel gets its
    // release before the pointer goes away.
    setCapture(live && !cursorFreed_ && focused && !touchDown_);
    // wheelIdle_ counts only while a wheel drag is open, and turnZoomRing sets it back to 0.
    // Notches less than 0.3 s apart thus share one drag; after that pause the touch is lifted.
    if (wheelTouch_ && (wheelIdle_ += realDt) > 0.3) {
        engine.service<EventSystem>().touchEnd();
        wheelTouch_ = false;
    }
    if (captured_)
        engine.service<Input>().setMousePosition({app().screenWidth * 0.5f, app().screenHeight * 0.5f});
}

// The phone's back key: the ad or dialog on top closes; otherwise the game
// hears the player's "pause" binding (a running level pauses, the pause panel
// resumes). Taps no button, so it never brings up an ad of its own.
void InputBridge::escape(Engine& engine) {
    if (overlays_.back()) return;
    Input& in = engine.service<Input>();
    in.setButton("pause", true);
    in.setButton("pause", false);
}

namespace {

// A reflected number of a component (scene data such as the zoom ring's bounds),
// or `fallback` when the type has no such numeric field.
double numberOf(Component& c, std::string_view name, double fallback) {
    const TypeInfo& t = c.type();
    const FieldInfo* f = t.field(name);
    double v = fallback;
    if (f && !f->isProperty() && !f->isStatic) toNumber(*f->type, f->address(t.self(&c)), v);
    return v;
}

// The ring's turn about the screen axis, degrees.
float ringAngle(const GameObject& ring) {
    const GameObject* pivot = ring.parent() ? ring.parent() : &ring;
    const glm::quat q = pivot->transform().rotation();
    // For a turn about z alone, z is the sine and w the cosine of half the angle. At 90 degrees
    // both are 0.707, atan2 gives 45 and doubling restores 90.
    return glm::degrees(2.f * std::atan2(q.z, q.w));
}

}  // namespace

bool InputBridge::turnZoomRing(Engine& engine, float y) {
    Component* ring = nullptr;
    for (Component* c : engine.components())
        if (c && c->type().name == "ScopeZoomHandler" && c->isActiveAndEnabled()) {
            ring = c;
            break;
        }
    UIRect* r = ring ? ring->gameObject().getComponent<UIRect>() : nullptr;
    if (!r) return false;
    EventSystem& events = engine.service<EventSystem>();
    // The ring's range (its bounds are sines of half the turn) in ten notches.
    const double hi = std::clamp(numberOf(*ring, "MaxPositive", 0.5), -1.0, 1.0);
    const double lo = std::clamp(numberOf(*ring, "MaxNegative", -0.5), -1.0, 1.0);
    // With the fallback bounds 0.5 and -0.5, asin gives 30 and -30 degrees, twice the difference
    // is 120, and a notch is 12 degrees. The clamps above keep asin within its domain.
    const float notch = static_cast<float>(glm::degrees(2.0 * (std::asin(hi) - std::asin(lo)))) / 10.f;
    const int dir = y > 0.f ? 1 : -1;
    const float threshold = events.dragThreshold + 1.f;
    // Fractions round to whole notches with at least one: 0.3 turns one notch, 2.6 turns three.
    for (int n = 0; n < std::max(1, static_cast<int>(std::lround(std::abs(y)))); ++n) {
        // A finger on the ring, dragged the notch's way: a fresh touch for each change
        // of direction, since the ring compares with where the drag began.
        if (!wheelTouch_ || wheelDir_ != dir || wheelAt_.y < 0.f || wheelAt_.y > app().screenHeight) {
            // An open drag has to be lifted before a new one begins at the ring's centre. Besides
            // a change of direction, a touch point that has run off the top or bottom of the
            // screen leads here.
            if (wheelTouch_) events.touchEnd();
            const ScreenRect s = r->computeRect();
            wheelAt_ = {s.x + s.w * 0.5f, s.y + s.h * 0.5f};
            events.touchBegin(wheelAt_.x, wheelAt_.y);
            wheelAt_.y += dir * threshold;
            events.touchMove(wheelAt_.x, wheelAt_.y);
            wheelTouch_ = true;
            wheelDir_ = dir;
        }
        // Each movement is one zoom step; step until the notch's turn is made, the
        // ring stops at its bound, or the frozen game turns it no further.
        const float start = ringAngle(ring->gameObject());
        float last = start;
        // At 2 pixels a step the cap allows 400 pixels per notch. The factor 0.999 accepts a turn
        // that rounding leaves just short, and an angle equal to the last one means the ring no
        // longer moves.
        for (int i = 0; i < 200; ++i) {
            wheelAt_.y += dir * 2.f;
            events.touchMove(wheelAt_.x, wheelAt_.y);
            const float a = ringAngle(ring->gameObject());
            if (std::abs(a - start) >= notch * 0.999f || a == last) break;
            last = a;
        }
    }
    wheelIdle_ = 0.0;
    return true;
}

void InputBridge::wheel(Engine& engine, float y) {
    // A ring that took the wheel uses it up: neither the engine's scroll value nor a list sees it.
    if (turnZoomRing(engine, y)) return;
    engine.service<Input>().addScroll(y);
    // Scroll the list under the pointer.
    for (Component* c : engine.components()) {
        auto* bar = dynamic_cast<Scrollbar*>(c);
        if (!bar || !bar->isActiveAndEnabled() || !bar->interactable) continue;
        UIRect* content = bar->content.get();
        GameObject* port = content ? content->gameObject().parent() : nullptr;
        UIRect* pr = port ? port->getComponent<UIRect>() : nullptr;
        UIRect* own = bar->gameObject().getComponent<UIRect>();
        const bool over =
            (pr && pr->computeRect().contains(pointer_)) || (own && own->computeRect().contains(pointer_));
        if (!over) continue;
        // The step grows with the handle: size 0.5 moves 0.175 per notch, while size 0.05 would
        // give 0.0175 and gets the minimum of 0.04.
        const float step = std::max(0.04f, bar->size() * 0.35f);
        const bool vertical =
            bar->direction == SlideDirection::BottomToTop || bar->direction == SlideDirection::TopToBottom;
        // Wheel up shows earlier entries: towards the top of a vertical list.
        const float sign = (vertical && bar->direction == SlideDirection::BottomToTop) ? 1.f : -1.f;
        bar->setValue(bar->value() + sign * y * step);
        return;
    }
}

void InputBridge::key(Engine& engine, int sc, bool down, bool repeat) {
    Input& in = engine.service<Input>();
    // The raw key state is stored ahead of the overlay test, so it stays current even while an
    // overlay blocks the rest. Repeats are dropped, as the state hasn't changed.
    if (const Key k = keyOf(sc); k != Key::Count && !repeat) in.setKey(k, down);
    if (repeat) return;
    if (sc == SDL_SCANCODE_F11 && down) toggleFullscreen_ = true;
    if (sc == SDL_SCANCODE_F12 && down) screenshot_ = true;
    if (overlays_.blocking()) {
        if (down && (sc == SDL_SCANCODE_ESCAPE || sc == SDL_SCANCODE_RETURN)) overlays_.back();
        return;
    }
    if (sc == SDL_SCANCODE_ESCAPE && down) {
        escape(engine);
        return;
    }
    if (sc == SDL_SCANCODE_TAB && down && gameplayLive(engine)) {
        cursorFreed_ = !cursorFreed_;
        return;
    }
    // A press is held back during a cinematic, but a release goes through, so a button held when
    // the cinematic began doesn't stay down.
    if (const char* name = bindingOf(sc); name && (!down || !cinematic())) in.setButton(name, down);
    // Movement keys as the framework's axes.
    const Uint8* ks = SDL_GetKeyboardState(nullptr);
    const float h = (ks[SDL_SCANCODE_D] || ks[SDL_SCANCODE_RIGHT] ? 1.f : 0.f) -
                    (ks[SDL_SCANCODE_A] || ks[SDL_SCANCODE_LEFT] ? 1.f : 0.f);
    const float v = (ks[SDL_SCANCODE_W] || ks[SDL_SCANCODE_UP] ? 1.f : 0.f) -
                    (ks[SDL_SCANCODE_S] || ks[SDL_SCANCODE_DOWN] ? 1.f : 0.f);
    const bool still = cinematic();
    in.setAxis("Horizontal", still ? 0.f : h);
    in.setAxis("Vertical", still ? 0.f : v);
}

void InputBridge::finger(Engine& engine, const SDL_Event& e) {
    EventSystem& events = engine.service<EventSystem>();
    const glm::vec2 at{e.tfinger.x * static_cast<float>(app().screenWidth),
                       (1.f - e.tfinger.y) * static_cast<float>(app().screenHeight)};
    int slot = -1;
    for (int i = 1; i < Input::kMaxTouches; ++i)
        if (fingers_[i].used && fingers_[i].id == static_cast<long long>(e.tfinger.fingerId)) slot = i;
    if (e.type == SDL_FINGERDOWN) {
        if (slot < 0)
            for (int i = 1; i < Input::kMaxTouches && slot < 0; ++i)
                if (!fingers_[i].used) slot = i;
        if (slot < 0) return;  // more fingers than the engine tracks
        FingerSlot& f = fingers_[slot];
        f = {true, static_cast<long long>(e.tfinger.fingerId), overlays_.blocking()};
        if (f.overlay)
            f.overlay = overlays_.pointerDown(at);
        else
            events.touchBegin(slot, at.x, at.y);
        return;
    }
    if (slot < 0) return;
    FingerSlot& f = fingers_[slot];
    if (e.type == SDL_FINGERMOTION) {
        if (!f.overlay) events.touchMove(slot, at.x, at.y);
        return;
    }
    if (f.overlay) {
        overlays_.pointerUp(at);
    } else {
        // The touch is moved to the lifting point first, so the release is judged there and not at
        // the last motion event.
        events.touchMove(slot, at.x, at.y);
        events.touchEnd(slot);
    }
    f = FingerSlot{};
}

void InputBridge::endFingers(Engine& engine) {
    for (int i = 1; i < Input::kMaxTouches; ++i)
        if (fingers_[i].used) {
            if (!fingers_[i].overlay) engine.service<EventSystem>().touchEnd(i);
            fingers_[i] = FingerSlot{};
        }
}

void InputBridge::windowEvent(Engine& engine, int event) {
    switch (event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
            focused_ = false;
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            focused_ = true;
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            minimised_ = true;
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            minimised_ = false;
            break;
        case SDL_WINDOWEVENT_HIDDEN:
            hidden_ = true;
            break;
        case SDL_WINDOWEVENT_SHOWN:
            hidden_ = false;
            break;
        default:
            return;
    }
    // The background flags are kept apart because their events overlap. After a minimise with loss
    // of focus, RESTORED clears only minimised_, and the engine is still told to pause until focus
    // returns as well.
    engine.applicationPause(inBackground());
}

bool InputBridge::handle(Engine& engine, const SDL_Event& e) {
    EventSystem& events = engine.service<EventSystem>();
    Input& in = engine.service<Input>();
    switch (e.type) {
        case SDL_QUIT:
            return false;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                // Mouse and finger touches and held buttons are let go before windowEvent pauses
                // the engine, because releases that happen in another window may never arrive
                // here.
                if (touchDown_) events.touchEnd();
                touchDown_ = false;
                endFingers(engine);
                releaseGameplayButtons(engine);
                in.releaseAll();
                setCapture(false);
            }
            windowEvent(engine, e.window.event);
            return true;
        // The phone's application events (SDL sends them on Android and iOS).
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERBACKGROUND:
            osBackground_ = true;
            engine.applicationPause(inBackground());
            return true;
        case SDL_APP_DIDENTERFOREGROUND:
            osBackground_ = false;
            engine.applicationPause(inBackground());
            return true;
        case SDL_APP_LOWMEMORY:
            engine.lowMemory();
            return true;
        case SDL_APP_TERMINATING:
            engine.applicationPause(true);  // flushes the saved values
            return false;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            finger(engine, e);
            return true;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return true;
            if (captured_) {
                if (auto* player = fps::PlayerAvatar::instance.get())
                    if (fps::LookInput* look = player->lookComponent.get();
                        look && look->isActiveAndEnabled()) {
                        // Finer aim while zoomed: the turn follows the field of view.
                        float fov = 60.f;
                        if (const Camera* cam = Camera::main()) fov = cam->fieldOfView;
                        // At a field of view of 60 a pixel turns by 0.11, at 15 by 0.0275. The
                        // clamp stops the factor at 0.0055 for very narrow views, so the aim
                        // doesn't freeze, and at 0.165 for wide ones.
                        const float k = 0.11f * std::clamp(fov / 60.f, 0.05f, 1.5f);
                        look->turn(static_cast<float>(e.motion.xrel) * k,
                                   static_cast<float>(e.motion.yrel) * k, player->zoomed);
                    }
                return true;
            }
            pointer_ = toScreen(e.motion.x, e.motion.y);
            in.setMousePosition(pointer_);
            if (touchDown_ && !overlayPress_) events.touchMove(pointer_.x, pointer_.y);
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) return true;
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            if (captured_) {
                if (e.button.button == SDL_BUTTON_LEFT) {
                    in.setButton("fire", down);
                    fireHeld_ = down;
                } else if (e.button.button == SDL_BUTTON_RIGHT) {
                    in.setButton("zoom", down);
                    zoomHeld_ = down;
                }
                return true;
            }
            pointer_ = toScreen(e.button.x, e.button.y);
            in.setMousePosition(pointer_);
            if (e.button.button == SDL_BUTTON_RIGHT && !overlays_.blocking() && (!down || !cinematic())) {
                in.setButton("zoom", down);
                zoomHeld_ = down;
                return true;
            }
            if (e.button.button != SDL_BUTTON_LEFT) return true;
            if (down) {
                // The overlays see the press first, and their answer is kept until the release, so
                // both ends of a click go to the same side.
                overlayPress_ = overlays_.pointerDown(pointer_);
                if (!overlayPress_) {
                    // The wheel's drag uses the same touch as the mouse. If the flag stayed set,
                    // beginFrame would end this press once the wheel had been idle for 0.3 s.
                    if (wheelTouch_) wheelTouch_ = false;
                    events.touchBegin(pointer_.x, pointer_.y);
                }
                touchDown_ = true;
            } else if (touchDown_) {
                if (overlayPress_)
                    overlays_.pointerUp(pointer_);
                else {
                    events.touchMove(pointer_.x, pointer_.y);
                    events.touchEnd();
                }
                touchDown_ = overlayPress_ = false;
            }
            return true;
        }
        case SDL_MOUSEWHEEL:
            if (e.wheel.which == SDL_TOUCH_MOUSEID) return true;
            if (!overlays_.blocking())
                wheel(engine, e.wheel.preciseY != 0.f ? e.wheel.preciseY : static_cast<float>(e.wheel.y));
            return true;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            key(engine, e.key.keysym.scancode, e.type == SDL_KEYDOWN, e.key.repeat != 0);
            return true;
        default:
            return true;
    }
}

}  // namespace vx::shell
