#pragma once
// Animator: parameters (bool, int, float, trigger) and, per layer, a current
// state whose normalized time runs with the frame time, faded in over the state
// it replaced. The framework's characters and the shell pose models from the
// state names, times and fade; game code reads the state and its normalized
// time (weapon readiness tests "past 0.65").
//
// States are content: a list of names with their length in seconds, per layer;
// the first state of a layer is its default. A state an animator does not list
// is looked up in the shared table of the AnimatorSystem (lengths that every
// character's controller has in common), which sets no defaults. The layers
// the list uses are counted again when the list is resized or its storage
// replaced (not when a state's layer is edited in place). Rules:
// - play / crossFade set the layer's state (normalized time 0, or the given time).
// - A trigger stays set until reset or used. At the next update, a set trigger
//   whose name is the name of a state plays that state and is used up.
// - A state that does not loop returns to its `next` state (empty: the layer's
//   default) when its normalized time reaches 1. Looping states run on (the
//   whole part of the normalized time counts the loops).
// - A state name not in the list is played with length 1 s.
// - A state with a `when` bool parameter plays while that parameter is true and
//   no state listed before it in its layer has its own parameter true, faded in
//   over `fade` seconds. When none of a layer's parameters holds any more, a
//   state entered that way gives way to the layer's default. Conditions are
//   looked at in the update after a parameter changed, not every frame.
// - crossFade starts the new state at time 0 and fades it in over the old one.
// Animators advance in the services' afterUpdate phase by deltaTime x speed
// (unscaled time when updateUnscaled) while enabled on an active object.
// Initialised: false until the first such update, and false again from the
// moment the animator is disabled or its object deactivated. Parameters and
// states are kept across disabling.
// Main thread only.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"

namespace vx {

struct AnimatorState {
    VX_RECORD(AnimatorState)
    std::string name;
    float length = 1.f;  // seconds at speed 1; values <= 0 read as 1
    int layer = 0;
    bool loop = true;
    std::string next;    // non-looping: state after the end (empty: layer default)
    std::string when;    // bool parameter that brings this state on (empty: none)
    float fade = 0.25f;  // seconds the state takes to fade in when `when` brings it on
};

// An animator's states. Copies share one list (every character of a side has
// the same few dozen states) until one of them is changed: any non-const
// access (writing an element, a non-const iterator, adding, resizing) first
// gives that animator a list of its own, so a copy reads and writes as a
// vector of its own would. Main thread only.
class AnimatorStateList {
public:
    using value_type = AnimatorState;
    using iterator = std::vector<AnimatorState>::iterator;
    using const_iterator = std::vector<AnimatorState>::const_iterator;

    AnimatorStateList() = default;
    AnimatorStateList(std::vector<AnimatorState> states);  // implicit: a vector converts
    AnimatorStateList(std::initializer_list<AnimatorState> states);

    std::size_t size() const { return read().size(); }
    bool empty() const { return read().empty(); }
    const AnimatorState* data() const { return read().data(); }
    const_iterator begin() const { return read().begin(); }
    const_iterator end() const { return read().end(); }
    const_iterator cbegin() const { return read().begin(); }
    const_iterator cend() const { return read().end(); }
    const AnimatorState& operator[](std::size_t i) const { return read()[i]; }
    const AnimatorState& front() const { return read().front(); }
    const AnimatorState& back() const { return read().back(); }
    const std::vector<AnimatorState>& vector() const { return read(); }

    iterator begin() { return edit().begin(); }
    iterator end() { return edit().end(); }
    AnimatorState* data() { return edit().data(); }
    AnimatorState& operator[](std::size_t i) { return edit()[i]; }
    AnimatorState& front() { return edit().front(); }
    AnimatorState& back() { return edit().back(); }
    void push_back(const AnimatorState& s) { edit().push_back(s); }
    void push_back(AnimatorState&& s) { edit().push_back(std::move(s)); }
    template <class It>
    iterator insert(const_iterator pos, It first, It last) {
        return edit().insert(pos, first, last);
    }
    iterator erase(const_iterator pos) { return edit().erase(pos); }
    void resize(std::size_t n) { edit().resize(n); }
    void reserve(std::size_t n) { edit().reserve(n); }
    void clear() { list_.reset(); }
    // The list to change, this animator's own.
    std::vector<AnimatorState>& edit();
    // Whether two lists are one shared list (diagnostics and tests).
    bool sharedWith(const AnimatorStateList& o) const { return list_ && list_ == o.list_; }

    static const ListOps& vxListOps();

private:
    // Inline: every frame of every character reads its states through it.
    const std::vector<AnimatorState>& read() const { return list_ ? *list_ : none_; }
    static inline const std::vector<AnimatorState> none_{};
    std::shared_ptr<std::vector<AnimatorState>> list_;  // null: empty
};

enum class AnimParamKind : int { Bool, Int, Float, Trigger };
const std::vector<std::string>& vxEnumNames(AnimParamKind);

struct AnimatorParam {
    VX_RECORD(AnimatorParam)
    std::string name;
    AnimParamKind kind = AnimParamKind::Bool;
    float value = 0.f;  // bool and trigger: 0 / 1
};

struct AnimatorStateInfo {
    std::string_view name;
    float normalizedTime = 0.f;
    float length = 1.f;
    bool loop = true;
    float seconds = 0.f;  // time in the state, loops included
    bool isName(std::string_view n) const { return name == n; }
};

// The state a layer fades from while a new one fades in.
struct AnimatorFade {
    std::string_view from;  // empty: no fade under way
    float fromSeconds = 0.f;
    float weight = 1.f;  // of the current state, 0 to 1
};

class Animator final : public Component {
    VX_COMPONENT(Animator)
public:
    static constexpr int kMaxLayers = 4;
    static constexpr int kTriggerHistory = 64;
    static constexpr std::size_t kSpareParameters = 16;

