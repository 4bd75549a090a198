/*
 * Keeps an animator's parameters and a clock for each layer's state. The set calls only store
 * values and mark them changed, while play and crossFade switch a layer at once. Once a frame
 * AnimatorSystem calls advance on its enabled animators, which applies the `when` conditions, then
 * uses up triggers, then moves the clocks and replaces states that have ended. State names are
 * looked up in the animator's own list first and in the system's shared table after that.
 */
#include "platform/engine/Animator.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/engine/Log.h"

namespace vx {

VX_REFLECT_RECORD(AnimatorState, AnimatorState, "AnimatorState") {
    VX_FIELD(name);
    VX_FIELD(length);
    VX_FIELD(layer);
    VX_FIELD(loop);
    VX_FIELD(next);
    VX_FIELD(when);
    VX_FIELD(fade);
}

// An empty vector leaves the pointer null, which read() treats as an empty list, so no storage is
// allocated for it.
AnimatorStateList::AnimatorStateList(std::vector<AnimatorState> states)
    : list_(states.empty() ? nullptr : std::make_shared<std::vector<AnimatorState>>(std::move(states))) {}

AnimatorStateList::AnimatorStateList(std::initializer_list<AnimatorState> states)
    : AnimatorStateList(std::vector<AnimatorState>(states)) {}

// A use count above 1 means another list holds the same storage, so it is copied before the caller
// may write. References and iterators taken earlier through const access then still point into the
// old storage, not into the list being edited.
std::vector<AnimatorState>& AnimatorStateList::edit() {
    if (!list_)
        list_ = std::make_shared<std::vector<AnimatorState>>();
    else if (list_.use_count() > 1)
        list_ = std::make_shared<std::vector<AnimatorState>>(*list_);
    return *list_;
}

// The writable element access goes through the non-const operator[] and so gives the animator its
// own list; the last entry reads through const and leaves the list shared.
const ListOps& AnimatorStateList::vxListOps() {
    static const ListOps ops{
        [](const void* l) { return static_cast<const AnimatorStateList*>(l)->size(); },
        [](void* l, std::size_t i) -> void* { return &(*static_cast<AnimatorStateList*>(l))[i]; },
        [](void* l, std::size_t n) { static_cast<AnimatorStateList*>(l)->resize(n); },
        [](const void* l, std::size_t i) -> const void* {
            return &(*static_cast<const AnimatorStateList*>(l))[i];
        },
    };
    return ops;
}

const std::vector<std::string>& vxEnumNames(AnimParamKind) {
    static const std::vector<std::string> n{"Bool", "Int", "Float", "Trigger"};
    return n;
}

VX_REFLECT_RECORD(AnimatorParam, AnimatorParam, "AnimatorParam") {
    VX_FIELD(name);
    VX_FIELD(kind);
    VX_FIELD(value);
}

VX_REFLECT(Animator) {
    VX_FIELD(speed);
    VX_FIELD(updateUnscaled);
    VX_FIELD(states);
    VX_FIELD(parameters);
    VX_PROPERTY("triggers", triggersFired);
    VX_PROPERTY("state", stateName);
    VX_PROPERTY("normalizedTime", normalizedTime);
    VX_PROPERTY("initialized", isInitialized);
    VX_OP(setTrigger);
    VX_OP(resetTrigger);
    VX_OP(setBool);
    VX_OP(setInteger);
    VX_OP(setFloat);
    VX_OP(play);
}

// ---- parameters -------------------------------------------------------------

AnimatorParam* Animator::findParam(std::string_view name) {
    for (auto& p : parameters)
        if (p.name == name) return &p;
    return nullptr;
}

const AnimatorParam* Animator::findParam(std::string_view name) const {
    for (auto& p : parameters)
        if (p.name == name) return &p;
    return nullptr;
}

// Marks the parameters changed even if the caller writes the same value again. An existing entry
// keeps its declared kind whichever setter is used. The returned reference holds only until the
// next new name is added, since push_back may move the entries.
AnimatorParam& Animator::param(std::string_view name, AnimParamKind kind) {
    paramsChanged_ = true;
    if (AnimatorParam* p = findParam(name)) return *p;
    parameters.push_back({std::string(name), kind, 0.f});
    return parameters.back();
}

void Animator::setBool(std::string_view name, bool v) {
    param(name, AnimParamKind::Bool).value = v ? 1.f : 0.f;
}
bool Animator::getBool(std::string_view name) const {
    const AnimatorParam* p = findParam(name);
    return p && p->value != 0.f;
}
void Animator::setInteger(std::string_view name, int v) {
    // Values are stored as float, which is exact for integers up to 16777216 in size; 16777217
    // would read back as 16777216.
    param(name, AnimParamKind::Int).value = static_cast<float>(v);
}
int Animator::getInteger(std::string_view name) const {
    const AnimatorParam* p = findParam(name);
    return p ? static_cast<int>(p->value) : 0;
}
void Animator::setFloat(std::string_view name, float v) {
    param(name, AnimParamKind::Float).value = v;
}
float Animator::getFloat(std::string_view name) const {
    const AnimatorParam* p = findParam(name);
    return p ? p->value : 0.f;
}

void Animator::setTrigger(std::string_view name) {
    param(name, AnimParamKind::Trigger).value = 1.f;
    // Ring of strings: assigning reuses their capacity, so steady firing allocates nothing.
    history_[historyCount_ % kTriggerHistory].assign(name);
    ++historyCount_;
}

void Animator::resetTrigger(std::string_view name) {
    if (AnimatorParam* p = findParam(name)) p->value = 0.f;
}

bool Animator::isTriggerSet(std::string_view name) const {
    const AnimatorParam* p = findParam(name);
    return p && p->kind == AnimParamKind::Trigger && p->value != 0.f;
}

std::vector<std::string> Animator::triggersFired() const {
    // With 70 fired and no clear, `from` is 70 - 64 = 6: entries 6 to 63 come from their own slots
    // and 64 to 69 from slots 0 to 5, which they overwrote. After a clear at 68, only the last two
    // are returned.
    const int from = std::max(historyBase_, historyCount_ - kTriggerHistory);
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(historyCount_ - from));
    for (int i = from; i < historyCount_; ++i) out.push_back(history_[i % kTriggerHistory]);
    return out;
}

