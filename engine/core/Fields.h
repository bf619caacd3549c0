/*
 * Turns pointers to members into the tables that load, save and dump components.
 * TypeBuilder::build makes a TypeInfo, lets it inherit from the base type and has declareType add
 * fields, messages and routines, wrapped in lambdas that hide the member's type. The field lambdas
 * call fields::read and fields::write, which choose a JSON form from the member's type at compile
 * time and recurse into vectors, arrays and records. Records keep their own list in a
 * RecordBuilder made on first use. Object references are filled by a deferred callback, so such a
 * member must keep its address until that has run.
 */
#pragma once
// Declaring a component's designer fields, messages and named routines, once, in its source:
//
//   ZZ_DEFINE_COMPONENT(AISensor) {
//       type.field("radius", &AISensor::radius).range(0, 100);
//       type.state("_threats", &AISensor::_threats);   // shown in dumps, never read from files
//       type.message("OnDead", &AISensor::OnDead);
//       type.routine("Reanimate", &AISensor::Reanimate);
//   }
//
// The same list reads scene and prefab files and writes them back. Include this header only
// from sources: it pulls in the whole JSON library.
#include "engine/core/Asset.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Handle.h"
#include "engine/core/Layers.h"
#include "engine/core/Math.h"
#include "engine/core/SerializeContext.h"
#include "engine/core/TypeInfo.h"
#include <nlohmann/json.hpp>
#include <array>
#include <tuple>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace zz {

template <class T>
class RecordBuilder;

