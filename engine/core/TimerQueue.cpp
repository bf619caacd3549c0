/*
 * Keeps a flat list of named calls and fires the due ones in list order. Cancelling only marks a
 * timer, and run erases marked ones after its loop, so a receiver can add or cancel timers while
 * the loop is going.
 */
#include "engine/core/TimerQueue.h"
#include "engine/core/Behaviour.h"

namespace zz {

void TimerQueue::add(Behaviour& owner, std::string_view name, double at, float interval, bool repeating) {
    // The handle tells whether the owner still exists; the raw pointer serves only as a key to
    // compare.
    _timers.push_back(Timer{Handle<Behaviour>(&owner), &owner, std::string(name), at, interval, repeating});
}

void TimerQueue::cancel(const Behaviour& owner, std::string_view name) {
    for (auto& t : _timers)
        if (t.ownerKey == &owner && t.name == name) t.cancelled = true;
}

void TimerQueue::cancelAll(const Behaviour& owner) {
    for (auto& t : _timers)
        if (t.ownerKey == &owner) t.cancelled = true;
}

bool TimerQueue::pending(const Behaviour& owner, std::string_view name) const {
    for (auto& t : _timers)
        if (t.ownerKey == &owner && t.name == name && !t.cancelled && t.owner) return true;
    return false;
}

void TimerQueue::run(double now) {
    // Fixed before the loop, so timers added by a receiver wait for the next run.
    const size_t n = _timers.size();
    for (size_t i = 0; i < n; ++i) {
        if (_timers[i].cancelled || _timers[i].next > now) continue;
        Behaviour* owner = _timers[i].owner.get();
        if (!owner) {
            _timers[i].cancelled = true;
            continue;
        }
        // Copied because a receiver that adds a timer can reallocate the list.
        std::string name = _timers[i].name;
        if (_timers[i].repeating) {
            // An interval of zero or less means once per frame.
            float interval = _timers[i].interval;
            // Advances from the due time, not from now, so lateness does not add up: due at 1.0
            // with interval 0.5 and run at 1.1, it is next due at 1.5.
            _timers[i].next = interval > 0.0f ? _timers[i].next + interval : now + 1e-9;
        } else {
            _timers[i].cancelled = true;
        }
        owner->invokeReceiver(name);  // may add or cancel timers; index-based access stays valid
    }
    std::erase_if(_timers, [](const Timer& t) { return t.cancelled; });
}

}  // namespace zz