// Only moves the start mark, so triggerCount goes on counting and the slots keep their storage.
void Animator::clearTriggerHistory() {
    historyBase_ = historyCount_;
}

// ---- states -----------------------------------------------------------------

const AnimatorState* Animator::findState(std::string_view name) const {
    // An entry in the animator's own list takes precedence over a shared one of the same name. The
    // layer plays no part in the look-up: the first entry with the name is the answer.
    for (auto& s : states)
        if (s.name == name) return &s;
    if (!Engine::hasCurrent() || name.empty()) return nullptr;
    const AnimatorSystem* shared = Engine::current().findService<AnimatorSystem>();
    return shared ? shared->sharedState(name) : nullptr;
}

const AnimatorState* Animator::defaultState(int layer) const {
    for (auto& s : states)
        if (s.layer == layer) return &s;
    return nullptr;
}

// Layers 0 and 2 in the list give a count of 3, and an empty list gives 1. The cap keeps the count
// within the layers_ array. The list's address and size are remembered so that layerCount can tell
// when to count again.
int Animator::countLayers() const {
    const std::vector<AnimatorState>& list = states.vector();
    int n = 1;
    for (auto& s : list) n = std::max(n, s.layer + 1);
    layerCount_ = std::min(n, kMaxLayers);
    countedStates_ = list.data();
    countedSize_ = list.size();
    return layerCount_;
}

const AnimatorState* Animator::stateOf(const Layer& l) const {
    const std::vector<AnimatorState>& list = states.vector();
    // The remembered index is only a hint, since the layer's state or the list may have changed;
    // the name comparison confirms it before use.
    if (l.stateIndex < list.size() && list[l.stateIndex].name == l.state) return &list[l.stateIndex];
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].name == l.state) {
            l.stateIndex = i;
            return &list[i];
        }
    return findState(l.state);
}

namespace {
// The result is above zero even for a null state, so callers can divide by it.
float lengthOf(const AnimatorState* s) {
    return s && s->length > 0.f ? s->length : 1.f;
}
}  // namespace

