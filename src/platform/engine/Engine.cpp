/*
 * Runs a world of objects and components one frame at a time. step() drives the frame: clock,
 * queued work, fixed steps, start, update, timers, routines, late update, then destroys and scene
 * loads. A new component goes through componentAdded() and lifecycleFor(), after which
 * refreshPhases() decides which phase lists hold it; runPhase() walks those lists in creation
 * order. While an assembly is open, components are held back and endAssembly() wakes them
 * together. Destroying an object calls the callbacks and marks it dead at once, but compactLists()
 * frees its memory later, so code still walking the lists does not lose its pointers.
 */
#include "platform/engine/Engine.h"

#include <algorithm>
#include <cassert>

#include "platform/engine/App.h"
#include "platform/engine/EngineTypes.h"
#include "platform/engine/InputTap.h"
#include "platform/engine/Log.h"
#include "platform/engine/MainThreadQueue.h"
#include "platform/engine/MathUtil.h"
#include "platform/engine/PrefStore.h"

namespace vx {

namespace {
Engine* g_current = nullptr;
constexpr double kTimeEpsilon = 1e-6;
constexpr int kMaxFixedStepsPerFrame = 50;
constexpr int kAsyncLoadFrames = 3;

// Reversed on purpose: the standard heap keeps its largest element in front, so ordering by
// "later" puts the earliest timer there. Equal due times go by seq, so of 3 and 5 added for the
// same moment, 3 runs first.
bool timerLater(const auto& a, const auto& b) {
    return a.due != b.due ? a.due > b.due : a.seq > b.seq;
}
}  // namespace

Engine::Engine() {
    assert(!g_current && "one Engine at a time");
    g_current = this;
    registerEngineTypes();
    objects_.reserve(1024);
    components_.reserve(4096);
    timers_.reserve(256);
    routines_.reserve(256);
    destroys_.reserve(256);
    scratch_.reserve(256);
}

Engine::~Engine() {
    // Coroutine frames go first, while the objects their locals may refer to still exist.
    for (auto& r : routines_)
        if (r.handle) r.handle.destroy();
    routines_.clear();
    // Until none is left: an onDestroy may still create objects on the way out.
    std::vector<GameObject*> roots;
    // The limit stops an onDestroy that creates a new object each time from keeping this going for
    // good. An object destroyed by an earlier root's callback stays in memory until compactLists()
    // after the inner loop, so its pointer in roots can still be tested.
    for (int pass = 0; pass < 8; ++pass) {
        roots.clear();
        for (GameObject* g : objects_)
            if (g && !g->destroyed_ && !g->parent()) roots.push_back(g);
        if (roots.empty()) break;
        for (GameObject* g : roots) destroyObjectNow(g);
        compactLists();
    }
    compactLists();
    // Services outlive the objects so that onDestroy can still use them, and g_current is cleared
    // last so that current() works throughout.
    services_.clear();
    g_current = nullptr;
}

Engine& Engine::current() {
    assert(g_current && "no Engine");
    return *g_current;
}

bool Engine::hasCurrent() {
    return g_current != nullptr;
}

void Engine::seed(std::uint32_t s) {
    seedRandom(s);
}

// ---- objects ------------------------------------------------------------------

GameObject* Engine::createObject(std::string name, GameObject* parent) {
    auto* g = new GameObject(std::move(name));
    objects_.push_back(g);
    Transform& t = g->transform();
    // Transforms and other components draw from one counter, so creation indexes are unique and
    // give one order for the phase lists.
    t.creationIndex_ = nextCreation_++;
    components_.push_back(&t);
    t.awoken_ = true;  // transforms have no lifecycle of their own
    if (parent && parent->destroyed_) {
        // Refused, but the caller still gets an object to finish its work on: it
        // is born dead, so it never wakes and goes with the parent's memory.
        log::error("Object '" + g->name() + "' not created under '" + parent->name() +
                   "': the parent is being destroyed");
        g->destroyed_ = true;
        t.destroyed_ = true;
        listsDirty_ = true;
        return g;
    }
    if (parent) {
        g->template_ = parent->template_;
        t.parent_ = &parent->transform();
        parent->transform().children_.push_back(&t);
        g->activeInHierarchy_ = parent->activeInHierarchy() && g->activeSelf_;
    }
    return g;
}

GameObject* Engine::createTemplate(std::string name) {
    GameObject* g = createObject(std::move(name));
    g->template_ = true;
    return g;
}

// Ends in one of three ways: a template's component is only listed, one added during an assembly
// is held for endAssembly(), and any other wakes before this returns if its object is active.
void Engine::componentAdded(Component* c) {
    c->creationIndex_ = nextCreation_++;
    components_.push_back(c);
    if (c->owner_->template_) return;
    if (assemblyDepth_ > 0) {
        c->held_ = true;
        heldLifecycle_.emplace_back(c);
        return;
    }
    runLifecycleFor(c);
}

void Engine::runLifecycleFor(Component* c) {
    lifecycleFor(c);
    refreshPhases(c);
}

// Brings a component as far as its state allows, and can be called repeatedly: awoken_ makes
// awake() run once, and enabledCalled_ pairs onEnable with a later onDisable. Both flags are set
// before the call, so a callback that leads back here does not repeat it.
void Engine::lifecycleFor(Component* c) {
    if (c->held_ || c->destroyed_ || c->owner_->template_) return;
    if (!c->owner_->activeInHierarchy()) return;
    if (!c->awoken_) {
        c->awoken_ = true;
        c->awake();
        // awake() may have destroyed the component or switched its object off; in the second case
        // onEnable waits until the object is active again.
        if (c->destroyed_ || !c->owner_->activeInHierarchy()) return;
    }
    if (c->enabled_ && !c->enabledCalled_) {
        c->enabledCalled_ = true;
        c->onEnable();
    }
}

void Engine::componentEnabledChanged(Component* c) {
    // Expects enabled_ to hold the new value already. A held component is left alone, as
    // endAssembly() will go by whatever value it has then.
    if (c->held_ || c->destroyed_ || c->owner_->template_) return;
    if (c->enabled_) {
        runLifecycleFor(c);
    } else {
        if (c->enabledCalled_) {
            c->enabledCalled_ = false;
            c->onDisable();
        }
        refreshPhases(c);
    }
}

namespace {
void collectTree(const GameObject& o, std::vector<Component*>& out) {
    for (auto& c : o.components()) out.push_back(c.get());
    for (Transform* ch : o.transform().children()) collectTree(ch->gameObject(), out);
}
}  // namespace

void Engine::objectActiveChanged(GameObject* g) {
    if (g->template_) return;
    // Collect first: callbacks may create or reparent objects. The lists are
    // kept (one per nesting level, as callbacks activate objects in turn), so
    // switching objects on and off allocates nothing once warm.
    if (activeDepth_ == activeScratch_.size())
        activeScratch_.push_back(std::make_unique<std::vector<Component*>>());
    // The reference survives nested calls that grow activeScratch_, because that holds pointers to
    // the lists and not the lists themselves.
    std::vector<Component*>& list = *activeScratch_[activeDepth_++];
    list.clear();
    collectTree(*g, list);
    for (Component* c : list) {
        if (c->destroyed_ || c->held_) continue;
        if (c->owner_->activeInHierarchy()) {
            runLifecycleFor(c);
        } else {
            if (c->enabledCalled_) {
                c->enabledCalled_ = false;
                c->onDisable();
            }
            refreshPhases(c);
        }
    }
    --activeDepth_;
}

// ---- phase lists ---------------------------------------------------------------

namespace {
bool createdBefore(const Component* a, const Component* b) {
    return a->creationIndex() < b->creationIndex();
}
}  // namespace

// Works out which phases should call the component and updates the lists by the difference.
// wanted_ is where it should be called, listed_ is where its pointer still sits; they differ after
// it leaves a phase and before the list is cleaned.
void Engine::refreshPhases(Component* c) {
    unsigned want = 0;
    if (c->awoken_ && !c->held_ && !c->destroyed_ && c->isActiveAndEnabled()) {
        // A component with fixedUpdate and update has bits 0b0110. Until started it wants 0b0001,
        // the start phase alone; afterwards 0b0110.
        const unsigned has = c->phases();
        // Every component with work goes through start first, so it starts in the
        // start phase even when the type has no start of its own.
        want = !c->started_ ? (has ? Component::kStartPhase : 0u) : has & ~Component::kStartPhase;
    }
    if (want == c->wanted_) return;
    for (int p = 0; p < kPhaseCount; ++p) {
        const unsigned bit = 1u << p;
        if (want & bit) {
            if (c->wanted_ & bit) continue;
            c->wanted_ |= bit;
            // If it left and came back before the list was cleaned, the old entry is still there
            // and serves again; a second one would call it twice per run.
            if (!(c->listed_ & bit)) joinPhase(p, c);
        } else if (c->wanted_ & bit) {
            c->wanted_ &= ~bit;
            phaseLists_[p].holes = true;  // the entry goes when the list is next prepared
        }
    }
}

void Engine::joinPhase(int phase, Component* c) {
    PhaseList& list = phaseLists_[phase];
    c->listed_ |= 1u << phase;
    // A running list must not shift under runPhase(), which merges incoming itself before each
    // next call.
    if (list.running) {
        list.incoming.push_back(c);
        return;
    }
    // Newer components simply go at the end. After an entry with index 12, one with 7 marks the
    // list for sorting and one with 15 does not.
    if (!list.items.empty() && createdBefore(c, list.items.back())) list.unsorted = true;
    list.items.push_back(c);
}

void Engine::preparePhase(int phase) {
    PhaseList& list = phaseLists_[phase];
    const unsigned bit = 1u << phase;
    if (list.holes) {
        list.holes = false;
        std::erase_if(list.items, [bit](Component* c) {
            if ((c->wanted_ & bit) && !c->destroyed_) return false;
            c->listed_ &= ~bit;
            return true;
        });
    }
    if (list.unsorted) {
        list.unsorted = false;
        std::sort(list.items.begin(), list.items.end(), createdBefore);
    }
}

void Engine::mergeIncoming(PhaseList& list) {
    // Merged from the back into the grown list: no scratch memory.
    std::sort(list.incoming.begin(), list.incoming.end(), createdBefore);
    // Needs items sorted, as preparePhase() leaves it. With items 2, 5, 9 and incoming 4, 7, the
    // slots fill from the right with 9, 7, 5, 4; incoming is then used up and 2 is already in
    // place.
    std::size_t i = list.items.size(), j = list.incoming.size();
    list.items.resize(i + j);
    for (std::size_t w = i + j; j > 0;) {
        if (i > 0 && createdBefore(list.incoming[j - 1], list.items[i - 1]))
            list.items[--w] = list.items[--i];
        else
            list.items[--w] = list.incoming[--j];
    }
    list.incoming.clear();
    ++list.version;
}

// phase is a mask with one bit set, not an index; a mix of bits counts nothing. Entries that have
// left but not been cleaned out are not counted.
std::size_t Engine::phaseMembers(unsigned phase) const {
    std::size_t n = 0;
    for (int p = 0; p < kPhaseCount; ++p)
        if (phase == 1u << p) {
            for (const Component* c : phaseLists_[p].items) n += (c->wanted_ & phase) && !c->destroyed_;
            for (const Component* c : phaseLists_[p].incoming) n += (c->wanted_ & phase) && !c->destroyed_;
        }
    return n;
}

// Takes the component out at once instead of leaving a hole, because destroyComponentNow() is
// about to free it and the lists hold plain pointers.
void Engine::dropFromPhases(Component* c) {
    for (int p = 0; p < kPhaseCount; ++p) {
        const unsigned bit = 1u << p;
        if (!(c->listed_ & bit)) continue;
        PhaseList& list = phaseLists_[p];
        std::erase(list.incoming, c);
        if (std::erase(list.items, c) > 0) ++list.version;
    }
    c->listed_ = c->wanted_ = 0;
}

// Calls `call` on each component of the phase's list in creation order. The
// list may change under the calls: a component that leaves before its turn is
// skipped, one that joins is called when its turn is still to come, and one
// created during the phase waits for the next run.
template <class Call>
void Engine::runPhase(int phase, Call&& call) {
    preparePhase(phase);
    PhaseList& list = phaseLists_[phase];
    const unsigned bit = 1u << phase;
    // Components created during the run get an index at or above this and are passed over until
    // the next run.
    const std::uint64_t createdBeforeRun = nextCreation_;
    std::uint64_t last = 0, seen = list.version;
    std::size_t i = 0;
    list.running = true;
    for (;;) {
        if (!list.incoming.empty()) mergeIncoming(list);
        if (list.version != seen) {
            seen = list.version;
            // Finds the place again by creation index: the first entry after the one last called.
            // With last = 7 and the list grown to 2, 5, 7, 8, 9, it goes on at 8; a 5 that joined
            // late has missed its turn.
            i = static_cast<std::size_t>(
                std::upper_bound(list.items.begin(), list.items.end(), last,
                                 [](std::uint64_t v, const Component* c) { return v < c->creationIndex(); }) -
                list.items.begin());
        }
        if (i >= list.items.size()) break;
        Component* c = list.items[i++];
        last = c->creationIndex_;
        if (last < createdBeforeRun && (c->wanted_ & bit) && !c->destroyed_) call(c);
    }
    list.running = false;
}

void Engine::beginAssembly() {
    ++assemblyDepth_;
}

void Engine::endAssembly() {
    assert(assemblyDepth_ > 0);
    if (--assemblyDepth_ > 0) return;
    // Creation order; lifecycle calls may create more components (they run at once).
    std::vector<Ref<Component>> held;
    held.swap(heldLifecycle_);
    // The holds are lifted before the first callback, so an awake() that enables or activates a
    // sibling has its full effect.
    for (auto& r : held)
        if (Component* c = r.get()) c->held_ = false;
    for (auto& r : held)
        if (Component* c = r.get()) runLifecycleFor(c);
    // The list's room is kept for the next one: a wave copies its people in
    // one at a time, each copy its own assembly.
    held.clear();
    // An awake() may have opened an assembly of its own and left its larger buffer here, so the
    // bigger of the two is kept.
    if (heldLifecycle_.empty() && held.capacity() > heldLifecycle_.capacity()) heldLifecycle_.swap(held);
}

void Engine::markSurviveLoad(GameObject* object) {
    if (!object) return;
    // Marked on the root, because unloadScene() looks at roots only and takes or leaves the whole
    // tree.
    object->transform().root()->gameObject().survivesLoad_ = true;
}

// Copies the object, then its components, then its children, noting each original with its copy in
// map. The parent comes first, so a child can take its active state from it.
GameObject* Engine::cloneTree(const GameObject& src, GameObject* parent,
                              std::vector<std::pair<Object*, Object*>>& map) {
    GameObject* g = createObject(src.name(), parent);
    g->template_ = false;
    g->tag = src.tag;
    g->layer_ = src.layer_;
    g->activeSelf_ = src.activeSelf_;
    g->activeInHierarchy_ = (parent ? parent->activeInHierarchy() : true) && g->activeSelf_;
    const Transform& st = src.transform();
    Transform& t = g->transform();
    t.localPosition = st.localPosition;
    t.localRotation = st.localRotation;
    t.localScale = st.localScale;
    map.emplace_back(const_cast<GameObject*>(&src), g);
    map.emplace_back(const_cast<Transform*>(&st), &t);
    for (auto& c : src.components_) {
        if (c.get() == src.transform_ || c->destroyed_) continue;
        Component* copy = c->cloneInto(*g);
        map.emplace_back(c.get(), copy);
    }
    for (Transform* ch : st.children()) cloneTree(ch->gameObject(), g, map);
    return g;
}

namespace {
// Null means the object lies outside the copied tree; remapValue() then leaves the reference as it
// is.
Object* mapped(const std::vector<std::pair<Object*, Object*>>& map, Object* o) {
    for (auto& [from, to] : map)
        if (from == o) return to;
    return nullptr;
}

// Whether a value of the type can hold a reference (deep records count as if
// they could). Lists of plain records are not walked element by element, nor
// made their own (a shared list is given its own copy when written).
bool mayHoldRefs(const TypeDesc& t, int depth = 0) {
    switch (t.kind) {
        case Kind::ObjectRef:
        case Kind::ComponentRef:
            return true;
        case Kind::List:
            return mayHoldRefs(*t.element, depth);
        case Kind::Record:
            // Stops the descent into record types that contain themselves through a list.
            // Answering true too often only costs a walk, while a wrong false would leave a
            // reference pointing at the original.
            if (depth > 8) return true;
            for (const TypeInfo* ti = &t.targetType(); ti; ti = ti->base)
                for (auto& f : ti->fields)
                    if (!f.isStatic && f.address && mayHoldRefs(*f.type, depth + 1)) return true;
            return false;
        default:
            return false;
    }
}

void remapValue(const TypeDesc& t, void* addr, const std::vector<std::pair<Object*, Object*>>& map) {
    switch (t.kind) {
        case Kind::ObjectRef:
        case Kind::ComponentRef: {
            auto* ref = static_cast<RefBase*>(addr);
            if (Object* o = ref->object())
                if (Object* to = mapped(map, o)) ref->setObject(to);
            break;
        }
        case Kind::List: {
            if (!mayHoldRefs(*t.element)) break;
            std::size_t n = t.listOps->size(addr);
            for (std::size_t i = 0; i < n; ++i) remapValue(*t.element, t.listOps->at(addr, i), map);
            break;
        }
        case Kind::Record: {
            for (const TypeInfo* ti = &t.targetType(); ti; ti = ti->base)
                for (auto& f : ti->fields)
                    if (!f.isStatic && f.address) remapValue(*f.type, f.address(addr), map);
            break;
        }
        default:
            break;
    }
}
}  // namespace

GameObject* Engine::instantiate(const GameObject& original, GameObject* parent) {
    // The assembly stays open until the references are remapped, so no awake() sees a copy that
    // still points at the original.
    beginAssembly();
    // The copy map's room is kept between copies (one at a time: nothing the
    // copying calls can copy again before the map is done with).
    std::vector<std::pair<Object*, Object*>> map;
    map.swap(copyMap_);
    map.clear();
    GameObject* root = cloneTree(original, parent, map);
    // cloneTree() copies local values. Without a parent these would lose whatever the original's
    // own parents added, so the world position and rotation are set.
    if (!parent) root->transform().setPosition(original.transform().position());
    if (!parent) root->transform().setRotation(original.transform().rotation());
    // References into the copied hierarchy point at the copies, as an editor copy does.
    for (auto& [from, to] : map) {
        auto* c = dynamic_cast<Component*>(to);
        if (!c) continue;
        const TypeInfo& ti = c->type();
        void* self = ti.self ? ti.self(c) : nullptr;
        if (!self) continue;
        for (const TypeInfo* t = &ti; t; t = t->base)
            for (auto& f : t->fields)
                if (!f.isStatic && f.address) remapValue(*f.type, f.address(self), map);
    }
    if (map.capacity() > copyMap_.capacity()) map.swap(copyMap_);
    endAssembly();
    return root;
}

GameObject* Engine::instantiate(const GameObject& original, const glm::vec3& position,
                                const glm::quat& rotation, GameObject* parent) {
    // A second, outer assembly: the inner instantiate() only brings the depth back to where this
    // call put it, so awake() runs with the given position already in place.
    beginAssembly();
    GameObject* g = instantiate(original, parent);
    g->transform().setPosition(position);
    g->transform().setRotation(rotation);
    endAssembly();
    return g;
}

void Engine::destroy(Object* target, float delay) {
    if (!target) return;
    // Due on the scaled clock, so a delay stands still while timeScale is 0. A delay of zero or
    // less falls due in the next applyDestroys(), at the end of the frame.
    destroys_.push_back({clock_.time + std::max(0.f, delay), Ref<Object>(target)});
}

// The callbacks have run on return, but the memory may stay until the frame's end if a phase is
// running or another destroy is under way.
void Engine::destroyImmediate(GameObject* object) {
    if (!object) return;
    destroyObjectNow(object);
    compactLists();
}

void Engine::destroyComponentNow(Component* c) {
    if (c->destroyed_) return;
    if (c == c->owner_->transform_) {  // destroying a transform destroys its object
        destroyObjectNow(c->owner_);
        return;
    }
    if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        c->onDisable();
    }
    if (c->awoken_) c->onDestroy();
    c->destroyed_ = true;
    stopRoutines(c);
    auto& list = c->owner_->components_;
    auto it = std::find_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; });
    if (it != list.end()) {
        // The component is freed at the end of this block, so the plain pointers to it go first.
        // In components_ the slot is set to null and not erased, which keeps the indexes steady
        // for loops such as the one in applicationPause().
        dropFromPhases(c);
        std::unique_ptr<Component> owned =
            c->owner_->takeComponent(static_cast<std::size_t>(it - list.begin()));
        listsDirty_ = true;
        for (auto& e : components_)
            if (e == c) e = nullptr;
    }
}