namespace fields {

using json = nlohmann::json;

template <class T>
struct IsHandle : std::false_type {};
template <class T>
struct IsHandle<Handle<T>> : std::true_type {
    using Target = T;
};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {
    using Element = T;
};
template <class T>
struct IsArray : std::false_type {};
template <class T, size_t N>
struct IsArray<std::array<T, N>> : std::true_type {
    using Element = T;
    static constexpr size_t size = N;
};
template <class T>
struct IsSharedAsset : std::false_type {};
template <class T>
struct IsSharedAsset<std::shared_ptr<T>> : std::bool_constant<std::is_base_of_v<Asset, T>> {
    using Target = T;
};
// A plain record with its own field list: `static void declareRecord(zz::RecordBuilder<T>&)`;
// an optional member `void recordLoaded()` runs after its fields were read.
template <class T>
concept Record = requires(RecordBuilder<T>& r) { T::declareRecord(r); };

// The noreturn mark lets callers end on this without a return value, as readFloat does; it holds
// only while LoadContext::fail does not return.
[[noreturn]] void typeError(LoadContext& ctx, const char* expected, const json& got);
float readFloat(const json& j, LoadContext& ctx);
Vector3 readVector(const json& j, LoadContext& ctx, int n, Vector4* out4);
LayerMask readMask(const json& j, LoadContext& ctx);
json writeMask(LayerMask m);
std::string readPath(const json& j, LoadContext& ctx, int& index);
Component* componentAt(GameObject* o, const TypeInfo& type, int index);

template <class M>
void read(const json& j, M& out, LoadContext& ctx);
template <class M>
json write(const M& value, SaveContext& ctx);

template <class T>
struct RecordFieldsOf;

// Picks one branch from M at compile time. The first match wins, so bool is tested before the
// integral types, which include it and would ask for an integer instead of true or false.
template <class M>
void read(const json& j, M& out, LoadContext& ctx) {
    if constexpr (std::is_same_v<M, bool>) {
        if (!j.is_boolean()) typeError(ctx, "true or false", j);
        out = j.get<bool>();
    } else if constexpr (std::is_enum_v<M>) {
        if (!j.is_number_integer()) typeError(ctx, "an integer (enumeration value)", j);
        out = static_cast<M>(j.get<int64_t>());
    } else if constexpr (std::is_integral_v<M>) {
        if (!j.is_number_integer()) typeError(ctx, "an integer", j);
        out = static_cast<M>(j.get<int64_t>());
    } else if constexpr (std::is_floating_point_v<M>) {
        out = static_cast<M>(readFloat(j, ctx));
    } else if constexpr (std::is_same_v<M, std::string>) {
        if (!j.is_string()) typeError(ctx, "a string", j);
        out = j.get<std::string>();
    } else if constexpr (std::is_same_v<M, Vector2>) {
        Vector3 v = readVector(j, ctx, 2, nullptr);
        out = Vector2(v.x, v.y);
    } else if constexpr (std::is_same_v<M, Vector3>) {
        out = readVector(j, ctx, 3, nullptr);
    } else if constexpr (std::is_same_v<M, Vector4>) {
        readVector(j, ctx, 4, &out);
    } else if constexpr (std::is_same_v<M, Color>) {
        Vector4 v;
        readVector(j, ctx, 4, &v);
        out = Color(v.x, v.y, v.z, v.w);
    } else if constexpr (std::is_same_v<M, Quaternion>) {
        // Files hold a rotation as three Euler angles, not as four quaternion components; write
        // turns it back with eulerAngles.
        out = math::euler(readVector(j, ctx, 3, nullptr));
    } else if constexpr (std::is_same_v<M, LayerMask>) {
        out = readMask(j, ctx);
    } else if constexpr (IsHandle<M>::value) {
        using Target = typename IsHandle<M>::Target;
        if (j.is_null() || (j.is_string() && j.get<std::string>().empty())) {
            out = nullptr;
            return;
        }
        int index = 0;
        std::string path = readPath(j, ctx, index);
        M* slot = &out;
        // The context hands the object to this callback, so the handle is set there and not here.
        // The lambda keeps the raw address of out, which must not move or die before the callback
        // has run. It returns an empty string on success and the error text otherwise.
        ctx.deferObject(path, [slot, index](GameObject* o) -> std::string {
            if constexpr (std::is_same_v<Target, GameObject>) {
                *slot = o;
                return {};
            } else {
                Component* c = componentAt(o, Target::staticType(), index);
                if (!c) return "object has no " + Target::staticType().name() + " component";
                *slot = static_cast<Target*>(c);
                return {};
            }
        });
    } else if constexpr (IsSharedAsset<M>::value) {
        using Target = typename IsSharedAsset<M>::Target;
        if (j.is_null() || (j.is_string() && j.get<std::string>().empty())) {
            out = nullptr;
            return;
        }
        if (!j.is_string()) typeError(ctx, "an asset name", j);
        std::string error;
        out = Assets::load<Target>(j.get<std::string>(), &error);
        if (!out) ctx.fail("asset '" + j.get<std::string>() + "': " + error);
    } else if constexpr (IsVector<M>::value) {
        if (!j.is_array()) typeError(ctx, "an array", j);
        out.clear();
        // The elements are all made before the first is read, because growing the vector later
        // would move them away from the addresses that deferred handle callbacks keep.
        out.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i) read(j[i], out[i], ctx);
    } else if constexpr (IsArray<M>::value) {
        if (!j.is_array() || j.size() != IsArray<M>::size) typeError(ctx, "an array of fixed length", j);
        for (size_t i = 0; i < IsArray<M>::size; ++i) read(j[i], out[i], ctx);
    } else if constexpr (Record<M>) {
        RecordFieldsOf<M>::read(j, out, ctx);
    } else {
        static_assert(sizeof(M) == 0, "this field type cannot be declared");
    }
}

