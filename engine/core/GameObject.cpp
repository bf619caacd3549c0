/*
 * Implements an object that owns its components, takes its place in the tree from its Transform,
 * and passes on activation and messages. Active state is kept as an own switch and a cached result
 * that also depends on the parents; setActive updates the cache for the subtree and then tells the
 * world. The three ways of sending a message differ in which objects they visit and share deliver,
 * which finds receivers by name hash and argument kind.
 */
#include "engine/core/GameObject.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace zz {

// The Transform is made here, so it is the first component and _transform is set for the code that
// uses it without a check. It does not pass through addComponent, so the world gets no
// componentAdded call for it.
GameObject::GameObject(World& world, std::string name) : _world(&world), _name(std::move(name)) {
    auto t = std::make_unique<Transform>();
    t->_gameObject = this;
    _transform = t.get();
    _components.push_back(std::move(t));
}

std::atomic<uint64_t> GameObject::s_destroyed{0};
std::atomic<uint64_t> GameObject::s_layerChanges{0};

GameObject::~GameObject() { s_destroyed.fetch_add(1, std::memory_order_relaxed); }

void GameObject::setLayer(int layer) {
    // A layer outside 0 to 31 has no bit in a 32-bit mask and becomes 0, so 32 and -1 both give
    // layer 0.
    const int next = (layer >= 0 && layer < 32) ? layer : 0;
    if (next == _layer) return;
    _layer = next;
    s_layerChanges.fetch_add(1, std::memory_order_relaxed);
    if (_transform) _transform->noteChange();
}

GameObject* GameObject::parentObject() const {
    Transform* p = _transform->parent();
    return p ? &p->gameObject() : nullptr;
}

void GameObject::setActive(bool active) {
    if (_activeSelf == active) return;
    _activeSelf = active;
    GameObject* p = parentObject();
    bool parentActive = p ? p->activeInHierarchy() : true;
    bool now = parentActive && _activeSelf;
    // Under an inactive parent only the own switch changes; the result stays false and the world
    // hears nothing.
    if (now == _activeInHierarchy) return;
    // Walk the subtree; children are visited after their parent has been switched.
    std::vector<GameObject*> stack{this};
    std::vector<GameObject*> order;
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        // A child is pushed only after its parent's flag was set, so the parent's cached value is
        // already the new one.
        bool pActive = o == this ? parentActive : o->parentObject()->activeInHierarchy();
        bool value = pActive && o->_activeSelf;
        // An unchanged object ends this branch: a child switched off by itself stays inactive, and
        // so does what lies below it.
        if (value == o->_activeInHierarchy) continue;
        o->_activeInHierarchy = value;
        order.push_back(o);
        auto& kids = o->_transform->children();
        // Pushed in reverse, so that the first child is popped first.
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(&(*it)->gameObject());
    }
    // The world is told only after the whole subtree has its new flags, so what it calls does not
    // see a half-switched tree.
    for (GameObject* o : order) {
        if (o->_activeInHierarchy) _world->objectActivated(*o);
        else _world->objectDeactivated(*o);
    }
}

std::string GameObject::path() const {
    std::string p = _name;
    for (GameObject* o = parentObject(); o; o = o->parentObject()) p = o->_name + "/" + p;
    return p;
}

Component* GameObject::addComponent(const TypeInfo& type) {
    Component* c = type.create();
    if (!c) return nullptr;
    // Set before componentAdded, so that the world can already reach the owner from the component.
    c->_gameObject = this;
    _components.emplace_back(c);
    if (c->type().phases() & (PhaseAnimatorMove | PhaseAnimatorIK)) {
        // Handles to components that are gone are dropped here, so the list does not grow with
        // dead entries.
        std::erase_if(_animatorCallees, [](const Handle<Component>& h) { return !h; });
        _animatorCallees.emplace_back(c);
    }
    _world->componentAdded(*c);
    return c;
}

// A component whose destruction was requested is passed over, and the next match is returned
// instead.
Component* GameObject::getComponent(const TypeInfo& type) const {
    for (auto& c : _components)
        if (c->type().isA(type) && !c->destroyRequested()) return c.get();
    return nullptr;
}

void GameObject::appendComponents(const TypeInfo& type, std::vector<Component*>& out) const {
    for (auto& c : _components)
        if (c->type().isA(type)) out.push_back(c.get());
}

Component* GameObject::getComponentInChildren(const TypeInfo& type, bool includeInactive) const {
    // An inactive object has no active descendants, so the search can stop here without visiting
    // the children.
    if (!includeInactive && !_activeInHierarchy) return nullptr;
    if (Component* c = getComponent(type)) return c;
    for (Transform* child : _transform->children())
        if (Component* c = child->gameObject().getComponentInChildren(type, includeInactive)) return c;
    return nullptr;
}

void GameObject::appendComponentsInChildren(const TypeInfo& type, bool includeInactive,
                                            std::vector<Component*>& out) const {
    if (!includeInactive && !_activeInHierarchy) return;
    appendComponents(type, out);
    for (Transform* child : _transform->children())
        child->gameObject().appendComponentsInChildren(type, includeInactive, out);
}

Component* GameObject::getComponentInParent(const TypeInfo& type) const {
    for (const GameObject* o = this; o; o = o->parentObject())
        if (Component* c = o->getComponent(type)) return c;
    return nullptr;
}

// A receiver with the right name but another argument kind is not called. The loop uses an index
// because a receiver that adds a component may make the vector move its contents.
void GameObject::deliver(uint32_t hash, const MessageArg& arg) {
    const ArgKind kind = argKind(arg);
    // Receivers may add components; only those present when the message arrived get it.
    const size_t n = _components.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = _components[i].get();
        if (const MessageReceiver* r = c->type().findReceiver(hash, kind)) r->call(*c, arg);
    }
}

void GameObject::sendMessage(std::string_view name, const MessageArg& arg) {
    if (!_activeInHierarchy) return;
    deliver(hashName(name), arg);
}

void GameObject::sendMessageUpwards(std::string_view name, const MessageArg& arg) {
    const uint32_t hash = hashName(name);
    // An inactive object is skipped, but the walk goes on to its parents.
    for (GameObject* o = this; o; o = o->parentObject())
        if (o->_activeInHierarchy) o->deliver(hash, arg);
}

void GameObject::broadcastMessage(std::string_view name, const MessageArg& arg) {
    if (!_activeInHierarchy) return;
    const uint32_t hash = hashName(name);
    // The receiving objects are fixed before the first delivery. They are kept as handles because
    // a receiver may destroy or deactivate an object later in the list, which is then left out.
    std::vector<Handle<GameObject>> order;
    std::vector<GameObject*> stack{this};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        if (!o->_activeInHierarchy) continue;
        order.emplace_back(o);
        auto& kids = o->_transform->children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(&(*it)->gameObject());
    }
    for (auto& h : order)
        if (GameObject* o = h.get(); o && o->_activeInHierarchy) o->deliver(hash, arg);
}

}  // namespace zz