void Engine::destroyObjectNow(GameObject* g) {
    if (g->destroyed_) return;
    // Collect first, then call: onDisable and onDestroy may add components,
    // create objects or destroy others. Callbacks run for the whole tree before
    // anything is removed, so onDestroy can still look at its siblings. The
    // dying tree is marked first: creating under it or adding to it is refused.
    ++destroying_;
    std::vector<GameObject*> tree;
    std::vector<GameObject*> stack{g};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        tree.push_back(o);
        for (Transform* ch : o->transform().children()) stack.push_back(&ch->gameObject());
    }
    std::vector<Component*> dying;
    for (GameObject* o : tree) {
        o->destroyed_ = true;
        for (auto& c : o->components_) dying.push_back(c.get());
    }
    for (Component* c : dying)
        if (c->enabledCalled_) {
            c->enabledCalled_ = false;
            c->onDisable();
        }
    for (Component* c : dying) {
        // Transforms are marked awoken at creation without awake() being called, so they are left
        // out.
        if (c->awoken_ && c != c->owner_->transform_) c->onDestroy();
        c->destroyed_ = true;
        stopRoutines(c);
    }
    // A live object moved under the tree by a callback goes with it, as any child does.
    for (GameObject* o : tree) {
        // Copied out first, because destroyObjectNow(moved) removes the object from the very child
        // list being read.
        stack.clear();
        for (Transform* ch : o->transform().children())
            if (!ch->gameObject().destroyed_) stack.push_back(&ch->gameObject());
        for (GameObject* moved : stack) {
            log::error("Object '" + moved->name() + "' was moved under '" + o->name() +
                       "' while it was being destroyed: destroyed with it");
            destroyObjectNow(moved);
        }
    }
    // Only the top is unhooked; the objects below stay linked to it and are freed in the same
    // compactLists().
    if (Transform* p = g->transform().parent_) {
        auto& sib = p->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), &g->transform()), sib.end());
        g->transform().parent_ = nullptr;
    }
    listsDirty_ = true;
    --destroying_;
}