    float speed = 1.f;
    bool updateUnscaled = false;
    AnimatorStateList states;
    std::vector<AnimatorParam> parameters;  // declared defaults; set* adds names on first use

    // Parameters. Reading a name never written gives false / 0.
    void setBool(std::string_view name, bool v);
    bool getBool(std::string_view name) const;
    void setInteger(std::string_view name, int v);
    int getInteger(std::string_view name) const;
    void setFloat(std::string_view name, float v);
    float getFloat(std::string_view name) const;
    // Sets the trigger and records its name (triggersFired, oldest first).
    void setTrigger(std::string_view name);
    void resetTrigger(std::string_view name);
    bool isTriggerSet(std::string_view name) const;
    // Names fired so far, oldest first (the last kTriggerHistory).
    std::vector<std::string> triggersFired() const;
    int triggerCount() const { return historyCount_; }  // all fired, ever
    void clearTriggerHistory();

    // States.
    void play(std::string_view state, int layer = 0, float normalizedTime = 0.f);
    void crossFade(std::string_view state, float duration, int layer = 0);
    AnimatorStateInfo currentState(int layer = 0) const;
    // currentState's name and seconds alone (no look-up of the state's length).
    std::string_view currentStateName(int layer = 0) const;
    float currentStateSeconds(int layer = 0) const;
    AnimatorFade fade(int layer = 0) const;
    int layerCount() const {
        // Counted again only when the list is replaced or changes size: every
        // frame of every character asks.
        const std::vector<AnimatorState>& list = states.vector();
        return list.data() == countedStates_ && list.size() == countedSize_ ? layerCount_ : countLayers();
    }
    // Changes whenever a state of layer 0 starts (play, fade, trigger, end):
    // once layer 0 has started, its state's name changes only with the serial.
    std::uint32_t stateSerial() const { return serial_; }
    bool layerStarted(int layer) const { return layer >= 0 && layer < kMaxLayers && layers_[layer].started; }
    bool isInitialized() const { return initialized_; }

    // One update step (the animator service calls it; tests may too).
    void advance(float dt);

    bool getDynamic(std::string_view path, std::string& out) const override;
    bool setDynamic(std::string_view path, std::string_view value, std::string& error) override;
    // Room for the parameters game code adds by name later (a character's
    // flags at its start), so setting them allocates nothing mid-level.
    void awake() override;
    void onEnable() override;
    void onDisable() override;

    // Console properties.
    std::string stateName() const { return std::string(currentState(0).name); }
    float normalizedTime() const { return currentState(0).normalizedTime; }

private:
    struct Layer {
        std::string state;
        float time = 0.f;  // seconds in the state
        bool started = false;
        std::string from;  // state fading out
        float fromTime = 0.f, fadeTime = 0.f, fadeLength = 0.f;
        mutable std::size_t stateIndex = 0;  // where `state` was last found in `states`
    };
    // The layer's state: the last place it was found is tried first.
    const AnimatorState* stateOf(const Layer& l) const;
    AnimatorParam* findParam(std::string_view name);
    const AnimatorParam* findParam(std::string_view name) const;
    AnimatorParam& param(std::string_view name, AnimParamKind kind);
    const AnimatorState* findState(std::string_view name) const;
    const AnimatorState* defaultState(int layer) const;
    void ensureStarted(int layer);
    void followConditions();
    void enter(int layer, std::string_view state, float fadeSeconds);
    int countLayers() const;

    std::array<Layer, kMaxLayers> layers_{};
    std::array<std::string, kTriggerHistory> history_{};
    int historyCount_ = 0;
    int historyBase_ = 0;  // fired count at the last clear
    bool initialized_ = false;
    bool paramsChanged_ = true;
    std::uint32_t serial_ = 0;
    // layerCount() of the list at countedStates_ with countedSize_ entries.
    mutable int layerCount_ = 1;
    mutable const AnimatorState* countedStates_ = nullptr;
    mutable std::size_t countedSize_ = 0;
    friend class AnimatorSystem;
    std::size_t systemSlot_ = static_cast<std::size_t>(-1);  // index in the system's list
};

// Advances the registered animators after the frame's updates.
class AnimatorSystem final : public EngineService {
public:
    void afterUpdate() override;
    // Registering and leaving take constant time (thousands of characters
    // enable and disable together); the order of advancing is the order of adding.
    void add(Animator* a);
    void remove(Animator* a);
    std::size_t count() const { return animators_.size() - holes_; }

    // Shared state table (scene assembly): replaces an entry of the same name.
    void setSharedState(const AnimatorState& s);
    const AnimatorState* sharedState(std::string_view name) const;

private:
    std::vector<Ref<Animator>> animators_;  // null: left
    std::size_t holes_ = 0;
    std::vector<AnimatorState> shared_;
};

}  // namespace vx
