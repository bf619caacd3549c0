/*
 * Gives a component access to its game object's transform, world, name, tag and messaging by
 * forwarding each call. Messages sent through the object may reach other components, whereas
 * invokeReceiver looks only at this component's own type.
 */
#include "engine/core/Component.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Fields.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace zz {

// One static instance per type gives it a fixed address, which isExactly compares. The null parent
// makes this the root of the type chain.
const TypeInfo& Component::staticType() {
    static const TypeInfo info("Component", nullptr, 0, nullptr);
    return info;
}

Component::~Component() = default;

// These forwards dereference _gameObject unchecked, and it starts out null, so a component's
// constructor must not call them.
Transform& Component::transform() const { return _gameObject->transform(); }
World& Component::world() const { return _gameObject->world(); }
const std::string& Component::name() const { return _gameObject->name(); }
const std::string& Component::tag() const { return _gameObject->tag(); }
bool Component::compareTag(std::string_view tag) const { return _gameObject->compareTag(tag); }

void Component::sendMessage(std::string_view name, const MessageArg& arg) const { _gameObject->sendMessage(name, arg); }
void Component::sendMessageUpwards(std::string_view name, const MessageArg& arg) const {
    _gameObject->sendMessageUpwards(name, arg);
}
void Component::broadcastMessage(std::string_view name, const MessageArg& arg) const {
    _gameObject->broadcastMessage(name, arg);
}

// type() is virtual, so receivers of the most derived type are found.
bool Component::invokeReceiver(std::string_view name, const MessageArg& arg) {
    const MessageReceiver* r = type().findReceiver(hashName(name), argKind(arg));
    if (!r) return false;
    r->call(*this, arg);
    return true;
}

}  // namespace zz