void Engine::compactLists() {
    // Not while a destroy is calling back: it still walks the objects it collected.
    if (!listsDirty_ || destroying_ > 0) return;
    // Not under a running phase: it still walks its list (the frame's end compacts).
    for (const PhaseList& l : phaseLists_)
        if (l.running) return;
    listsDirty_ = false;
    // Phase lists and components_ are cleared of dead entries before the objects are deleted, as
    // deleting an object frees its components and the tests here read them.
    for (int p = 0; p < kPhaseCount; ++p) {
        const unsigned bit = 1u << p;
        std::erase_if(phaseLists_[p].items, [bit](Component* c) {
            if (!c->destroyed_) return false;
            c->listed_ &= ~bit;
            return true;
        });
    }
    components_.erase(std::remove_if(components_.begin(), components_.end(),
                                     [](Component* c) { return !c || c->destroyed_; }),
                      components_.end());
    std::vector<GameObject*> dead;
    objects_.erase(std::remove_if(objects_.begin(), objects_.end(),
                                  [&](GameObject* g) {
                                      if (!g || !g->destroyed_) return false;
                                      dead.push_back(g);
                                      return true;
                                  }),
                   objects_.end());
    for (GameObject* g : dead) delete g;
}

GameObject* Engine::find(std::string_view name) const {
    for (GameObject* g : objects_)
        if (g && !g->destroyed_ && !g->template_ && g->activeInHierarchy() && g->name() == name) return g;
    return nullptr;
}

