#pragma once
// The engine: owns the scene objects, the clock, timers, routines, scenes and
// services, and runs the frame loop. One Engine is current at a time (the
// newest constructed); game code reaches it through the free functions below.
//
// Frame phase order (Engine::step), fixed and pinned by tests:
//   1. clock: unscaled frame time in, scaled time = unscaled x time scale
//   2. main-thread queue (work posted by SDK threads), services' frameBegin
//   3. fixed steps: for each whole fixed step of scaled time: services'
//      fixedStep (physics, trigger contacts dispatched there), then fixedUpdate
//   4. start: every enabled component on an active object not yet started
//   5. update
//   6. services' afterUpdate (navigation agents, animators, particles)
//   7. timers due (scaled game time), then routines
//   8. lateUpdate
//   9. services' frameEnd (audio mixing of the headless clock, UI events)
//  10. deferred destroys that are due, then a pending scene load
// Creating, destroying and loading are safe from any phase: creations take part
// from the next phase that reaches them, destroys and loads are applied in 10.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/engine/GameObject.h"
#include "platform/engine/Routine.h"

namespace vx {

class PrefStore;
class App;

// A subsystem that takes part in the frame (physics, navigation, audio, UI).
class EngineService {
public:
    virtual ~EngineService() = default;
    virtual void frameBegin() {}
    virtual void fixedStep(float dt) { (void)dt; }
    virtual void afterUpdate() {}
    virtual void frameEnd() {}
    // The scene's objects are about to go away (before a load replaces them).
    virtual void sceneUnloading() {}
    // A new scene has been assembled and woken (navigation builds its mesh here).
    virtual void sceneAssembled() {}
    // The application went to the background (true) or came back (false).
    virtual void applicationPause(bool paused) { (void)paused; }
    // The system is short of memory: drop what can be rebuilt and name each
    // thing dropped in `dropped` (it is rebuilt when next needed).
    virtual void releaseMemory(std::vector<std::string>& dropped) { (void)dropped; }
};

// A background scene load; done a few frames after it was started.
struct AsyncLoad {
    std::string scene;
    int framesLeft = 0;
    bool isDone = false;
};

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& current();
    static bool hasCurrent();

    // ---- objects ----
    GameObject* createObject(std::string name, GameObject* parent = nullptr);
    // An inert template (not updated, not found); copy it with instantiate().
    GameObject* createTemplate(std::string name);
    // Deep copy of an object and its children; references inside the copied
    // hierarchy are remapped to the copies. The copy is not a template.
    GameObject* instantiate(const GameObject& original, GameObject* parent = nullptr);
    GameObject* instantiate(const GameObject& original, const glm::vec3& position, const glm::quat& rotation,
                            GameObject* parent = nullptr);
    // Destroys an object (with its children) or a component after `delay`
    // seconds of scaled time; 0 means at the end of this frame.
    void destroy(Object* target, float delay = 0.f);
    void destroyImmediate(GameObject* object);
    void markSurviveLoad(GameObject* object);

    GameObject* find(std::string_view name) const;        // active objects only
    GameObject* findAny(std::string_view name) const;     // active or not
    GameObject* findWithTag(std::string_view tag) const;  // first active with the tag
    void findAllWithTag(std::string_view tag, std::vector<GameObject*>& out) const;
    bool anyActiveWithTag(std::string_view tag) const;
    template <class T>
    T* findObjectOfType(bool includeInactive = false) const {
        for (Component* c : components_)
            if (c && !c->destroyed_ && (includeInactive || c->isActiveAndEnabled()))
                if (auto* t = dynamic_cast<T*>(c)) return t;
        return nullptr;
    }
    Component* findComponent(const TypeInfo& type, bool includeInactive = true) const;
    const std::vector<GameObject*>& objects() const { return objects_; }
    // All live components in creation order (entries may be null mid-frame).
    const std::vector<Component*>& components() const { return components_; }

    // Assembly scope: lifecycle calls (awake, onEnable) of components created
    // inside it are held back until the scope closes, so an assembler can set
    // fields after addComponent. Scopes nest.
    void beginAssembly();
    void endAssembly();

    // ---- frame ----
    void step(double unscaledDt);
    long long frameCount() const { return frame_; }

    // ---- scenes ----
    using Assembler = std::function<void(Engine&)>;
    // Scenes in build order; index 0 is the first scene of the build (boot).
    void registerScene(std::string name, Assembler assemble);
    bool hasScene(std::string_view name) const;
    const std::string& firstSceneName() const;
    // Applied at the end of the frame.
    void loadScene(std::string_view name);
    // Applies a scene load now (between frames only: console, tests, start-up).
    bool loadSceneNow(std::string_view name);
    std::shared_ptr<AsyncLoad> loadSceneAsync(std::string_view name);
    const std::string& activeScene() const { return activeScene_; }
    bool isLoading() const;

    // ---- application life (the platform layer calls these between frames) ----
    // The application goes to the background (a call, the home button; on the
    // desktop the window minimised, hidden or unfocused) or comes back. Going:
    // the preference store is flushed to its file, then every service and every
    // active and enabled component hears it (the audio mixer falls silent, the
    // pause control taps the pause button). Coming back: the same calls with
    // false (the sound resumes; a pause panel stays up). A repeat is ignored.
    void applicationPause(bool paused);
    bool applicationPaused() const { return appPaused_; }
    // The system is short of memory: every service drops what it can rebuild,
    // and one log line names what went. Returns the names.
    std::vector<std::string> lowMemory();
    int lowMemorySignals() const { return lowMemorySignals_; }

