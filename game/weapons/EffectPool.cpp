/*
 * Hands out copies of one effect from a list ordered by last use, so the front is the copy shown
 * longest ago. spawn asks take for a copy, then switches it off, places it, switches it on and
 * attaches it. Handles of destroyed copies are dropped before the list is read, which also frees
 * their share of the capacity.
 */
#include "game/weapons/EffectPool.h"
#include "engine/core/GameObject.h"
#include "engine/core/Prefab.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "game/weapons/PooledEffect.h"
#include <algorithm>

namespace game {

void EffectPool::prune() {
    _copies.erase(std::remove_if(_copies.begin(), _copies.end(), [](const zz::Handle<zz::GameObject>& h) { return !h; }),
                  _copies.end());
}

int EffectPool::size() {
    prune();
    return static_cast<int>(_copies.size());
}

int EffectPool::activeCount() {
    prune();
    // prune has just removed the null handles, so h can be dereferenced here.
    return static_cast<int>(
        std::count_if(_copies.begin(), _copies.end(), [](const zz::Handle<zz::GameObject>& h) { return h->activeSelf(); }));
}

zz::GameObject* EffectPool::take(zz::World& world) {
    prune();
    for (auto it = _copies.begin(); it != _copies.end(); ++it) {
        if ((*it)->activeSelf()) continue;
        // The handle is copied out first because erase invalidates the iterator; the copy then
        // goes to the back as the latest shown.
        zz::Handle<zz::GameObject> finished = *it;
        _copies.erase(it);
        _copies.push_back(finished);
        return finished.get();
    }
    if (static_cast<int>(_copies.size()) < _capacity) {
        zz::GameObject* made = _effect->instantiate(world);
        made->setActive(false);
        _copies.emplace_back(made);
        return made;
    }
    // With capacity 3 and A, B, C all showing, the next spawn takes A and leaves the order B, C,
    // A.
    zz::Handle<zz::GameObject> oldest = _copies.front();
    _copies.pop_front();
    _copies.push_back(oldest);
    return oldest.get();
}

zz::GameObject* EffectPool::spawn(zz::World& world, const zz::Vector3& position, const zz::Quaternion& rotation,
                                  zz::Transform* carrier) {
    // With capacity 0 take would reach front() on an empty deque, so this test has to come first.
    if (!_effect || _capacity < 1) return nullptr;
    zz::GameObject* copy = take(world);
    // Off first, so that showing it again restarts its marks, bursts and timers.
    copy->setActive(false);
    copy->transform().setPositionAndRotation(position, rotation);
    copy->setActive(true);
    // Attached last: onEnable clears the following flag, and follow measures its offset from the
    // pose set above.
    if (PooledEffect* effect = copy->getComponent<PooledEffect>()) effect->follow(carrier);
    return copy;
}

}  // namespace game
