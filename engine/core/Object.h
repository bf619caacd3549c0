#pragma once
#include "engine/core/ObjectPool.h"
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

namespace zz {

class TypeInfo;

// Base of everything that lives in the world: game objects and their components.
// Every object gets an instance id that is never handed out again during the run,
// because the game keeps registries keyed by id for the life of a scene.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Objects are made and freed through the pool, which keeps those made together together.
    static void* operator new(std::size_t size) { return ObjectPool::allocate(size); }
    static void operator delete(void* p, std::size_t size) noexcept { ObjectPool::release(p, size); }
    static void* operator new(std::size_t size, std::align_val_t align) { return ::operator new(size, align); }
    static void operator delete(void* p, std::size_t size, std::align_val_t align) noexcept {
        ::operator delete(p, size, align);
    }
    static void* operator new(std::size_t, void* where) noexcept { return where; }
    static void operator delete(void*, void*) noexcept {}

    int32_t instanceId() const { return _instanceId; }
    uint32_t slot() const { return _slot; }
    uint32_t generation() const;

    // True once destruction was requested; the object still exists until the end of the frame.
    bool destroyRequested() const { return _destroyRequested; }

protected:
    friend class World;
    friend class GameObject;
    bool _destroyRequested = false;

private:
    int32_t _instanceId;
    uint32_t _slot;
};

// The table behind handles: a slot per live object and a generation that changes when
// the object dies, so a handle to a dead object reads as null without dangling.
class ObjectTable {
public:
    struct Entry {
        Object* object = nullptr;
        uint32_t generation = 1;
    };
    static uint32_t acquire(Object* object);
    static void release(uint32_t slot);
    // Every handle read comes here: straight to the table's storage, without a call.
    static const Entry& entry(uint32_t slot) { return s_entries[slot]; }
    static std::vector<Entry>& entries();

private:
    // The storage of entries(), kept up to date whenever the table grows. A slot is read only
    // through a live object or a handle taken from one, so only after the first acquire().
    static Entry* s_entries;
};

inline uint32_t Object::generation() const { return ObjectTable::entry(_slot).generation; }

}  // namespace zz
