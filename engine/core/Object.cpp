#include "engine/core/Object.h"

namespace zz {

namespace {
int32_t g_nextInstanceId = 1;
std::vector<uint32_t>& freeSlots() {
    static std::vector<uint32_t> slots;
    return slots;
}
}  // namespace

ObjectTable::Entry* ObjectTable::s_entries = nullptr;

std::vector<ObjectTable::Entry>& ObjectTable::entries() {
    // Slot 0 is never used so that a default handle is null without a branch on the table.
    static std::vector<Entry> table(1);
    return table;
}

uint32_t ObjectTable::acquire(Object* object) {
    auto& table = entries();
    auto& free = freeSlots();
    uint32_t slot;
    if (!free.empty()) {
        slot = free.back();
        free.pop_back();
    } else {
        slot = static_cast<uint32_t>(table.size());
        table.emplace_back();
        s_entries = table.data();
    }
    table[slot].object = object;
    return slot;
}

void ObjectTable::release(uint32_t slot) {
    auto& e = entries()[slot];
    e.object = nullptr;
    // Generation 0 is the null handle's; skip it when the counter wraps.
    if (++e.generation == 0) e.generation = 1;
    freeSlots().push_back(slot);
}

// Ids are never reused during a run: registries keyed by id keep their entries for good.
Object::Object() : _instanceId(g_nextInstanceId++), _slot(ObjectTable::acquire(this)) {}

Object::~Object() { ObjectTable::release(_slot); }

}  // namespace zz
