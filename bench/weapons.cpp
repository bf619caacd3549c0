// The cost of shooting, on the player prefab facing 100 zombies of the real prefab (their
// state machines and agents off, so that the frame holds only what stands still).
//   BM_NoShot              the timer's own cost between two frames: subtract it from the two below
//   BM_ShotAtAZombie       one shot at a zombie's chest: the ray through the crowd, the damage
//                          through the registry to TakeDamage and its hit reaction, the blood
//                          effect from its pool (goal: well under 0.1 ms)
//   BM_ShotAtAWall         the same at a metal wall: "Damage" by name and an attached mark
//   BM_Frame/0, /1         one whole frame without and with the marks and cases of the guns
//                          at their caps (24 metal and 24 blood marks with their particles, 12
//                          cases): the difference is what the effects cost a frame
#include "engine/audio/Audio.h"
#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/ObjectSerializer.h"
#include "engine/core/Prefab.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/PreferenceStore.h"
#include "game/ai/AIZombieStateMachine.h"
#include "game/weapons/genericShooter.h"
#include "game/weapons/raycastfire.h"
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace {

constexpr int kZombies = 100;

struct ShootingRange {
    std::string prefs = (std::filesystem::temp_directory_path() / ("zz_bench_weapons_" + std::to_string(::getpid()))).string();
    zz::World world;
    zz::GameObject* player = nullptr;
    game::raycastfire* firer = nullptr;
    game::genericShooter* pistol = nullptr;
    zz::GameObject* chest = nullptr;
    zz::GameObject* wall = nullptr;

    ShootingRange() {
        zz::Audio::setDefaultOutput(zz::AudioOutput::Silent);
        zz::Log::setEcho(false);
        zz::PlayerPrefs::open(prefs);
        world.makeCurrent();
        const nlohmann::json registry = nlohmann::json::parse(R"([
          {"name": "GameSceneManager", "components": [{"type": "GameSceneManager"}]}])");
        zz::ObjectSerializer::load(registry, world, nullptr, "bench", true);
        zz::GameObject* floor = world.createGameObject("Floor");
        floor->transform().setPosition({0.0f, -0.5f, 0.0f});
        floor->addComponent<zz::BoxCollider>()->setSize({200.0f, 1.0f, 200.0f});
        wall = world.createGameObject("Wall");
        wall->setTag("metal");
        wall->transform().setPosition({-6.0f, 1.5f, 0.0f});
        wall->addComponent<zz::BoxCollider>()->setSize({1.0f, 3.0f, 8.0f});
        auto zombie = zz::Prefab::fromFile(zz::Assets::path("prefabs/zombie.json"));
        for (int i = 0; i < kZombies; ++i) {
            const zz::Vector3 at(-9.0f + 2.0f * static_cast<float>(i % 10), 0.0f, 3.0f + 2.0f * static_cast<float>(i / 10));
            zz::GameObject* group = zombie->instantiate(world, at, zz::math::euler(0.0f, 180.0f, 0.0f));
            zz::GameObject& body = group->transform().find("Zombie")->gameObject();
            body.getComponent<game::AIZombieStateMachine>()->setEnabled(false);
            body.getComponent<zz::NavMeshAgent>()->setEnabled(false);
            if (i == 4) {
                world.forEachObject([&](zz::GameObject& o) {
                    if (!chest && o.name() == "Chest" && o.transform().isChildOf(body.transform())) chest = &o;
                    return !chest;
                });
            }
        }
        auto prefab = zz::Prefab::fromFile(zz::Assets::path("prefabs/player.json"));
        player = prefab->instantiate(world, {0.0f, 0.92f, 0.0f}, zz::math::identity());
        firer = player->transform().find("Main Camera/Ray Firer")->gameObject().getComponent<game::raycastfire>();
        pistol = player->transform().find("Main Camera/Weapons/Pistol")->gameObject().getComponent<game::genericShooter>();
        for (int i = 0; i < 100; ++i) world.runFrame(0.02f);
        firer->damage = 0.0f;  // hits without deaths, so that every shot costs the same
    }
    ~ShootingRange() {
        std::error_code ignored;
        std::filesystem::remove(prefs, ignored);
    }
    void aim(const zz::Vector3& at) {
        zz::Transform& t = firer->transform();
        t.setRotation(zz::math::lookRotation(zz::math::normalized(at - t.position())));
    }
};

// 0: nothing (the timer's own cost around a frame), 1: a zombie, 2: a wall.
void shootAt(benchmark::State& state, int target) {
    const bool zombie = target == 1;
    ShootingRange range;
    range.firer->inaccuracy = 0.0f;
    range.aim(zombie ? range.chest->transform().position() : range.wall->transform().position());
    range.firer->castRay();
    if (!range.firer->isHit()) state.SkipWithError("the ray hit nothing");
    for (auto _ : state) {
        if (target != 0) {
            range.firer->castRay();
            range.firer->fire();
        }
        // The frame between shots (routines the hit started, marks ageing) is not the shot's.
        state.PauseTiming();
        range.world.runFrame(0.02f);
        // The bones the animators moved reach the physics world once per step whoever asks
        // first; in a game the step itself pays for it.
        range.world.system<zz::PhysicsWorld>().synchronize();
        state.ResumeTiming();
    }
}

void BM_NoShot(benchmark::State& state) { shootAt(state, 0); }
void BM_ShotAtAZombie(benchmark::State& state) { shootAt(state, 1); }
void BM_ShotAtAWall(benchmark::State& state) { shootAt(state, 2); }

void BM_Frame(benchmark::State& state) {
    ShootingRange range;
    if (state.range(0) == 1) {
        range.firer->inaccuracy = 0.2f;
        range.aim(range.wall->transform().position());
        for (int i = 0; i < 200; ++i) {
            range.firer->castRay();
            range.firer->fire();
            range.pistol->startEjectShell(0.0f);
            range.world.runFrame(0.02f);
        }
        // Blood marks from a box that bleeds, so that no zombie is left in a hit reaction.
        zz::GameObject* flesh = range.world.createGameObject("Flesh");
        flesh->setTag("flesh");
        flesh->transform().setPosition({6.0f, 1.5f, 0.0f});
        flesh->addComponent<zz::BoxCollider>()->setSize({1.0f, 3.0f, 8.0f});
        range.aim(flesh->transform().position());
        for (int i = 0; i < 40; ++i) {
            range.firer->castRay();
            range.firer->fire();
            range.world.runFrame(0.02f);
        }
    }
    for (auto _ : state) range.world.runFrame(0.02f);
    state.counters["shells"] = range.pistol->shellPool().activeCount();
}

}  // namespace

BENCHMARK(BM_NoShot)->Unit(benchmark::kMicrosecond)->Iterations(300);
BENCHMARK(BM_ShotAtAZombie)->Unit(benchmark::kMicrosecond)->Iterations(300);
BENCHMARK(BM_ShotAtAWall)->Unit(benchmark::kMicrosecond)->Iterations(300);
BENCHMARK(BM_Frame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