// Starting a layer this way does not raise serial_. A layer with no state in the list starts with
// an empty name.
void Animator::ensureStarted(int layer) {
    Layer& l = layers_[layer];
    if (l.started) return;
    const AnimatorState* d = defaultState(layer);
    l.state.assign(d ? std::string_view(d->name) : std::string_view());
    l.time = 0.f;
    l.started = true;
}

void Animator::play(std::string_view state, int layer, float normalizedTime) {
    if (layer < 0 || layer >= kMaxLayers) {
        log::error("Animator '" + gameObject().name() + "': no layer " + std::to_string(layer));
        return;
    }
    Layer& l = layers_[layer];
    l.state.assign(state);
    // Half-way into a 2 s state is 1 s. NaN counts as the start, because it would otherwise spread
    // through every later time sum.
    l.time = (std::isnan(normalizedTime) ? 0.f : normalizedTime) * lengthOf(findState(state));
    l.started = true;
    // A direct play is a hard cut, so a fade still under way is dropped.
    l.from.clear();
    if (layer == 0) ++serial_;
}

void Animator::crossFade(std::string_view state, float duration, int layer) {
    if (layer < 0 || layer >= kMaxLayers) {
        log::error("Animator '" + gameObject().name() + "': no layer " + std::to_string(layer));
        return;
    }
    // Gives a layer that has not been updated yet its default state, so that there is something to
    // fade from.
    ensureStarted(layer);
    enter(layer, state, duration);
}

void Animator::enter(int layer, std::string_view state, float fadeSeconds) {
    Layer& l = layers_[layer];
    // Written as a negation so that a NaN duration also ends up as a plain play. A layer with an
    // empty state has nothing to fade out.
    if (!(fadeSeconds > 0.f) || l.state.empty()) {
        play(state, layer, 0.f);
        return;
    }
    // The state fading out keeps its own time running under the new one.
    l.from.swap(l.state);
    l.fromTime = l.time;
    // After the swap this string holds the name from any earlier fade. Overwriting it ends that
    // fade, so a layer blends at most two states.
    l.state.assign(state);
    l.time = 0.f;
    l.fadeTime = 0.f;
    l.fadeLength = fadeSeconds;
    l.started = true;
    if (layer == 0) ++serial_;
}

void Animator::followConditions() {
    const int n = layerCount();
    for (int layer = 0; layer < n; ++layer) {
        const AnimatorState* want = nullptr;
        bool any = false;
        // as_const matters here: a plain loop would call the non-const begin() and give each
        // animator its own copy of a shared list.
        for (const AnimatorState& s : std::as_const(states)) {
            if (s.layer != layer || s.when.empty()) continue;
            any = true;
            if (getBool(s.when)) {
                want = &s;
                break;
            }
        }
        // A layer without any `when` state is left entirely to play, triggers and state ends.
        if (!any) continue;
        ensureStarted(layer);
        Layer& l = layers_[layer];
        if (want) {
            // The name check lets a state that is already playing run on; entering it again would
            // restart it at each parameter write.
            if (l.state != want->name) enter(layer, want->name, want->fade);
            continue;
        }
        // Nothing holds: a state its parameter brought on gives way to the default.
        const AnimatorState* cur = findState(l.state);
        const AnimatorState* def = defaultState(layer);
        // Only a state that has a `when` of its own is sent back, so one started by play without a
        // condition runs on. The fade length is that of the state being left. If the default is
        // itself the current state, nothing happens.
        if (cur && !cur->when.empty() && def && def != cur) enter(layer, def->name, cur->fade);
    }
}

// For a layer not yet started this reports the default state at time 0 without starting it. A 2 s
// looping state at 3 s gives normalizedTime 1.5. The name is a view into the layer or the state
// list, so it must not be kept past a change to either.
AnimatorStateInfo Animator::currentState(int layer) const {
    AnimatorStateInfo info;
    if (layer < 0 || layer >= kMaxLayers) return info;
    const Layer& l = layers_[layer];
    const AnimatorState* s = nullptr;
    if (l.started) {
        info.name = l.state;
        s = stateOf(l);
    } else if ((s = defaultState(layer))) {
        info.name = s->name;
    }
    info.length = lengthOf(s);
    info.loop = s ? s->loop : true;
    info.normalizedTime = l.started ? l.time / info.length : 0.f;
    info.seconds = l.started ? l.time : 0.f;
    return info;
}

