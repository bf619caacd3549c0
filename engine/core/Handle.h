/*
 * Refers to an object by its ObjectTable slot and the generation it had there, so a handle neither
 * owns its target nor keeps it alive. get() looks the slot up afresh and compares generations, and
 * the operators go through it.
 */
#pragma once
#include "engine/core/Object.h"
#include <cstdint>
#include <type_traits>

namespace zz {

// A weak reference to an object or component. Reads as null once the target is destroyed.
template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* object) { reset(object); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Handle(const Handle<U>& other) : Handle(other.get()) {}

    T* get() const {
        // Generation 0 marks the empty handle, whose slot must not be looked up.
        if (_generation == 0) return nullptr;
        const auto& e = ObjectTable::entry(_slot);
        return e.generation == _generation ? static_cast<T*>(e.object) : nullptr;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    // Compares what the handles resolve to: two whose different targets are both gone are equal.
    bool operator==(const Handle& o) const { return get() == o.get(); }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    bool operator==(const T* o) const { return get() == o; }

    void reset(T* object = nullptr) {
        if (object) {
            _slot = object->slot();
            _generation = object->generation();
        } else {
            _slot = 0;
            _generation = 0;
        }
    }

private:
    uint32_t _slot = 0;
    uint32_t _generation = 0;
};

}  // namespace zz