// Mirrors the branches of read, so a change to the JSON form of a type has to be made in both.
template <class M>
json write(const M& v, SaveContext& ctx) {
    if constexpr (std::is_same_v<M, bool> || std::is_integral_v<M> || std::is_floating_point_v<M> ||
                  std::is_same_v<M, std::string>) {
        return v;
    } else if constexpr (std::is_enum_v<M>) {
        return static_cast<int64_t>(v);
    } else if constexpr (std::is_same_v<M, Vector2>) {
        return json::array({v.x, v.y});
    } else if constexpr (std::is_same_v<M, Vector3>) {
        return json::array({v.x, v.y, v.z});
    } else if constexpr (std::is_same_v<M, Vector4>) {
        return json::array({v.x, v.y, v.z, v.w});
    } else if constexpr (std::is_same_v<M, Color>) {
        return json::array({v.r, v.g, v.b, v.a});
    } else if constexpr (std::is_same_v<M, Quaternion>) {
        Vector3 e = math::eulerAngles(v);
        return json::array({e.x, e.y, e.z});
    } else if constexpr (std::is_same_v<M, LayerMask>) {
        return writeMask(v);
    } else if constexpr (IsHandle<M>::value) {
        using Target = typename IsHandle<M>::Target;
        auto* target = v.get();
        // A handle that yields no object is written as null, which read takes as no reference.
        if (!target) return nullptr;
        if constexpr (std::is_same_v<Target, GameObject>) {
            return ctx.pathOf ? ctx.pathOf(target) : target->name();
        } else {
            GameObject& o = target->gameObject();
            std::string path = ctx.pathOf ? ctx.pathOf(&o) : o.name();
            // The index is the target's place in the list getComponents returns for Target. The
            // first is written as a plain path, which readPath reads as index 0; the third gets an
            // object with "index": 2.
            auto all = o.template getComponents<Target>();
            int index = 0;
            for (size_t i = 0; i < all.size(); ++i)
                if (all[i] == target) index = static_cast<int>(i);
            if (index == 0) return path;
            return json{{"path", path}, {"index", index}};
        }
    } else if constexpr (IsSharedAsset<M>::value) {
        if (!v) return nullptr;
        return v->assetName();
    } else if constexpr (IsVector<M>::value || IsArray<M>::value) {
        json a = json::array();
        for (const auto& e : v) a.push_back(write(e, ctx));
        return a;
    } else if constexpr (Record<M>) {
        return RecordFieldsOf<M>::write(v, ctx);
    } else {
        static_assert(sizeof(M) == 0, "this field type cannot be declared");
    }
}

// A value kept inside its declared range: clamped, with a warning naming the place.
template <class M>
void clampToRange(M& v, const FieldInfo& f, LoadContext& ctx) {
    // For other types, bool included, the function is empty, so add can call it whatever the
    // field's type. Both bounds are optional and compared as double: with range(0, 100), 120 gives
    // a warning and becomes 100, while 100 itself passes.
    if constexpr (std::is_arithmetic_v<M> && !std::is_same_v<M, bool>) {
        if (f.min && static_cast<double>(v) < *f.min) {
            ctx.warn("value " + std::to_string(v) + " below " + std::to_string(*f.min) + ", clamped");
            v = static_cast<M>(*f.min);
        }
        if (f.max && static_cast<double>(v) > *f.max) {
            ctx.warn("value " + std::to_string(v) + " above " + std::to_string(*f.max) + ", clamped");
            v = static_cast<M>(*f.max);
        }
    }
}

}  // namespace fields

// Fields of a plain record nested in a component (a settings struct, a list element).
template <class T>
class RecordBuilder {
public:
    struct Entry {
        std::string name;
        std::function<void(T&, const nlohmann::json&, LoadContext&)> read;
        std::function<nlohmann::json(const T&, SaveContext&)> write;
    };
    // C is the class that declares the member and may be a base of T: &T::x for an inherited x has
    // the base as its class. The assertion rejects members of unrelated classes, and the lambdas
    // cast to C before they use the pointer.
    template <class M, class C>
    RecordBuilder& field(std::string name, M C::*member) {
        static_assert(std::is_base_of_v<C, T>);
        _entries.push_back({name,
                            [member](T& t, const nlohmann::json& j, LoadContext& ctx) {
                                fields::read(j, static_cast<C&>(t).*member, ctx);
                            },
                            [member](const T& t, SaveContext& ctx) {
                                return fields::write(static_cast<const C&>(t).*member, ctx);
                            }});
        return *this;
    }
    const std::vector<Entry>& entries() const { return _entries; }

private:
    std::vector<Entry> _entries;
};

