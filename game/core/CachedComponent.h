#pragma once
// A component of some object, looked up once and kept, for code that asks for it every frame.
// It answers what owner->getComponent<T>() would: components are only ever appended, so the
// first of a type stays the first until it is destroyed or its destruction is requested; only
// then, or when asked about another object, is the object searched again. An object without
// one is searched on every call, so a component added later is found at once.
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"

namespace game {

template <class T>
class CachedComponent {
public:
    T* of(zz::GameObject* owner) {
        T* kept = _component.get();
        if (kept && owner && _owner.get() == owner && !kept->destroyRequested()) return kept;
        kept = owner ? owner->getComponent<T>() : nullptr;
        _owner = owner;
        _component = kept;
        return kept;
    }

private:
    zz::Handle<zz::GameObject> _owner;
    zz::Handle<T> _component;
};

}  // namespace game
