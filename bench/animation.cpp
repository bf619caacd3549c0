// The animation pass with a crowd: 500 animators on the 20-bone humanoid, two layers (an
// upper-body override over the base locomotion), a cross-fade in progress on the base layer.
#include "engine/animation/AnimationFiles.h"
#include "engine/animation/AnimationSystem.h"
#include "engine/animation/Animator.h"
#include "engine/core/Asset.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include <benchmark/benchmark.h>

namespace {

// The transition's duration is long enough that the fade is still running while passes are
// measured. Speed keeps its default of 2, between the thresholds 1.2 and 4, so the blend tree sits
// between its two clips.
const char* kController = R"({
  "parameters": [{"name": "Run", "type": "bool"}, {"name": "Speed", "type": "float", "default": 2}],
  "layers": [
    {"name": "Base Layer", "ikPass": true, "states": [
      {"name": "Walk", "clip": "animation/test/walk.clip.json",
       "transitions": [{"to": "Move", "duration": 100000, "conditions": [{"parameter": "Run"}]}]},
      {"name": "Move", "blendTree": {"parameter": "Speed", "children": [
        {"clip": "animation/test/walk.clip.json", "threshold": 1.2},
        {"clip": "animation/test/run.clip.json", "threshold": 4}]}}]},
    {"name": "Upper Body", "mask": ["Spine", "Chest", "RightUpperArm"], "states": [
      {"name": "Wave", "clip": "animation/test/wave.clip.json"}]}]})";

void animationPass(benchmark::State& state) {
    zz::Assets::setContentDir(ZZ_CONTENT_DIR);
    auto controller = zz::parseController(kController, "bench.controller.json");
    zz::World world;
    const zz::Skeleton skeleton = zz::Skeleton::humanoid();
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        zz::GameObject* o = world.createGameObject("Walker");
        // A grid 25 wide: number 26 stands at x 1, z 1, and 500 walkers fill 20 rows.
        o->transform().setPosition(zz::Vector3(static_cast<float>(i % 25), 0, static_cast<float>(i / 25)));
        skeleton.instantiate(o->transform());
        auto* animator = o->addComponent<zz::Animator>();
        animator->setRuntimeAnimatorController(controller);
        animator->setApplyRootMotion(true);
    }
    auto& system = world.system<zz::AnimationSystem>();
    const float dt = 1.0f / 60.0f;
    // Runs while Run is still false, so the animators are in Walk, the state whose transition the
    // flag then triggers.
    system.animate(dt);
    for (zz::Animator* a : world.findObjectsOfType<zz::Animator>()) a->setBool("Run", true);
    system.animate(dt);  // every base layer is now cross-fading
    // Setup and the two passes above stay outside the timed loop.
    for (auto _ : state) system.animate(dt);
    // Counts one item per animator and pass, so the reported rate is animators per second.
    state.SetItemsProcessed(state.iterations() * count);
}

// The argument is the number of animators, read as range(0).
BENCHMARK(animationPass)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