namespace fields {
template <class T>
struct RecordFieldsOf {
    static const RecordBuilder<T>& builder() {
        // Runs declareRecord once, on the first read or write of this record type; a local static
        // is initialised only once even with several threads.
        static const RecordBuilder<T> b = [] {
            RecordBuilder<T> r;
            T::declareRecord(r);
            return r;
        }();
        return b;
    }
    // Goes by the keys in the file, not by the declared list. A declared field that the file
    // leaves out keeps the value it already has in out, while a key without a declaration fails.
    static void read(const json& j, T& out, LoadContext& ctx) {
        if (!j.is_object()) typeError(ctx, "an object", j);
        const auto& b = builder();
        for (auto it = j.begin(); it != j.end(); ++it) {
            bool known = false;
            for (const auto& e : b.entries())
                if (e.name == it.key()) {
                    std::string outer = ctx.field;
                    // While a nested value is read, its name is added to the place the context
                    // holds: inside "curve", the field "keys" gives "curve.keys". The old text is
                    // put back afterwards, or the next field would be named as if it lay below
                    // this one.
                    ctx.field = outer + "." + e.name;
                    e.read(out, it.value(), ctx);
                    ctx.field = outer;
                    known = true;
                    break;
                }
            if (!known) ctx.fail("unknown field '" + it.key() + "' in record");
        }
        // A record may put its values in order once read (a curve sorts its keys).
        if constexpr (requires(T& t) { t.recordLoaded(); }) out.recordLoaded();
    }
    static json write(const T& v, SaveContext& ctx) {
        json o = json::object();
        for (const auto& e : builder().entries()) o[e.name] = e.write(v, ctx);
        return o;
    }
};
}  // namespace fields

template <class T>
class TypeBuilder {
public:
    // Asking for the base's staticType makes sure the base is built first; only Component has
    // none. inheritFrom must run before declareType, so that addReceiver can find a base receiver
    // and replace it. The TypeInfo is not deleted here, because field readers keep its address.
    // Registration comes last, once the type is complete.
    static const TypeInfo& build(const char* name) {
        const TypeInfo* base = nullptr;
        if constexpr (!std::is_same_v<T, Component>) base = &T::Super::staticType();
        auto* info = new TypeInfo(name, base, detectPhases(), creator());
        if (base) info->inheritFrom(*base);
        TypeBuilder<T> builder(*info);
        T::declareType(builder);
        TypeInfo::registerType(info);
        return *info;
    }

    // A designer field: read from scene files, written back, shown in dumps.
    template <class M, class C>
    FieldInfo& field(std::string name, M C::*member) {
        return add(std::move(name), member, true);
    }
    // A run-time field: shown in dumps only.
    template <class M, class C>
    FieldInfo& state(std::string name, M C::*member) {
        return add(std::move(name), member, false);
    }

    template <class R, class C, class... A>
    void message(std::string name, R (C::*fn)(A...)) {
        // The lambda takes its arguments as auto, so their types cannot be read from it. The null
        // tuple pointer carries A... to addReceiver and is not dereferenced. A value returned by
        // fn is dropped.
        addReceiver(std::move(name), [fn](T& t, auto&&... a) { (static_cast<C&>(t).*fn)(a...); },
                    static_cast<std::tuple<A...>*>(nullptr));
    }
    template <class R, class C, class... A>
    void message(std::string name, R (C::*fn)(A...) const) {
        addReceiver(std::move(name), [fn](T& t, auto&&... a) { (static_cast<const C&>(t).*fn)(a...); },
                    static_cast<std::tuple<A...>*>(nullptr));
    }