GameObject* Engine::findAny(std::string_view name) const {
    for (GameObject* g : objects_)
        if (g && !g->destroyed_ && !g->template_ && g->name() == name) return g;
    return nullptr;
}

GameObject* Engine::findWithTag(std::string_view tag) const {
    for (GameObject* g : objects_)
        if (g && !g->destroyed_ && !g->template_ && g->activeInHierarchy() && g->tag == tag) return g;
    return nullptr;
}

void Engine::findAllWithTag(std::string_view tag, std::vector<GameObject*>& out) const {
    for (GameObject* g : objects_)
        if (g && !g->destroyed_ && !g->template_ && g->activeInHierarchy() && g->tag == tag) out.push_back(g);
}

bool Engine::anyActiveWithTag(std::string_view tag) const {
    return findWithTag(tag) != nullptr;
}

Component* Engine::findComponent(const TypeInfo& type, bool includeInactive) const {
    for (Component* c : components_)
        if (c && !c->destroyed_ && !c->owner_->template_ && type.isInstance && type.isInstance(c) &&
            (includeInactive || c->isActiveAndEnabled()))
            return c;
    return nullptr;
}

// ---- timers and routines ---------------------------------------------------------

void Engine::addTimer(Component* c, const OpInfo* op, float seconds) {
    // Due on the scaled clock, with a negative time taken as zero. op is kept as a pointer, so it
    // must outlive the timer.
    timers_.push_back({clock_.time + std::max(0.f, seconds), timerSeq_++, Ref<Component>(c), op});
    std::push_heap(timers_.begin(), timers_.end(), [](auto& a, auto& b) { return timerLater(a, b); });
}