std::string_view Animator::currentStateName(int layer) const {
    if (layer < 0 || layer >= kMaxLayers) return {};
    const Layer& l = layers_[layer];
    if (l.started) return l.state;
    const AnimatorState* s = defaultState(layer);
    return s ? std::string_view(s->name) : std::string_view();
}

float Animator::currentStateSeconds(int layer) const {
    if (layer < 0 || layer >= kMaxLayers) return 0.f;
    const Layer& l = layers_[layer];
    return l.started ? l.time : 0.f;
}

// 0.1 s into a 0.25 s fade the weight is 0.4. Without a fade the result has an empty `from` and
// full weight.
AnimatorFade Animator::fade(int layer) const {
    AnimatorFade f;
    if (layer < 0 || layer >= kMaxLayers) return f;
    const Layer& l = layers_[layer];
    if (l.from.empty() || l.fadeLength <= 0.f) return f;
    f.from = l.from;
    f.fromSeconds = l.fromTime;
    f.weight = std::clamp(l.fadeTime / l.fadeLength, 0.f, 1.f);
    return f;
}

// Conditions run before triggers, so when both pick a state for one layer in the same update, the
// trigger's state is the one left playing. Either then already receives this update's step.
void Animator::advance(float dt) {
    initialized_ = true;
    if (paramsChanged_) {
        paramsChanged_ = false;
        followConditions();
    }
    for (auto& p : parameters) {
        if (p.kind != AnimParamKind::Trigger || p.value == 0.f) continue;
        // A trigger that names no known state stays set for game code to read. If several hit one
        // layer in the same update, all are used up and the last in parameter order remains. The
        // layer is clamped because play rejects one out of range.
        if (const AnimatorState* s = findState(p.name)) {
            p.value = 0.f;
            play(s->name, std::clamp(s->layer, 0, kMaxLayers - 1));
        }
    }
    const float step = dt * speed;
    const int n = layerCount();
    for (int i = 0; i < kMaxLayers; ++i) {
        if (i >= n && !layers_[i].started) continue;  // a layer only played into
        ensureStarted(i);
        Layer& l = layers_[i];
        // A negative speed runs the state backwards and stops at its start.
        l.time = std::max(0.f, l.time + step);
        if (!l.from.empty()) {
            l.fromTime = std::max(0.f, l.fromTime + step);
            // The absolute value lets a fade finish when the speed is negative too.
            l.fadeTime += std::abs(step);
            if (l.fadeTime >= l.fadeLength) l.from.clear();
        }
        const AnimatorState* s = stateOf(l);
        // A name found in neither table gives a null state here, so it is never ended and its time
        // just runs on.
        if (s && !s->loop && !s->next.empty() && l.time >= lengthOf(s)) {
            const AnimatorState* next = findState(s->next);
            l.state.assign(next ? std::string_view(next->name) : std::string_view(s->next));
            // Time past the end is dropped: a 1 s state reaching 1.03 s starts its successor at 0,
            // not 0.03. At most one state ends per layer and update.
            l.time = 0.f;
            if (i == 0) ++serial_;
        } else if (s && !s->loop && l.time >= lengthOf(s)) {
            const AnimatorState* next = defaultState(i);
            // Without a default the same state starts over from 0. The serial still goes up, as
            // this counts as a new start.
            if (next) l.state.assign(next->name);
            l.time = 0.f;
            if (i == 0) ++serial_;
        }
    }
}

// ---- console ----------------------------------------------------------------

bool Animator::getDynamic(std::string_view path, std::string& out) const {
    // "float.Speed" splits into the kind "float" and the name "Speed". Only the first dot splits,
    // so a name may contain dots itself. An unwritten name still succeeds and shows false or 0;
    // only an unknown kind or a missing dot fails.
    const std::size_t dot = path.find('.');
    if (dot == std::string_view::npos) return false;
    const std::string_view kind = path.substr(0, dot), name = path.substr(dot + 1);
    if (kind == "bool")
        out = getBool(name) ? "true" : "false";
    else if (kind == "int")
        out = std::to_string(getInteger(name));
    else if (kind == "float")
        out = formatFloat(getFloat(name));
    else if (kind == "trigger")
        out = isTriggerSet(name) ? "true" : "false";
    else
        return false;
    return true;
}

