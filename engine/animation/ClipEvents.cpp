/*
 * Delivers an event to the object's components in order, through handles taken before the first
 * call because a receiver may change the component list. Name and argument kind must both match.
 */
#include "engine/animation/ClipEvents.h"
#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include <vector>

namespace zz {

void deliverClipEvent(GameObject& object, const ClipEvent& event) {
    if (!object.activeInHierarchy()) return;
    const uint32_t hash = hashName(event.function);
    const ArgKind kind = argKind(event.argument);
    // Receivers may add or destroy components; only those present now get the event.
    std::vector<Handle<Component>> targets;
    targets.reserve(object.components().size());
    for (const auto& c : object.components()) targets.emplace_back(c.get());
    for (const Handle<Component>& h : targets) {
        Component* c = h.get();
        if (!c) continue;
        // A receiver takes precedence: a component that has both gets the call and its routine is
        // not started. The cast below relies on the is<Behaviour>() check.
        if (const MessageReceiver* r = c->type().findReceiver(hash, kind)) {
            r->call(*c, event.argument);
        } else if (const NamedRoutine* routine = c->type().findRoutine(hash);
                   routine && routine->kind == kind && c->is<Behaviour>()) {
            static_cast<Behaviour*>(c)->startRoutine(event.function, event.argument);
        }
    }
}

}  // namespace zz
