#pragma once
#include "engine/core/Message.h"
#include "engine/core/Object.h"
#include "engine/core/TypeInfo.h"
#include <string>
#include <string_view>
#include <vector>

namespace zz {

class GameObject;
class Transform;
class World;

// A part of a game object. The engine calls the lifecycle operations:
//   awake()      once, when the object is first active (also when the component is disabled)
//   onEnable()   each time the component becomes live (enabled on an active object)
//   start()      once, before the first physics step or frame update it takes part in
//   onDisable()  each time it stops being live
//   onDestroy()  once, when it is destroyed (only if it was awake)
class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    static const TypeInfo& staticType();
    virtual const TypeInfo& type() const { return staticType(); }

    GameObject& gameObject() const { return *_gameObject; }
    Transform& transform() const;
    World& world() const;
    const std::string& name() const;
    const std::string& tag() const;
    bool compareTag(std::string_view tag) const;

    template <class T>
    bool is() const { return type().isA(T::staticType()); }
    template <class T>
    bool isExactly() const { return &type() == &T::staticType(); }

    // Components without an enabled switch are always enabled.
    virtual bool enabled() const { return true; }
    // Enabled and on an object that is active in the hierarchy.
    bool isActiveAndEnabled() const { return _live; }
    bool awoken() const { return _awoken; }
    bool started() const { return _started; }

    template <class T>
    T* getComponent() const;
    template <class T>
    std::vector<T*> getComponents() const;
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* getComponentInParent() const;

    void sendMessage(std::string_view name, const MessageArg& arg = {}) const;
    void sendMessageUpwards(std::string_view name, const MessageArg& arg = {}) const;
    void broadcastMessage(std::string_view name, const MessageArg& arg = {}) const;

    // Calls this component's own receiver of that name; false when it has none of that kind.
    bool invokeReceiver(std::string_view name, const MessageArg& arg = {});

protected:
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}

private:
    friend class World;
    friend class GameObject;
    template <class>
    friend class TypeBuilder;
    GameObject* _gameObject = nullptr;
    bool _awoken = false;
    bool _started = false;
    bool _live = false;          // onEnable was called and onDisable not since
    bool _startPending = false;  // queued for start()
};

}  // namespace zz

#include "engine/core/GameObject.h"
