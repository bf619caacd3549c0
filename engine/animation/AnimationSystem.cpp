/*
 * Holds the live animators and clip players and evaluates them once per pass, all animators before
 * the players. The lists store handles, which read as null once their object is gone, so dead
 * entries are skipped in a pass and swept out on removal or scene unload.
 */
#include "engine/animation/AnimationSystem.h"
#include "engine/core/Profiler.h"
#include "engine/animation/Animation.h"
#include "engine/animation/Animator.h"
#include <algorithm>

namespace zz {

namespace {
template <class T>
void addOnce(std::vector<Handle<T>>& list, T* item) {
    // Adding twice has no effect; a double entry would be evaluated twice in one pass.
    if (std::find(list.begin(), list.end(), Handle<T>(item)) == list.end()) list.emplace_back(item);
}
template <class T>
void removeFrom(std::vector<Handle<T>>& list, T* item) {
    list.erase(std::remove_if(list.begin(), list.end(), [&](const Handle<T>& h) { return !h || h.get() == item; }),
               list.end());
}
template <class T>
void dropDead(std::vector<Handle<T>>& list) {
    list.erase(std::remove_if(list.begin(), list.end(), [](const Handle<T>& h) { return !h; }), list.end());
}
}  // namespace

void AnimationSystem::add(Animator* animator) { addOnce(_animators, animator); }
void AnimationSystem::remove(Animator* animator) { removeFrom(_animators, animator); }
void AnimationSystem::add(Animation* player) { addOnce(_players, player); }
void AnimationSystem::remove(Animation* player) { removeFrom(_players, player); }

void AnimationSystem::animate(float dt) {
    ZZ_PROFILE_SCOPE("Animation");
    // Callbacks may enable, disable or create animators: walk a copy and re-check each one.
    _animatorPass = _animators;
    for (const Handle<Animator>& h : _animatorPass)
        if (Animator* a = h.get(); a && a->isActiveAndEnabled()) a->evaluate(dt);
    // Copied after the animators have run, so a player enabled by one of their callbacks still
    // plays in this pass.
    _playerPass = _players;
    for (const Handle<Animation>& h : _playerPass)
        if (Animation* p = h.get(); p && p->isActiveAndEnabled()) p->evaluate(dt);
}

void AnimationSystem::sceneUnloaded() {
    dropDead(_animators);
    dropDead(_players);
}

}  // namespace zz