    // Stores a factory and does not call the routine yet: each call of make calls fn on the given
    // component and hands back its Routine.
    template <class C, class... A>
    void routine(std::string name, Routine (C::*fn)(A...)) {
        static_assert(sizeof...(A) <= 1, "a named routine takes at most one argument");
        NamedRoutine r;
        r.hash = hashName(name);
        r.name = name;
        if constexpr (sizeof...(A) == 0) {
            r.kind = ArgKind::None;
            // Casts to T first and then to C, since C may be a base of T that does not derive from
            // Component, where a direct cast would not compile.
            r.make = [fn](Component& c, const MessageArg&) { return (static_cast<C&>(static_cast<T&>(c)).*fn)(); };
        } else {
            using Arg = std::remove_cvref_t<std::tuple_element_t<0, std::tuple<A...>>>;
            r.kind = argKindOf<Arg>();
            r.make = [fn](Component& c, const MessageArg& a) {
                return (static_cast<C&>(static_cast<T&>(c)).*fn)(unpack<Arg>(a));
            };
        }
        _info._routines.push_back(std::move(r));
    }

private:
    explicit TypeBuilder(TypeInfo& info) : _info(info) {}

    template <class M, class C>
    FieldInfo& add(std::string name, M C::*member, bool designer) {
        static_assert(std::is_base_of_v<C, T>);
        FieldInfo f;
        f.name = std::move(name);
        f.designer = designer;
        _info._fields.push_back(std::move(f));
        // This reference holds only until the next push_back, so callers chain calls such as range
        // at once and do not keep it.
        FieldInfo& stored = _info._fields.back();
        const size_t index = _info._fields.size() - 1;
        TypeInfo* info = &_info;
        // The reader keeps the TypeInfo and an index instead of a reference to the entry, as later
        // fields may move the vector's contents. Looking the entry up at read time also finds a
        // range that was chained on after add returned.
        stored.read = [member, info, index](Component& c, const nlohmann::json& j, LoadContext& ctx) {
            M& slot = static_cast<C&>(static_cast<T&>(c)).*member;
            fields::read(j, slot, ctx);
            fields::clampToRange(slot, info->_fields[index], ctx);
        };
        // Writing does not clamp, so a value that left its range at run time is saved as it stands
        // and clamped on the next load.
        stored.write = [member](const Component& c, nlohmann::json& out, SaveContext& ctx) {
            out = fields::write(static_cast<const C&>(static_cast<const T&>(c)).*member, ctx);
        };
        return stored;
    }

    // Takes the argument out of the message. std::get throws when another type is stored, so the
    // kinds have to be compared first, as GameObject::deliver does through findReceiver. A pointer
    // is stored as Object* and cast dynamically, so an object of another class reaches the callee
    // as null.
    template <class Arg>
    static decltype(auto) unpack(const MessageArg& a) {
        // The view points into the string held by a and is valid only as long as that string
        // lives.
        if constexpr (std::is_same_v<Arg, std::string_view>) return std::string_view(std::get<std::string>(a));
        else if constexpr (std::is_pointer_v<Arg>)
            return dynamic_cast<Arg>(std::get<Object*>(a));
        else
            return std::get<Arg>(a);
    }

    // Wraps call in a function of one fixed shape, whatever the argument. Hash and kind together
    // identify a receiver, so a type may have "Hit" without an argument and "Hit" with a number
    // side by side.
    template <class Call, class... A>
    void addReceiver(std::string name, Call call, std::tuple<A...>*) {
        static_assert(sizeof...(A) <= 1, "a message receiver takes at most one argument");
        MessageReceiver r;
        r.hash = hashName(name);
        r.name = std::move(name);
        if constexpr (sizeof...(A) == 0) {
            r.kind = ArgKind::None;
            r.call = [call](Component& c, const MessageArg&) { call(static_cast<T&>(c)); };
        } else {
            using Arg = std::remove_cvref_t<std::tuple_element_t<0, std::tuple<A...>>>;
            r.kind = argKindOf<Arg>();
            r.call = [call](Component& c, const MessageArg& a) { call(static_cast<T&>(c), unpack<Arg>(a)); };
        }
        // A receiver of the same name and kind declared again by a subclass replaces the base's.
        for (auto& existing : _info._receivers)
            if (existing.hash == r.hash && existing.kind == r.kind) {
                // Replacing in place leaves no second entry for the same message, so the
                // subclass's receiver runs instead of the base's and not after it.
                existing = std::move(r);
                return;
            }
        _info._receivers.push_back(std::move(r));
    }