// False with `error` untouched means the path is not a parameter path; false with a message means
// the value did not parse.
bool Animator::setDynamic(std::string_view path, std::string_view value, std::string& error) {
    const std::size_t dot = path.find('.');
    if (dot == std::string_view::npos) return false;
    const std::string_view kind = path.substr(0, dot), name = path.substr(dot + 1);
    if (kind == "bool" || kind == "trigger") {
        bool on;
        if (value == "true" || value == "1")
            on = true;
        else if (value == "false" || value == "0")
            on = false;
        else {
            error = "expected true or false, got '" + std::string(value) + "'";
            return false;
        }
        if (kind == "bool")
            setBool(name, on);
        else if (on)
            setTrigger(name);
        else
            resetTrigger(name);
        return true;
    }
    if (kind == "int") {
        long long v;
        if (!parseInt(value, v)) {
            error = "expected an integer, got '" + std::string(value) + "'";
            return false;
        }
        setInteger(name, static_cast<int>(v));
        return true;
    }
    if (kind == "float") {
        double v;
        if (!parseNumber(value, v)) {
            error = "expected a number, got '" + std::string(value) + "'";
            return false;
        }
        setFloat(name, static_cast<float>(v));
        return true;
    }
    return false;
}

// ---- lifecycle and service --------------------------------------------------

void Animator::awake() {
    parameters.reserve(parameters.size() + kSpareParameters);
}

void Animator::onEnable() {
    if (Engine::hasCurrent()) Engine::current().service<AnimatorSystem>().add(this);
}

void Animator::onDisable() {
    // Comes before the engine check so that the flag is cleared even when no engine is current.
    initialized_ = false;
    if (!Engine::hasCurrent()) return;
    if (AnimatorSystem* s = Engine::current().findService<AnimatorSystem>()) s->remove(this);
}

void AnimatorSystem::add(Animator* a) {
    // An animator that is not registered has slot -1, which as an unsigned value lies beyond any
    // list size. Adding one twice changes nothing.
    if (a->systemSlot_ < animators_.size() && animators_[a->systemSlot_].get() == a) return;
    a->systemSlot_ = animators_.size();
    animators_.emplace_back(a);
}

void AnimatorSystem::remove(Animator* a) {
    if (a->systemSlot_ >= animators_.size() || animators_[a->systemSlot_].get() != a) return;
    // Emptying the slot instead of erasing it keeps the slot numbers of all the others valid.
    animators_[a->systemSlot_].reset();
    a->systemSlot_ = static_cast<std::size_t>(-1);
    // Compacts once there are more than 16 holes and they exceed half the slots: 17 holes suffice
    // in a list of 30, while a list of 100 waits for 51. This spreads the cost of compacting over
    // many removals.
    if (++holes_ <= 16 || holes_ * 2 <= animators_.size()) return;
    std::size_t n = 0;
    for (auto& r : animators_)
        if (Animator* live = r.get()) {
            // Each survivor must learn its new slot, or its own later removal would not find it.
            // Moving entries forward in turn keeps the order of advancing.
            live->systemSlot_ = n;
            animators_[n++] = r;
        }
    animators_.resize(n);
    holes_ = 0;
}

void AnimatorSystem::setSharedState(const AnimatorState& s) {
    for (auto& e : shared_)
        if (e.name == s.name) {
            e = s;
            return;
        }
    // Adding may move the table, so a pointer from sharedState must not be kept across this call.
    shared_.push_back(s);
}

const AnimatorState* AnimatorSystem::sharedState(std::string_view name) const {
    for (auto& e : shared_)
        if (e.name == name) return &e;
    return nullptr;
}

void AnimatorSystem::afterUpdate() {
    const Engine::Clock& clock = Engine::current().clock();
    for (std::size_t i = 0; i < animators_.size(); ++i) {
        Animator* a = animators_[i].get();
        if (!a || !a->isActiveAndEnabled()) continue;
        // With updateUnscaled an animator keeps moving while the time scale is 0, for example in a
        // pause.
        a->advance(a->updateUnscaled ? clock.unscaledDelta : clock.delta);
    }
}

}  // namespace vx
