/*
 * Keeps one process-wide table of component types by name, and finds a type's fields, message
 * receivers and routines by scanning its own lists from the front. Once inheritFrom has copied the
 * base's lists, such a scan covers inherited entries too, without walking up the bases.
 */
#include "engine/core/TypeInfo.h"
#include <map>

namespace zz {

namespace {
// Built on the first call, so types registered during static initialisation find it ready;
// std::less<> lets find search with a string_view.
std::map<std::string, const TypeInfo*, std::less<>>& registry() {
    static std::map<std::string, const TypeInfo*, std::less<>> r;
    return r;
}
}  // namespace

TypeInfo::TypeInfo(std::string name, const TypeInfo* base, uint32_t phases, Component* (*create)())
    : _name(std::move(name)), _base(base), _phases(phases), _create(create) {}

void TypeInfo::inheritFrom(const TypeInfo& base) {
    // Assignment replaces the lists, so entries added before this call would be lost.
    _fields = base._fields;
    _receivers = base._receivers;
    _routines = base._routines;
}

void TypeInfo::registerType(const TypeInfo* type) { registry()[type->name()] = type; }

const TypeInfo* TypeInfo::find(std::string_view name) {
    auto& r = registry();
    auto it = r.find(name);
    return it == r.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeInfo::all() {
    std::vector<const TypeInfo*> out;
    for (auto& [name, type] : registry()) out.push_back(type);
    return out;
}

const FieldInfo* TypeInfo::findField(std::string_view name) const {
    for (auto& f : _fields)
        if (f.name == name) return &f;
    return nullptr;
}

const MessageReceiver* TypeInfo::findReceiver(uint32_t hash, ArgKind kind) const {
    for (auto& r : _receivers)
        if (r.hash == hash && r.kind == kind) return &r;
    return nullptr;
}

bool TypeInfo::hasReceiver(uint32_t hash) const {
    for (auto& r : _receivers)
        if (r.hash == hash) return true;
    return false;
}

const NamedRoutine* TypeInfo::findRoutine(uint32_t hash) const {
    for (auto& r : _routines)
        if (r.hash == hash) return &r;
    return nullptr;
}

}  // namespace zz
