#pragma once
// Reflection: every component type (and every plain record nested in one)
// registers its fields, class-wide values and operations by name. Scene data,
// button bindings, timers by name and the console all go through it.
//
//   VX_REFLECT(GameManager) {
//       VX_FIELD(EnemyKillcount);          // instance field
//       VX_STATIC(instance);               // class-wide value
//       VX_OP(Onlevelcomplete);            // operation, parameters parsed from text
//   }
//
// Each field costs one tiny accessor function; types are described once per C++ type.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/engine/Object.h"

namespace vx {

class Component;
class GameObject;
class Routine;
struct TypeInfo;

enum class Kind : std::uint8_t {
    Bool,
    Int,
    Float,
    Double,
    String,
    Vec2,
    Vec3,
    Vec4,
    Quat,
    ObjectRef,     // Ref<GameObject>
    ComponentRef,  // Ref<T> for a component type T (target names T)
    Enum,          // enum stored as int, names in `enumNames`
    Record,        // plain struct with its own TypeInfo (target)
    List,          // std::vector<E> (element, listOps)
};

struct ListOps {
    std::size_t (*size)(const void* list);
    void* (*at)(void* list, std::size_t i);  // for writing the element
    void (*resize)(void* list, std::size_t n);
    const void* (*get)(const void* list, std::size_t i);  // for reading it
};

struct TypeDesc {
    Kind kind;
    // ComponentRef, Record: resolved lazily, so a type may refer to itself.
    const TypeInfo& (*targetType)() = nullptr;
    const TypeDesc* element = nullptr;                    // List
    const ListOps* listOps = nullptr;                     // List
    const std::vector<std::string>* enumNames = nullptr;  // Enum
    // Told after a value was written at `addr` through reflection (values that
    // announce their changes, such as a collider's settings); may be null.
    void (*written)(void* addr) = nullptr;
};

struct FieldInfo {
    std::string name;
    const TypeDesc* type;
    bool isStatic;
    // obj: the object's own address as produced by TypeInfo::self (ignored for statics).
    // Null for properties, which go through read / write instead.
    void* (*address)(void* obj);
    // Properties (getter / optional setter): the value as text and as a number.
    std::string (*read)(void* obj) = nullptr;
    bool (*readNumber)(void* obj, double& out) = nullptr;
    bool (*write)(void* obj, std::string_view text, std::string& error) = nullptr;
    bool isProperty() const { return address == nullptr; }
};

// One argument of an operation call: text, or an object that a path named.
struct Arg {
    std::string text;
    Object* object = nullptr;
};

struct OpInfo {
    std::string name;
    std::vector<const TypeDesc*> params;
    const TypeDesc* result = nullptr;  // nullptr for void and routines
    bool isRoutine = false;
    // Calls the operation; returns false with `error` set when an argument does not
    // parse. A returned value is written as text to `result`. Routines are started
    // on the component under the operation's name.
    bool (*invoke)(void* obj, Component* owner, std::string_view opName, std::span<const Arg> args,
                   std::string& result, std::string& error);
};

struct TypeInfo {
    std::string name;
    bool isComponent = false;
    const TypeInfo* base = nullptr;  // reflected base class, searched after own members
    std::vector<FieldInfo> fields;
    std::vector<OpInfo> ops;
    // Component -> address used by the accessors (static_cast to the real type).
    void* (*self)(Component* c) = nullptr;
    bool (*isInstance)(const Component* c) = nullptr;
    Component* (*create)(GameObject& owner) = nullptr;  // adds a component of this type

    const FieldInfo* field(std::string_view n) const;
    const FieldInfo* staticField(std::string_view n) const;
    const OpInfo* op(std::string_view n) const;

    // The address an operation of this type (or of a reflected base) is called on.
    void* selfForOp(const OpInfo* op, Component* c) const;