void Engine::runTimers() {
    auto later = [](auto& a, auto& b) { return timerLater(a, b); };
    while (!timers_.empty() && timers_.front().due <= clock_.time + kTimeEpsilon) {
        std::pop_heap(timers_.begin(), timers_.end(), later);
        // Copied and popped before the call, since the op may add timers and reorder the heap. One
        // added with 0 seconds is already due and runs in this same loop.
        Timer t = timers_.back();
        timers_.pop_back();
        Component* c = t.target.get();
        if (!c || c->destroyed_) continue;
        std::string result, error;
        if (!t.op->invoke(c->type().selfForOp(t.op, c), c, t.op->name, {}, result, error))
            log::error("Timer " + c->type().name + "." + t.op->name + ": " + error);
    }
}

void Engine::startRoutine(Component* c, std::string_view name, Routine&& r) {
    stopRoutine(c, name);
    Routine::Handle h = r.release();
    if (!h) return;
    routines_.push_back({Ref<Component>(c), std::string(name), h, -1, true});
    // An index and not a reference, because the routine may start others and make the vector grow.
    std::size_t index = routines_.size() - 1;
    h.resume();  // runs up to the first wait, as a start does
    RoutineSlot& slot = routines_[index];
    if (h.done() || !slot.active) {
        h.destroy();
        slot.handle = {};
        slot.active = false;
    } else {
        // Keeps runRoutines() from resuming it again in the frame it started in.
        slot.suspendedFrame = frame_;
    }
}

