#pragma once
// Base of everything that can be referred to by a weak handle: scene objects
// and components. Each live Object owns a slot in a process-wide table; a slot's
// generation rises when its object dies, so a Ref to a dead object reads null.

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

namespace vx {

class Object {
public:
    Object();
    // Copies get a slot of their own; nothing of the handle identity is copied.
    Object(const Object&);
    Object& operator=(const Object&) { return *this; }
    virtual ~Object();

    // Scene objects and components are made and dropped by the tens of
    // thousands as scenes load: their memory comes from free lists by size
    // (Object.cpp), not from a malloc call each. Main thread only, as objects are.
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, std::align_val_t align);
    static void operator delete(void* p, std::size_t size) noexcept;
    static void operator delete(void* p, std::size_t size, std::align_val_t align) noexcept;

    std::uint32_t slot() const { return slot_; }
    std::uint32_t generation() const { return generation_; }

    // Looks up a live object; nullptr when the slot is stale or empty. Inline:
    // every handle read comes here, hundreds of times a frame.
    static Object* lookup(std::uint32_t slot, std::uint32_t generation);
    // Number of live objects (tests and diagnostics).
    static std::size_t liveCount();

    struct Slot {
        Object* object = nullptr;
        std::uint32_t generation = 1;
    };

private:
    void acquireSlot();
    // The slot table as lookup reads it (set by acquireSlot as the table grows).
    static inline const Slot* table_ = nullptr;
    static inline std::uint32_t tableSize_ = 0;
    std::uint32_t slot_ = 0;
    std::uint32_t generation_ = 0;
};

inline Object* Object::lookup(std::uint32_t slot, std::uint32_t generation) {
    // Slot 0 (the null handle) is never live: its generation is never 0.
    if (slot >= tableSize_) return nullptr;
    const Slot& e = table_[slot];
    return e.generation == generation ? e.object : nullptr;
}

// The untyped part of a Ref: slot and generation. Reflection reads and writes
// references through it.
class RefBase {
public:
    Object* object() const { return Object::lookup(slot_, generation_); }
    void setObject(Object* o) {
        slot_ = o ? o->slot() : 0;
        generation_ = o ? o->generation() : 0;
    }
    bool isNullHandle() const { return slot_ == 0; }
    void reset() { slot_ = generation_ = 0; }

protected:
    std::uint32_t slot_ = 0;
    std::uint32_t generation_ = 0;
};

// Weak, generation-checked reference. Made only from a T* (or through
// reflection, which checks the type first), so get() casts to the right type.
template <class T>
class Ref : public RefBase {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    explicit Ref(T* p) { setObject(p); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(other.get()) {}
    // Storing a pointer as a handle is spelled out (assignment or the explicit
    // constructor); reading one back is get(), so no raw pointer is kept by accident.
    Ref& operator=(T* p) {
        setObject(p);
        return *this;
    }

    T* get() const {
        Object* o = object();
        return o ? static_cast<T*>(o) : nullptr;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    explicit operator T*() const { return get(); }

    bool sameTarget(const Ref& o) const { return slot_ == o.slot_ && generation_ == o.generation_; }
};

}  // namespace vx