    // Types known by name: each one from its first staticType() call on. The
    // layers' registerXTypes() functions make every type of the layer known up
    // front, so lookups by name (console paths, UI bindings, reward rows) work
    // before a type is first used.
    static const TypeInfo* find(std::string_view name);
    static const std::vector<const TypeInfo*>& all();
    static void registerType(TypeInfo* t);
    // Whether a layer's registration list names the type (tests check that
    // every reflected type of the sources is listed).
    static bool isListed(std::string_view name);
    static void markListed(const TypeInfo& t);
};

// Makes the given component types known by name; each layer calls it from its
// registerXTypes() with the full list of its reflected components. Idempotent.
template <class... T>
void registerTypes() {
    (TypeInfo::markListed(T::staticType()), ...);
}

// ---- values as text ---------------------------------------------------------

// Writes a value in the console's format (ints decimal, floats shortest round
// trip, true/false, vectors "(x, y, z)", references by name or "null", lists
// joined by "|"; enums by name).
std::string toText(const TypeDesc& t, const void* addr);
// Parses text into a value of a scalar kind (not references). False + error on bad text.
bool fromText(const TypeDesc& t, void* addr, std::string_view text, std::string& error);
// Assigns a reference field from an object (a GameObject, or a component on it).
bool assignRef(const TypeDesc& t, void* addr, Object* target, std::string& error);
// The object a reference field holds, or nullptr.
Object* refTarget(const TypeDesc& t, const void* addr);
// The number a value stands for (bool 0/1, enums by index), when it is numeric.
bool toNumber(const TypeDesc& t, const void* addr, double& out);

std::string formatFloat(double v, bool isDouble = false);
bool parseNumber(std::string_view text, double& out);
bool parseInt(std::string_view text, long long& out);

// ---- type description -------------------------------------------------------

template <class T>
struct RefTraits : std::false_type {};
template <class T>
struct RefTraits<Ref<T>> : std::true_type {
    using type = T;
};
template <class T>
struct VectorTraits : std::false_type {};
template <class T, class A>
struct VectorTraits<std::vector<T, A>> : std::true_type {
    using type = T;
};

// Enums opt in to names with: const std::vector<std::string>& vxEnumNames(MyEnum);
template <class T>
concept NamedEnum = std::is_enum_v<T> && requires(T v) {
    { vxEnumNames(v) } -> std::convertible_to<const std::vector<std::string>&>;
};

template <class T>
concept Reflected = requires {
    T::staticType();
};

// A wrapper that holds its value at its own address and wants to hear of
// writes made there (ColliderSetting): described as the value it holds.
template <class T>
concept AnnouncedValue = requires(void* p) {
    typename T::Value;
    T::written(p);
};

// A list type of its own (not a std::vector) reflects as a list by naming its
// element type and its operations.
template <class T>
concept ReflectedList = requires {
    typename T::value_type;
    { T::vxListOps() } -> std::same_as<const ListOps&>;
};

template <class T>
const TypeDesc& describe();

namespace detail {
template <class E>
const ListOps& listOps() {
    static const ListOps ops{
        [](const void* l) { return static_cast<const std::vector<E>*>(l)->size(); },
        [](void* l, std::size_t i) -> void* { return &(*static_cast<std::vector<E>*>(l))[i]; },
        [](void* l, std::size_t n) { static_cast<std::vector<E>*>(l)->resize(n); },
        [](const void* l, std::size_t i) -> const void* {
            return &(*static_cast<const std::vector<E>*>(l))[i];
        },
    };
    return ops;
}
const TypeDesc& scalarDesc(Kind k);
}  // namespace detail

template <class T>
const TypeDesc& describe() {
    using U = std::remove_cvref_t<T>;
    if constexpr (AnnouncedValue<U>) {
        static_assert(sizeof(typename U::Value) <= sizeof(U));
        static const TypeDesc d = [] {
            TypeDesc plain = describe<typename U::Value>();
            plain.written = &U::written;
            return plain;
        }();
        return d;
    } else if constexpr (std::is_same_v<U, bool>)
        return detail::scalarDesc(Kind::Bool);
    else if constexpr (std::is_same_v<U, float>)
        return detail::scalarDesc(Kind::Float);
    else if constexpr (std::is_same_v<U, double>)
        return detail::scalarDesc(Kind::Double);
    else if constexpr (std::is_enum_v<U>) {
        static_assert(sizeof(U) == sizeof(int), "reflected enums are int-sized");
        if constexpr (NamedEnum<U>) {
            static const TypeDesc d{Kind::Enum, nullptr, nullptr, nullptr, &vxEnumNames(U{})};
            return d;
        } else {
            return detail::scalarDesc(Kind::Int);
        }
    } else if constexpr (std::is_same_v<U, int>)
        return detail::scalarDesc(Kind::Int);
    else if constexpr (std::is_same_v<U, std::string>)
        return detail::scalarDesc(Kind::String);
    else if constexpr (std::is_same_v<U, glm::vec2>)
        return detail::scalarDesc(Kind::Vec2);
    else if constexpr (std::is_same_v<U, glm::vec3>)
        return detail::scalarDesc(Kind::Vec3);
    else if constexpr (std::is_same_v<U, glm::vec4>)
        return detail::scalarDesc(Kind::Vec4);
    else if constexpr (std::is_same_v<U, glm::quat>)
        return detail::scalarDesc(Kind::Quat);
    else if constexpr (RefTraits<U>::value) {
        using R = typename RefTraits<U>::type;
        if constexpr (std::is_same_v<R, GameObject>)
            return detail::scalarDesc(Kind::ObjectRef);
        else {
            static const TypeDesc d{Kind::ComponentRef, &R::staticType};
            return d;
        }
    } else if constexpr (VectorTraits<U>::value) {
        using E = typename VectorTraits<U>::type;
        static_assert(!std::is_same_v<E, bool>, "use std::vector<char> or a record, not vector<bool>");
        static const TypeDesc d{Kind::List, nullptr, &describe<E>(), &detail::listOps<E>()};
        return d;
    } else if constexpr (ReflectedList<U>) {
        static const TypeDesc d{Kind::List, nullptr, &describe<typename U::value_type>(), &U::vxListOps()};
        return d;
    } else if constexpr (Reflected<U>) {
        static const TypeDesc d{Kind::Record, &U::staticType};
        return d;
    } else {
        static_assert(sizeof(U) == 0, "type cannot be reflected");
    }
}

// ---- operation invokers -----------------------------------------------------

namespace detail {
bool parseArg(const TypeDesc& t, const Arg& a, void* out, std::string& error);
void startRoutineFromOp(Component* owner, std::string_view name, Routine&& r);

template <class P>
struct ArgStorage {
    using type = std::remove_cvref_t<P>;
};
template <>
struct ArgStorage<std::string_view> {
    using type = std::string;
};
template <class T>
struct ArgStorage<T*> {
    using type = Ref<T>;
};

template <class P>
const TypeDesc& paramDesc() {
    return describe<typename ArgStorage<P>::type>();
}

template <class P>
decltype(auto) passArg(typename ArgStorage<P>::type& stored) {
    if constexpr (std::is_pointer_v<P>)
        return stored.get();
    else
        return (stored);
}

template <class T, auto F, class C, class R, class... P>
struct Invoker {
    static bool call(void* obj, Component* owner, std::string_view opName, std::span<const Arg> args,
                     std::string& result, std::string& error) {
        if (args.size() != sizeof...(P)) {
            error = "expects " + std::to_string(sizeof...(P)) + " argument(s), got " +
                    std::to_string(args.size());
            return false;
        }
        return callWith(obj, owner, opName, args, result, error, std::index_sequence_for<P...>{});
    }
    template <std::size_t... I>
    static bool callWith(void* obj, Component* owner, std::string_view opName, std::span<const Arg> args,
                         std::string& result, std::string& error, std::index_sequence<I...>) {
        std::tuple<typename ArgStorage<P>::type...> stored;
        bool ok = true;
        ((ok = ok && parseArg(paramDesc<P>(), args[I], &std::get<I>(stored), error)), ...);
        if (!ok) return false;
        C* self = static_cast<C*>(static_cast<T*>(obj));
        if constexpr (std::is_void_v<R>) {
            (self->*F)(passArg<P>(std::get<I>(stored))...);
        } else if constexpr (std::is_same_v<R, Routine>) {
            startRoutineFromOp(owner, opName, (self->*F)(passArg<P>(std::get<I>(stored))...));
        } else {
            R r = (self->*F)(passArg<P>(std::get<I>(stored))...);
            result = toText(describe<R>(), &r);
        }
        (void)owner;
        (void)opName;
        (void)args;
        return true;
    }
};

template <class T, auto F, class Sig>
struct OpTraits;
template <class T, auto F, class C, class R, class... P>
struct OpTraits<T, F, R (C::*)(P...)> {
    using Inv = Invoker<T, F, C, R, P...>;
    static std::vector<const TypeDesc*> params() { return {&paramDesc<P>()...}; }
    static constexpr bool routine = std::is_same_v<R, Routine>;
    static const TypeDesc* result() {
        if constexpr (std::is_void_v<R> || std::is_same_v<R, Routine>)
            return nullptr;
        else
            return &describe<R>();
    }
};
}  // namespace detail

// Builder handed to a VX_REFLECT body.
template <class T>
class TypeBuilder {
public:
    using Self = T;
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    template <auto M>
    void field(const char* name) {
        using MT = std::remove_reference_t<decltype(std::declval<T&>().*M)>;
        info_.fields.push_back(
            {name, &describe<MT>(), false, [](void* o) -> void* { return &(static_cast<T*>(o)->*M); }});
    }
    template <auto P>
    void staticField(const char* name) {
        using ST = std::remove_pointer_t<decltype(P)>;
        info_.fields.push_back({name, &describe<ST>(), true, [](void*) -> void* { return P; }});
    }
    // Read-only property from a const getter: R (T::*)() const.
    template <auto G>
    void property(const char* name) {
        using R = std::remove_cvref_t<decltype((std::declval<const T&>().*G)())>;
        FieldInfo f{name, &describe<R>(), false, nullptr};
        f.read = [](void* o) {
            R v = (static_cast<const T*>(o)->*G)();
            return toText(describe<R>(), &v);
        };
        f.readNumber = [](void* o, double& out) {
            R v = (static_cast<const T*>(o)->*G)();
            return toNumber(describe<R>(), &v, out);
        };
        info_.fields.push_back(std::move(f));
    }
    // Read-write property: getter R (T::*)() const, setter void (T::*)(R).
    template <auto G, auto S>
    void property(const char* name) {
        property<G>(name);
        using R = std::remove_cvref_t<decltype((std::declval<const T&>().*G)())>;
        info_.fields.back().write = [](void* o, std::string_view text, std::string& error) {
            R v{};
            if (!fromText(describe<R>(), &v, text, error)) return false;
            (static_cast<T*>(o)->*S)(v);
            return true;
        };
    }
    template <auto F>
    void op(const char* name) {
        using Tr = detail::OpTraits<T, F, decltype(F)>;
        info_.ops.push_back({name, Tr::params(), Tr::result(), Tr::routine, &Tr::Inv::call});
    }
    template <class B>
    void base() {
        info_.base = &B::staticType();
    }
    TypeInfo& info() { return info_; }

private:
    TypeInfo& info_;
};

}  // namespace vx