void Engine::stopRoutine(Component* c, std::string_view name) {
    for (auto& r : routines_)
        if (r.active && r.name == name && r.owner.get() == c) {
            r.active = false;
            // A routine that stops itself is still on the stack: its frame goes after it suspends.
            if (r.handle && r.handle.done()) {
                r.handle.destroy();
                r.handle = {};
            }
        }
}

void Engine::stopRoutines(Component* c) {
    // Only marked here, as the caller may be one of these routines; runRoutines() destroys the
    // frames afterwards.
    for (auto& r : routines_)
        if (r.active && r.owner.get() == c) r.active = false;
}

bool Engine::isRoutineRunning(const Component* c, std::string_view name) const {
    for (auto& r : routines_)
        if (r.active && r.name == name && r.owner.get() == c) return true;
    return false;
}

std::size_t Engine::runningRoutines() const {
    std::size_t n = 0;
    for (auto& r : routines_) n += r.active ? 1 : 0;
    return n;
}

// Tells whether the wait is over; the caller does the resuming. It also counts the wait down, so
// it must be called once per frame: a scaled wait of 0.05 with a delta of 0.02 leaves 0.03, 0.01,
// then -0.01 and ends on the third.
bool Engine::resumeRoutine(RoutineSlot& r) {
    WaitState& w = r.handle.promise().wait;
    switch (w.kind) {
        case WaitKind::None:
        case WaitKind::Frame:
            return true;
        case WaitKind::Scaled:
            w.remaining -= clock_.delta;
            return w.remaining <= kTimeEpsilon;
        case WaitKind::Real:
            w.remaining -= clock_.unscaledDelta;
            return w.remaining <= kTimeEpsilon;
        case WaitKind::Until:
            return !w.until || w.until();
    }
    return true;
}

