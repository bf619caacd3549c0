#pragma once
// The animation pass of the frame: every live animator and legacy clip player, in the order
// they became live, after the per-frame callbacks and routines and before the after-update
// callbacks.
#include "engine/core/Handle.h"
#include "engine/core/WorldSystem.h"
#include <vector>

namespace zz {

class Animator;
class Animation;

class AnimationSystem final : public WorldSystem {
public:
    explicit AnimationSystem(World& world) : WorldSystem(world) {}

    void add(Animator* animator);
    void remove(Animator* animator);
    void add(Animation* player);
    void remove(Animation* player);

    void animate(float dt) override;
    void sceneUnloaded() override;

    size_t animatorCount() const { return _animators.size(); }

private:
    std::vector<Handle<Animator>> _animators;
    std::vector<Handle<Animation>> _players;
    std::vector<Handle<Animator>> _animatorPass;
    std::vector<Handle<Animation>> _playerPass;
};

}  // namespace zz