// ---- registration macros ----------------------------------------------------

// Inside a component class: gives it its TypeInfo and deep-copy support.
#define VX_COMPONENT(Type)                                                               \
public:                                                                                  \
    static const ::vx::TypeInfo& staticType();                                           \
    const ::vx::TypeInfo& type() const override {                                        \
        return staticType();                                                             \
    }                                                                                    \
    ::vx::Component* cloneInto(::vx::GameObject& owner) const override;                  \
    unsigned phases() const override {                                                   \
        return phasesOverridden<decltype(&Type::start), decltype(&Type::fixedUpdate),    \
                                decltype(&Type::update), decltype(&Type::lateUpdate)>(); \
    }                                                                                    \
                                                                                         \
private:

// Inside a plain record (a struct nested in a component) that should be reflected.
#define VX_RECORD(Type) static const ::vx::TypeInfo& staticType();

// In the .cpp: the reflection of a component. The body follows in braces and
// sees `t` (a TypeBuilder<Type>). The .cpp must include GameObject.h (the
// macro adds and copies components on objects). Nothing runs at static
// initialisation: list the type in its layer's registerXTypes() so it is
// known by name from the start.
#define VX_REFLECT(Type) VX_REFLECT_NAMED(Type, #Type)
#define VX_REFLECT_NAMED(Type, Name)                                                                    \
    static void vxReflectBody_##Type(::vx::TypeBuilder<Type>& t);                                       \
    const ::vx::TypeInfo& Type::staticType() {                                                          \
        static ::vx::TypeInfo* info = [] {                                                              \
            auto* i = new ::vx::TypeInfo();                                                             \
            i->name = Name;                                                                             \
            i->isComponent = true;                                                                      \
            i->self = [](::vx::Component* c) -> void* { return static_cast<Type*>(c); };                \
            i->isInstance = [](const ::vx::Component* c) {                                              \
                return dynamic_cast<const Type*>(c) != nullptr;                                         \
            };                                                                                          \
            i->create = [](::vx::GameObject& g) -> ::vx::Component* { return g.addComponent<Type>(); }; \
            ::vx::TypeInfo::registerType(i);                                                            \
            ::vx::TypeBuilder<Type> b(*i);                                                              \
            vxReflectBody_##Type(b);                                                                    \
            return i;                                                                                   \
        }();                                                                                            \
        return *info;                                                                                   \
    }                                                                                                   \
    ::vx::Component* Type::cloneInto(::vx::GameObject& owner) const {                                   \
        return owner.adoptComponent(std::make_unique<Type>(*this));                                     \
    }                                                                                                   \
    static void vxReflectBody_##Type([[maybe_unused]] ::vx::TypeBuilder<Type>& t)