    // ---- services ----
    template <class S>
    S& service() {
        if (S* s = findService<S>()) return *s;
        auto owned = std::make_unique<S>();
        S& ref = *owned;
        services_.emplace_back(serviceKey<S>(), std::move(owned));
        return ref;
    }
    // Found by a key per type (no type_info compares: game code asks every frame).
    template <class S>
    S* findService() const {
        const void* key = serviceKey<S>();
        for (auto& [k, s] : services_)
            if (k == key) return static_cast<S*>(s.get());
        return nullptr;
    }

    // ---- time ----
    struct Clock {
        float timeScale = 1.f;
        float delta = 0.f;
        float unscaledDelta = 0.f;
        float smoothDelta = 0.f;
        float fixedDelta = 0.02f;
        double time = 0.0;
        double unscaledTime = 0.0;
        double realtime = 0.0;
        double sinceLevelLoad = 0.0;
        double fixedAccumulator = 0.0;
    };
    Clock& clock() { return clock_; }

    // ---- randomness: one process-wide seeded generator (vx::random()) ----
    void seed(std::uint32_t s);

    // ---- timers and routines (Component::invoke / startRoutine forward here) ----
    void addTimer(Component* c, const OpInfo* op, float seconds);
    void startRoutine(Component* c, std::string_view name, Routine&& r);
    void stopRoutine(Component* c, std::string_view name);
    void stopRoutines(Component* c);
    bool isRoutineRunning(const Component* c, std::string_view name) const;
    std::size_t pendingTimers() const { return timers_.size(); }
    std::size_t runningRoutines() const;
    // Components that take part in a phase now (one Component::Phase bit;
    // diagnostics): enabled, on an active object, with work in that phase.
    std::size_t phaseMembers(unsigned phase) const;

    // ---- internal: component registration ----
    void componentAdded(Component* c);
    void componentEnabledChanged(Component* c);
    void objectActiveChanged(GameObject* g);

private:
    struct Timer {
        double due;
        std::uint64_t seq;
        Ref<Component> target;
        const OpInfo* op;
    };
    struct RoutineSlot {
        Ref<Component> owner;
        std::string name;
        Routine::Handle handle;
        long long suspendedFrame = -1;
        bool active = false;
    };
    struct PendingDestroy {
        double due;
        Ref<Object> target;  // GameObject or Component
    };

    // Per-phase list of the components that take part in it: creation order,
    // holding only enabled components on active objects whose type has work in
    // the phase (the start list: those still waiting for start). Entries that
    // left stay until the list is next prepared; components that join while the
    // phase runs wait in `incoming` and are merged in creation order.
    struct PhaseList {
        std::vector<Component*> items;
        std::vector<Component*> incoming;
        std::uint64_t version = 0;  // bumped when items move under a running phase
        bool unsorted = false;
        bool holes = false;
        bool running = false;
    };
    static constexpr int kPhaseCount = 4;

    void runLifecycleFor(Component* c);
    void lifecycleFor(Component* c);
    void refreshPhases(Component* c);
    void joinPhase(int phase, Component* c);
    void preparePhase(int phase);
    void mergeIncoming(PhaseList& list);
    void dropFromPhases(Component* c);
    template <class Call>
    void runPhase(int phase, Call&& call);
    void runStartPhase();
    void runTimers();
    void runRoutines();
    bool resumeRoutine(RoutineSlot& r);
    void applyDestroys(bool all);
    void destroyObjectNow(GameObject* g);
    void destroyComponentNow(Component* c);
    void unloadScene();
    void assembleScene(std::string_view name);
    void compactLists();
    GameObject* cloneTree(const GameObject& src, GameObject* parent,
                          std::vector<std::pair<Object*, Object*>>& map);

    Clock clock_;
    long long frame_ = 0;
    std::vector<GameObject*> objects_;  // owning, creation order
    std::vector<Component*> components_;
    PhaseList phaseLists_[kPhaseCount];
    std::vector<std::unique_ptr<std::vector<Component*>>> activeScratch_;  // by nesting level
    std::size_t activeDepth_ = 0;
    bool listsDirty_ = false;
    int destroying_ = 0;  // destroyObjectNow calls in progress (they nest through callbacks)
    std::uint64_t nextCreation_ = 1;
    int assemblyDepth_ = 0;
    std::vector<Ref<Component>> heldLifecycle_;
    std::vector<std::pair<Object*, Object*>> copyMap_;  // instantiate's map, kept for its room
    std::vector<Timer> timers_;                         // binary heap on (due, seq)
    std::uint64_t timerSeq_ = 0;
    std::vector<RoutineSlot> routines_;
    std::vector<PendingDestroy> destroys_;
    std::vector<std::pair<std::string, Assembler>> scenes_;
    std::string activeScene_;
    bool appPaused_ = false;
    int lowMemorySignals_ = 0;
    std::string pendingLoad_;
    std::vector<std::shared_ptr<AsyncLoad>> asyncLoads_;
    template <class S>
    static const void* serviceKey() {
        static const char key = 0;
        return &key;
    }
    std::vector<std::pair<const void*, std::unique_ptr<EngineService>>> services_;
    std::vector<Component*> scratch_;
};

// ---- free functions for game code -------------------------------------------

GameObject* instantiate(const GameObject& original);
GameObject* instantiate(const GameObject& original, const glm::vec3& position, const glm::quat& rotation);
void destroy(Object* target, float delay = 0.f);
GameObject* findObject(std::string_view name);  // active objects only
const std::string& activeSceneName();

}  // namespace vx
