#pragma once
// Run-time type information of components: name, base, which frame phases the type takes
// part in, its designer fields, its by-name message receivers and its named routines.
#include "engine/core/Message.h"
#include "engine/core/Routine.h"
#include <nlohmann/json_fwd.hpp>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zz {

class Component;
class LoadContext;
class SaveContext;
template <class T>
class TypeBuilder;

// Frame phases and callbacks a behaviour type may take part in; found from what it overrides.
enum Phase : uint32_t {
    PhaseUpdate = 1u << 0,
    PhaseFixedUpdate = 1u << 1,
    PhaseLateUpdate = 1u << 2,
    PhaseGui = 1u << 3,
    PhaseTrigger = 1u << 4,
    PhaseCollision = 1u << 5,
    PhaseControllerHit = 1u << 6,
    PhaseAnimatorMove = 1u << 7,
    PhaseAnimatorIK = 1u << 8,
    PhaseRenderImage = 1u << 9,
};

struct FieldInfo {
    std::string name;
    // Designer fields are read from scene files and written back; state fields are only shown.
    bool designer = true;
    std::optional<float> min, max;
    std::function<void(Component&, const nlohmann::json&, LoadContext&)> read;
    std::function<void(const Component&, nlohmann::json&, SaveContext&)> write;

    FieldInfo& range(float lo, float hi) {
        min = lo;
        max = hi;
        return *this;
    }
};

struct MessageReceiver {
    uint32_t hash = 0;
    std::string name;
    ArgKind kind = ArgKind::None;
    std::function<void(Component&, const MessageArg&)> call;
};

struct NamedRoutine {
    uint32_t hash = 0;
    std::string name;
    ArgKind kind = ArgKind::None;
    std::function<Routine(Component&, const MessageArg&)> make;
};

class TypeInfo {
public:
    TypeInfo(std::string name, const TypeInfo* base, uint32_t phases, Component* (*create)());

    const std::string& name() const { return _name; }
    const TypeInfo* base() const { return _base; }
    bool isA(const TypeInfo& other) const {
        for (const TypeInfo* t = this; t; t = t->_base)
            if (t == &other) return true;
        return false;
    }
    uint32_t phases() const { return _phases; }
    bool hasPhase(Phase p) const { return (_phases & p) != 0; }
    bool isAbstract() const { return _create == nullptr; }
    Component* create() const { return _create ? _create() : nullptr; }

    // All fields, the base type's first.
    const std::vector<FieldInfo>& fields() const { return _fields; }
    const FieldInfo* findField(std::string_view name) const;
    const MessageReceiver* findReceiver(uint32_t hash, ArgKind kind) const;
    bool hasReceiver(uint32_t hash) const;
    const NamedRoutine* findRoutine(uint32_t hash) const;

    static const TypeInfo* find(std::string_view name);
    static std::vector<const TypeInfo*> all();

private:
    template <class T>
    friend class TypeBuilder;
    void inheritFrom(const TypeInfo& base);
    static void registerType(const TypeInfo* type);

    std::string _name;
    const TypeInfo* _base;
    uint32_t _phases;
    Component* (*_create)();
    std::vector<FieldInfo> _fields;
    std::vector<MessageReceiver> _receivers;
    std::vector<NamedRoutine> _routines;
};

}  // namespace zz

// Put first in a component class body; what follows it is public.
// The matching ZZ_DEFINE_COMPONENT(Class) { ... } in the source declares the fields.
#define ZZ_COMPONENT(Class, Base)                                          \
public:                                                                    \
    using Super = Base;                                                    \
    static const ::zz::TypeInfo& staticType();                             \
    const ::zz::TypeInfo& type() const override { return staticType(); }   \
    static void declareType(::zz::TypeBuilder<Class>& type);              \
    template <class>                                                       \
    friend class ::zz::TypeBuilder;