// Reflection of a record; `Id` is a plain identifier for the helper names.
#define VX_REFLECT_RECORD(Type, Id, Name)                       \
    static void vxReflectBody_##Id(::vx::TypeBuilder<Type>& t); \
    const ::vx::TypeInfo& Type::staticType() {                  \
        static ::vx::TypeInfo* info = [] {                      \
            auto* i = new ::vx::TypeInfo();                     \
            i->name = Name;                                     \
            ::vx::TypeBuilder<Type> b(*i);                      \
            vxReflectBody_##Id(b);                              \
            return i;                                           \
        }();                                                    \
        return *info;                                           \
    }                                                           \
    static void vxReflectBody_##Id([[maybe_unused]] ::vx::TypeBuilder<Type>& t)

#define VX_SELF std::remove_reference_t<decltype(t)>::Self
#define VX_FIELD(name) t.template field<&VX_SELF::name>(#name)
#define VX_STATIC(name) t.template staticField<&VX_SELF::name>(#name)
#define VX_OP(name) t.template op<&VX_SELF::name>(#name)
#define VX_PROPERTY(name, getter) t.template property<&VX_SELF::getter>(name)
#define VX_PROPERTY_RW(name, getter, setter) t.template property<&VX_SELF::getter, &VX_SELF::setter>(name)