void Engine::runRoutines() {
    // Fixed beforehand: routines started by the ones resumed here wait for the next frame.
    const std::size_t n = routines_.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (!routines_[i].active) continue;
        Component* owner = routines_[i].owner.get();
        if (!owner || owner->destroyed_) {
            routines_[i].active = false;
            continue;
        }
        // Paused with its object: the wait does not advance.
        if (!owner->gameObject().activeInHierarchy()) continue;
        if (routines_[i].suspendedFrame == frame_) continue;
        if (!resumeRoutine(routines_[i])) continue;
        Routine::Handle h = routines_[i].handle;
        h.promise().wait = {};
        h.resume();
        RoutineSlot& slot = routines_[i];  // the vector may have grown meanwhile
        if (h.done())
            slot.active = false;
        else
            slot.suspendedFrame = frame_;
    }
    // Drop finished and stopped routines, keeping the order of the rest.
    bool any = false;
    // Destroying the frames waits until the loop is over, when none of these routines is on the
    // stack.
    for (auto& r : routines_)
        if (!r.active) {
            if (r.handle) r.handle.destroy();
            r.handle = {};
            any = true;
        }
    if (any)
        routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](auto& r) { return !r.active; }),
                        routines_.end());
}

// ---- frame -------------------------------------------------------------------------

void Engine::runStartPhase() {
    runPhase(0, [this](Component* c) {
        // Set before start(), so that a change of enabled state inside it already sorts the
        // component into its regular phases.
        c->started_ = true;
        c->start();
        refreshPhases(c);  // from the start list to the lists of its other phases
    });
}

void Engine::applicationPause(bool paused) {
    if (paused == appPaused_) return;
    const ExternalInput tap(InputEvent(InputKind::AppPause, 0, paused));
    appPaused_ = paused;
    // First what must not be lost if the system ends the process in the background.
    if (paused && app().prefs) app().prefs->flush();
    for (std::size_t i = 0; i < services_.size(); ++i) services_[i].second->applicationPause(paused);
    // By index, since a callback may add components; slots of freed ones hold null.
    for (std::size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i];
        if (c && !c->destroyed_ && c->awoken_ && c->isActiveAndEnabled()) c->onApplicationPause(paused);
    }
}

std::vector<std::string> Engine::lowMemory() {
    const ExternalInput tap(InputEvent(InputKind::LowMemory));
    ++lowMemorySignals_;
    std::vector<std::string> dropped;
    for (std::size_t i = 0; i < services_.size(); ++i) services_[i].second->releaseMemory(dropped);
    std::string line = "Low memory: ";
    if (dropped.empty()) line += "nothing to drop";
    for (std::size_t i = 0; i < dropped.size(); ++i) {
        if (i == 0)
            line += "dropped ";
        else
            line += i + 1 == dropped.size() ? " and " : ", ";
        line += dropped[i];
    }
    if (!dropped.empty()) line += " (rebuilt when next needed)";
    log::info(line);
    return dropped;
}

void Engine::step(double unscaledDt) {
    if (!(unscaledDt >= 0)) unscaledDt = 0;
    // 1. clock
    clock_.unscaledDelta = static_cast<float>(unscaledDt);
    clock_.delta = clock_.unscaledDelta * clock_.timeScale;
    // Each frame moves a fifth of the way to the new delta: 0.020 followed by 0.030 gives 0.022.
    // The first frame has nothing to average and takes its delta.
    clock_.smoothDelta = frame_ == 0 ? clock_.delta : clock_.smoothDelta * 0.8f + clock_.delta * 0.2f;
    clock_.time += clock_.delta;
    clock_.unscaledTime += unscaledDt;
    clock_.realtime += unscaledDt;
    clock_.sinceLevelLoad += clock_.delta;

    // 2. main-thread work and services
    MainThreadQueue::instance().drain();
    for (std::size_t i = 0; i < services_.size(); ++i) services_[i].second->frameBegin();

    // 3. fixed steps
    clock_.fixedAccumulator += clock_.delta;
    int steps = 0;
    // With a fixedDelta of 0.02, 0.05 in the accumulator gives two steps and leaves 0.01 for later
    // frames.
    while (clock_.fixedAccumulator + kTimeEpsilon >= clock_.fixedDelta && steps < kMaxFixedStepsPerFrame) {
        clock_.fixedAccumulator -= clock_.fixedDelta;
        ++steps;
        for (std::size_t i = 0; i < services_.size(); ++i) services_[i].second->fixedStep(clock_.fixedDelta);
        runPhase(1, [](Component* c) { c->fixedUpdate(); });
    }
    if (steps == kMaxFixedStepsPerFrame) clock_.fixedAccumulator = 0;  // don't spiral

    // 4-5. start, update
    runStartPhase();
    runPhase(2, [](Component* c) { c->update(); });
    // 6. services after update
    for (std::size_t i = 0; i < services_.size(); ++i) services_[i].second->afterUpdate();
    // 7. timers, routines
    runTimers();
    runRoutines();
    // 8. late update
    runPhase(3, [](Component* c) { c->lateUpdate(); });
    // 9. services frame end
    for (std::size_t i = 0; i < services_.size(); ++i) services_[i].second->frameEnd();
    // 10. destroys and loads
    applyDestroys(false);
    if (!pendingLoad_.empty()) {
        std::string name;
        // Taken out before loading, so a loadScene() called by the new scene's assembler stays
        // pending for the next frame.
        name.swap(pendingLoad_);
        loadSceneNow(name);
    }
    for (std::size_t i = 0; i < asyncLoads_.size(); ++i) {
        auto op = asyncLoads_[i];
        if (--op->framesLeft > 0) continue;
        asyncLoads_.erase(asyncLoads_.begin() + static_cast<long>(i));
        --i;
        loadSceneNow(op->scene);
        op->isDone = true;
    }
    compactLists();
    ++frame_;
}

