/*
 * Runs coroutines in slices: start runs one up to its first wait, and the frame and physics passes
 * resume those whose wait is over. Each entry owns its coroutine frame until collect or the
 * destructor destroys it. Stopping only sets a flag, and collect does nothing during a pass, since
 * it is called only at pass depth zero; that keeps indices valid while routines start or stop
 * others.
 */
#include "engine/core/RoutineScheduler.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include <algorithm>
#include <exception>

namespace zz {

void Routine::promise_type::unhandled_exception() {
    try {
        // Rethrowing the exception in flight is how its type is recovered. It is swallowed here,
        // so the routine ends and the caller of resume sees no exception.
        throw;
    } catch (const std::exception& e) {
        Log::write(std::string("Routine ended by an error: ") + e.what());
    } catch (...) {
        Log::write("Routine ended by an unknown error");
    }
}

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        // The frame held so far must go first, or overwriting the handle would leak it.
        if (_handle) _handle.destroy();
        _handle = o._handle;
        o._handle = {};
    }
    return *this;
}

Routine::~Routine() {
    if (_handle) _handle.destroy();
}

// The wait moves into the promise, because ready sees only the coroutine handle and reads the wait
// from there.
void detail::WaitAwaiter::await_suspend(Routine::Handle h) { h.promise().wait = std::move(wait); }

detail::WaitAwaiter waitForSeconds(float seconds) {
    detail::WaitAwaiter a = detail::makeWait(RoutineWait::Kind::GameSeconds);
    World* w = World::current();
    // The deadline is absolute: at game time 12.5 a wait of 2 seconds ends at 14.5. Without a
    // current world it counts from zero.
    a.wait.until = (w ? w->clock().time : 0.0) + seconds;
    return a;
}

detail::WaitAwaiter waitForSecondsRealtime(float seconds) {
    detail::WaitAwaiter a = detail::makeWait(RoutineWait::Kind::RealSeconds);
    World* w = World::current();
    // Measured on the unscaled clock, so the time scale does not stretch this wait.
    a.wait.until = (w ? w->clock().realTime : 0.0) + seconds;
    return a;
}

RoutineScheduler::~RoutineScheduler() {
    for (auto& e : _entries)
        if (e->handle) e->handle.destroy();
}

RoutineHandle RoutineScheduler::start(Behaviour& owner, Routine routine, std::string_view name) {
    if (!routine.valid()) return {};
    auto entry = std::make_unique<Entry>();
    entry->id = _nextId++;
    entry->owner = &owner;
    entry->name = std::string(name);
    entry->handle = routine.release();
    Entry& e = *entry;
    _entries.push_back(std::move(entry));
    resume(e);
    // The handle is built before collect, which destroys the entry if the routine already finished
    // or was stopped in its first slice.
    RoutineHandle h{e.id};
    if (_passDepth == 0) collect();
    return h;
}

void RoutineScheduler::resume(Entry& e) {
    // Keeps collect from destroying a frame whose body is still on the call stack, as when a
    // routine stops itself during start, outside a pass.
    e.executing = true;
    e.handle.resume();
    e.executing = false;
    // Recorded after the slice: a routine that suspends in frame 10 is not ready for a frame pass
    // before frame 11.
    e.handle.promise().suspendedFrame = _world.clock().frameCount;
}

bool RoutineScheduler::ready(const Entry& e, bool physicsStep) const {
    if (e.stopped || e.handle.done()) return false;
    const auto& p = e.handle.promise();
    const Clock& c = _world.clock();
    using K = RoutineWait::Kind;
    // Physics waits skip the frame check below, so such a routine can resume after several steps
    // of one frame.
    if (physicsStep) return p.wait.kind == K::PhysicsStep;
    if (p.wait.kind == K::PhysicsStep) return false;
    // Whatever the wait, a routine resumes at most once per frame and never in the frame it suspended.
    if (c.frameCount <= p.suspendedFrame) return false;
    switch (p.wait.kind) {
        case K::NextFrame: return true;
        case K::GameSeconds: return c.time >= p.wait.until;
        case K::RealSeconds: return c.realTime >= p.wait.until;
        case K::Until: return !p.wait.condition || p.wait.condition();
        // A routine that finished, was stopped or is no longer listed counts as not running, so
        // the wait ends in all three cases.
        case K::Routine: return !running(RoutineHandle{p.wait.routineId});
        case K::PhysicsStep: return false;
    }
    return false;
}

void RoutineScheduler::resumeFrame() {
    ++_passDepth;
    // Routines started during the pass join the list but wait for the next frame.
    const size_t n = _entries.size();
    for (size_t i = 0; i < n; ++i) {
        // Entries are heap-allocated, so this reference survives a start inside resume that makes
        // the vector reallocate.
        Entry& e = *_entries[i];
        if (ready(e, false)) resume(e);
    }
    --_passDepth;
    collect();
}

void RoutineScheduler::resumeAfterPhysicsStep() {
    ++_passDepth;
    const size_t n = _entries.size();
    for (size_t i = 0; i < n; ++i) {
        Entry& e = *_entries[i];
        if (ready(e, true)) resume(e);
    }
    --_passDepth;
    collect();
}

void RoutineScheduler::collect() {
    auto dead = [](const std::unique_ptr<Entry>& e) {
        if (e->executing) return false;
        if (!e->stopped && !e->handle.done()) return false;
        // Destroying inside the predicate is sound because remove_if applies it exactly once to
        // each element.
        e->handle.destroy();
        return true;
    };
    _entries.erase(std::remove_if(_entries.begin(), _entries.end(), dead), _entries.end());
}

RoutineScheduler::Entry* RoutineScheduler::findEntry(uint64_t id) const {
    for (auto& e : _entries)
        if (e->id == id) return e.get();
    return nullptr;
}

void RoutineScheduler::stop(RoutineHandle handle) {
    if (Entry* e = findEntry(handle.id)) e->stopped = true;
    if (_passDepth == 0) collect();
}

void RoutineScheduler::stopNamed(const Behaviour& owner, std::string_view name) {
    for (auto& e : _entries)
        if (e->owner == &owner && e->name == name) e->stopped = true;
    if (_passDepth == 0) collect();
}

void RoutineScheduler::stopAll(const Behaviour& owner) {
    for (auto& e : _entries)
        if (e->owner == &owner) e->stopped = true;
    if (_passDepth == 0) collect();
}

// A stopped routine reports false at once, even while its entry still awaits collect.
bool RoutineScheduler::running(RoutineHandle handle) const {
    const Entry* e = findEntry(handle.id);
    return e && !e->stopped && !e->handle.done();
}

}  // namespace zz