    // Finds the callbacks T overrides from the type of a member pointer: &T::update is void
    // (Behaviour::*)() while the function comes from Behaviour, and names the overriding class
    // otherwise. An override in a class between Behaviour and T counts too. The signatures here
    // must match those in Behaviour exactly, or a bit would be set for types that override
    // nothing. A second overload of a callback name in T makes its address ambiguous and stops the
    // build.
    static constexpr uint32_t detectPhases() {
        uint32_t p = 0;
        if constexpr (std::is_base_of_v<Behaviour, T>) {
            using B = Behaviour;
            if constexpr (!std::is_same_v<decltype(&T::update), void (B::*)()>) p |= PhaseUpdate;
            if constexpr (!std::is_same_v<decltype(&T::fixedUpdate), void (B::*)()>) p |= PhaseFixedUpdate;
            if constexpr (!std::is_same_v<decltype(&T::lateUpdate), void (B::*)()>) p |= PhaseLateUpdate;
            if constexpr (!std::is_same_v<decltype(&T::onGUI), void (B::*)()>) p |= PhaseGui;
            // One bit covers the three trigger callbacks, so overriding any one of them sets it.
            if constexpr (!std::is_same_v<decltype(&T::onTriggerEnter), void (B::*)(Collider&)> ||
                          !std::is_same_v<decltype(&T::onTriggerStay), void (B::*)(Collider&)> ||
                          !std::is_same_v<decltype(&T::onTriggerExit), void (B::*)(Collider&)>)
                p |= PhaseTrigger;
            if constexpr (!std::is_same_v<decltype(&T::onCollisionEnter), void (B::*)(const Collision&)>)
                p |= PhaseCollision;
            if constexpr (!std::is_same_v<decltype(&T::onControllerColliderHit),
                                          void (B::*)(const ControllerColliderHit&)>)
                p |= PhaseControllerHit;
            if constexpr (!std::is_same_v<decltype(&T::onAnimatorMove), void (B::*)()>) p |= PhaseAnimatorMove;
            if constexpr (!std::is_same_v<decltype(&T::onAnimatorIK), void (B::*)(int)>) p |= PhaseAnimatorIK;
            if constexpr (!std::is_same_v<decltype(&T::onRenderImage), void (B::*)(RenderTexture&, RenderTexture&)>)
                p |= PhaseRenderImage;
        }
        return p;
    }

    // Returns a plain function pointer, or null when T is abstract or has no default constructor.
    // The new object belongs to the caller; GameObject::addComponent puts it in a unique_ptr.
    static Component* (*creator())() {
        if constexpr (std::is_abstract_v<T> || !std::is_default_constructible_v<T>) return nullptr;
        else return []() -> Component* { return new T(); };
    }

    TypeInfo& _info;
};

}  // namespace zz

// Defines the type of a component declared with ZZ_COMPONENT and registers it by name.
// Write it at namespace scope, in the namespace of the class; the body declares the fields.
#define ZZ_DEFINE_COMPONENT(Class)                                                        \
    const ::zz::TypeInfo& Class::staticType() {                                          \
        static const ::zz::TypeInfo& info = ::zz::TypeBuilder<Class>::build(#Class);      \
        return info;                                                                      \
    }                                                                                     \
    namespace {                                                                           \
    [[maybe_unused]] const ::zz::TypeInfo& zzRegistered_##Class = Class::staticType();    \
    }                                                                                     \
    void Class::declareType([[maybe_unused]] ::zz::TypeBuilder<Class>& type)
