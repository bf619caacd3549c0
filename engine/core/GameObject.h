#pragma once
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Message.h"
#include "engine/core/Object.h"
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zz {

class Transform;
class World;
class TypeInfo;

// A named object in the world: a tag, a layer, an active switch, a transform and components.
// Create objects through World::createGameObject; destroy them through World::destroy.
class GameObject final : public Object {
public:
    GameObject(World& world, std::string name);
    ~GameObject() override;

    World& world() const { return *_world; }
    Transform& transform() const { return *_transform; }

    const std::string& name() const { return _name; }
    void setName(std::string name) { _name = std::move(name); }
    const std::string& tag() const { return _tag; }
    void setTag(std::string tag) { _tag = std::move(tag); }
    bool compareTag(std::string_view tag) const { return _tag == tag; }
    int layer() const { return _layer; }
    void setLayer(int layer);
    // Counts every change of any object's layer: a system that keeps the layers of many
    // objects can tell at once that none of them changed.
    static uint64_t layerChanges() { return s_layerChanges.load(std::memory_order_relaxed); }

    bool activeSelf() const { return _activeSelf; }
    bool activeInHierarchy() const { return _activeInHierarchy; }
    void setActive(bool active);

    // The path from the root, names joined by '/'.
    std::string path() const;

    template <class T>
    T* addComponent() {
        return static_cast<T*>(addComponent(T::staticType()));
    }
    Component* addComponent(const TypeInfo& type);
    const std::vector<std::unique_ptr<Component>>& components() const { return _components; }
    // The components whose type has an animator's callback on its object (root motion, look-at),
    // in component order: the animator's passes call from these instead of looking at every
    // component. A destroyed one reads as null until the next addition drops it.
    const std::vector<Handle<Component>>& animatorCallees() const { return _animatorCallees; }
    // How many game objects have been destroyed so far, in every world: a raw pointer to an
    // object or its transform (which dies only with it) stays good while this stays the same.
    static uint64_t destroyedCount() { return s_destroyed.load(std::memory_order_relaxed); }

    Component* getComponent(const TypeInfo& type) const;
    template <class T>
    T* getComponent() const {
        return static_cast<T*>(getComponent(T::staticType()));
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<Component*> found;
        appendComponents(T::staticType(), found);
        return castAll<T>(found);
    }
    // Depth-first, this object first; inactive objects only when asked.
    Component* getComponentInChildren(const TypeInfo& type, bool includeInactive = false) const;
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        return static_cast<T*>(getComponentInChildren(T::staticType(), includeInactive));
    }
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
        std::vector<Component*> found;
        appendComponentsInChildren(T::staticType(), includeInactive, found);
        return castAll<T>(found);
    }
    // This object first, then each ancestor.
    Component* getComponentInParent(const TypeInfo& type) const;
    template <class T>
    T* getComponentInParent() const {
        return static_cast<T*>(getComponentInParent(T::staticType()));
    }
    template <class T>
    std::vector<T*> getComponentsInParent() const {
        std::vector<Component*> found;
        for (const GameObject* o = this; o; o = o->parentObject()) o->appendComponents(T::staticType(), found);
        return castAll<T>(found);
    }

    // By-name messages: run the named receiver on every component (enabled or not) that has
    // one for this argument kind; no receiver does nothing. Inactive objects receive nothing.
    void sendMessage(std::string_view name, const MessageArg& arg = {});
    void sendMessageUpwards(std::string_view name, const MessageArg& arg = {});
    void broadcastMessage(std::string_view name, const MessageArg& arg = {});

    bool dontDestroyOnLoad() const { return _dontDestroyOnLoad; }
    GameObject* parentObject() const;

    template <class T>
    static std::vector<T*> castAll(const std::vector<Component*>& found) {
        std::vector<T*> out;
        out.reserve(found.size());
        for (Component* c : found) out.push_back(static_cast<T*>(c));
        return out;
    }

private:
    friend class World;
    friend class Transform;
    void appendComponents(const TypeInfo& type, std::vector<Component*>& out) const;
    void appendComponentsInChildren(const TypeInfo& type, bool includeInactive, std::vector<Component*>& out) const;
    void deliver(uint32_t hash, const MessageArg& arg);

    World* _world;
    std::string _name;
    std::string _tag = "Untagged";
    int _layer = 0;
    bool _activeSelf = true;
    bool _activeInHierarchy = false;  // set when the object joins the world
    bool _dontDestroyOnLoad = false;
    Transform* _transform = nullptr;
    std::vector<std::unique_ptr<Component>> _components;
    std::vector<Handle<Component>> _animatorCallees;
    static std::atomic<uint64_t> s_destroyed;
    static std::atomic<uint64_t> s_layerChanges;
};

template <class T>
T* Component::getComponent() const { return _gameObject->getComponent<T>(); }
template <class T>
std::vector<T*> Component::getComponents() const { return _gameObject->getComponents<T>(); }
template <class T>
T* Component::getComponentInChildren(bool includeInactive) const {
    return _gameObject->getComponentInChildren<T>(includeInactive);
}
template <class T>
std::vector<T*> Component::getComponentsInChildren(bool includeInactive) const {
    return _gameObject->getComponentsInChildren<T>(includeInactive);
}
template <class T>
T* Component::getComponentInParent() const { return _gameObject->getComponentInParent<T>(); }

}  // namespace zz