void Engine::applyDestroys(bool all) {
    if (destroys_.empty()) return;
    bool any = false;
    // By index, because callbacks may queue more destroys; those already due are handled in this
    // same pass.
    for (std::size_t i = 0; i < destroys_.size(); ++i) {
        if (!all && destroys_[i].due > clock_.time + kTimeEpsilon) continue;
        Object* o = destroys_[i].target.get();
        // Marks the entry as done for the erase below, before a callback can make the vector move.
        // A null from get() falls through both casts and destroys nothing.
        destroys_[i].target.reset();
        any = true;
        if (auto* g = dynamic_cast<GameObject*>(o))
            destroyObjectNow(g);
        else if (auto* c = dynamic_cast<Component*>(o))
            destroyComponentNow(c);
    }
    if (any)
        destroys_.erase(std::remove_if(destroys_.begin(), destroys_.end(),
                                       [](auto& d) { return d.target.isNullHandle(); }),
                        destroys_.end());
}

// ---- scenes -------------------------------------------------------------------------

void Engine::registerScene(std::string name, Assembler assemble) {
    for (auto& [n, a] : scenes_)
        if (n == name) {
            // Replaced in place, so the scene order and firstSceneName() stay the same.
            a = std::move(assemble);
            return;
        }
    scenes_.emplace_back(std::move(name), std::move(assemble));
}

bool Engine::hasScene(std::string_view name) const {
    for (auto& [n, a] : scenes_)
        if (n == name) return true;
    return false;
}

const std::string& Engine::firstSceneName() const {
    static const std::string none;
    return scenes_.empty() ? none : scenes_.front().first;
}

void Engine::loadScene(std::string_view name) {
    if (!hasScene(name)) {
        log::error("Scene '" + std::string(name) + "' couldn't be loaded because it is not in the build");
        return;
    }
    // Only noted here; step() loads at the end of the frame. A later call in the same frame
    // overrides it, while an unknown name leaves an earlier request standing.
    pendingLoad_ = std::string(name);
}

std::shared_ptr<AsyncLoad> Engine::loadSceneAsync(std::string_view name) {
    auto op = std::make_shared<AsyncLoad>();
    op->scene = std::string(name);
    // Counted down at the end of each step(), so a request made during update in frame 10 loads at
    // the end of frame 12.
    op->framesLeft = kAsyncLoadFrames;
    if (!hasScene(name)) {
        log::error("Scene '" + std::string(name) + "' couldn't be loaded because it is not in the build");
        // Done from the start, so a caller waiting on isDone does not wait for ever.
        op->isDone = true;
        return op;
    }
    asyncLoads_.push_back(op);
    return op;
}

bool Engine::isLoading() const {
    return !asyncLoads_.empty();
}

void Engine::unloadScene() {
    // Services hear of it first, while the old scene's objects still exist.
    for (std::size_t i = 0; i < services_.size(); ++i) services_[i].second->sceneUnloading();
    std::vector<GameObject*> roots;
    for (GameObject* g : objects_)
        if (g && !g->destroyed_ && !g->parent() && !g->survivesLoad_) roots.push_back(g);
    for (GameObject* g : roots) destroyObjectNow(g);
    // Pending destroys of the old scene's objects are moot now.
    applyDestroys(false);
    compactLists();
}

bool Engine::loadSceneNow(std::string_view name) {
    auto it = std::find_if(scenes_.begin(), scenes_.end(), [&](auto& s) { return s.first == name; });
    if (it == scenes_.end()) {
        log::error("Scene '" + std::string(name) + "' couldn't be loaded because it is not in the build");
        return false;
    }
    Assembler assemble = it->second;  // a copy: the assembler may register scenes
    unloadScene();
    // Set before the assembly, so that awake() already finds the new scene's name.
    activeScene_ = std::string(name);
    clock_.sinceLevelLoad = 0;
    beginAssembly();
    assemble(*this);
    endAssembly();
    // By now the scene's active components have woken, but start() waits for the next start phase.
    for (std::size_t i = 0; i < services_.size(); ++i) services_[i].second->sceneAssembled();
    return true;
}

// ---- free functions ----------------------------------------------------------------

GameObject* instantiate(const GameObject& original) {
    // This and the functions below need a live Engine, which current() asserts.
    return Engine::current().instantiate(original);
}
GameObject* instantiate(const GameObject& original, const glm::vec3& position, const glm::quat& rotation) {
    return Engine::current().instantiate(original, position, rotation);
}
void destroy(Object* target, float delay) {
    Engine::current().destroy(target, delay);
}
GameObject* findObject(std::string_view name) {
    return Engine::current().find(name);
}
const std::string& activeSceneName() {
    return Engine::current().activeScene();
}

}  // namespace vx
