/*
 * Connects a behaviour to its world's services: enabling goes to the world, routines to its
 * scheduler and delayed calls to its timer queue. The behaviour itself stores just the enabled
 * flag, passing itself along so that the services can find its entries again. Starting work
 * requires an object active in the hierarchy; stopping, cancelling and querying do not.
 */
#include "engine/core/Behaviour.h"
#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/RoutineScheduler.h"
#include "engine/core/TimerQueue.h"
#include "engine/core/World.h"

namespace zz {

const TypeInfo& Behaviour::staticType() {
    static const TypeInfo info("Behaviour", &Component::staticType(), 0, nullptr);
    return info;
}

// The flag changes before the world is told, so code run from there sees the new state. On an
// inactive or not yet awoken object only the flag changes.
void Behaviour::setEnabled(bool enabled) {
    if (_enabled == enabled) return;
    _enabled = enabled;
    if (gameObject().activeInHierarchy() && awoken()) world().behaviourEnabledChanged(*this);
}

RoutineHandle Behaviour::startRoutine(Routine routine, std::string_view name) {
    // A routine cannot run on an object that is not active.
    if (!gameObject().activeInHierarchy()) return {};
    return world().routines().start(*this, std::move(routine), name);
}

// The argument's kind must equal the registered one; a mismatch is logged just like an unknown
// name, and both give an empty handle.
RoutineHandle Behaviour::startRoutine(std::string_view name, const MessageArg& arg) {
    const NamedRoutine* r = type().findRoutine(hashName(name));
    if (!r || r->kind != argKind(arg)) {
        Log::write("No routine named " + std::string(name) + " on " + type().name());
        return {};
    }
    return startRoutine(r->make(*this, arg), name);
}

void Behaviour::stopRoutine(RoutineHandle handle) { world().routines().stop(handle); }
void Behaviour::stopRoutine(std::string_view name) { world().routines().stopNamed(*this, name); }
void Behaviour::stopAllRoutines() { world().routines().stopAll(*this); }
bool Behaviour::isRoutineRunning(RoutineHandle handle) const { return world().routines().running(handle); }

// The queue takes an absolute due time: a delay of 2 at clock time 10.5 is due at 12.5. On an
// inactive object the request is dropped, not postponed.
void Behaviour::invoke(std::string_view name, float delay) {
    if (!gameObject().activeInHierarchy()) return;
    world().timers().add(*this, name, world().clock().time + delay, 0.0f, false);
}

void Behaviour::invokeRepeating(std::string_view name, float delay, float interval) {
    if (!gameObject().activeInHierarchy()) return;
    world().timers().add(*this, name, world().clock().time + delay, interval, true);
}

void Behaviour::cancelInvoke(std::string_view name) { world().timers().cancel(*this, name); }
void Behaviour::cancelInvoke() { world().timers().cancelAll(*this); }
bool Behaviour::isInvoking(std::string_view name) const { return world().timers().pending(*this, name); }

}  // namespace zz
