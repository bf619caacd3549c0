// Zombie perception per physics step: 200 zombies, each with five colliders inside its sensor
// (the player, a noise, a flashlight beam, food and a neighbour's body part), on a level of a
// floor and 40 boxes. The player and the food each cost a line-of-sight ray collecting all hits.
// The stimuli are the sizes a level gives them (a footstep sphere of 4 m, a short beam volume);
// the sensors are the zombies' own, 10 m.
//   BM_PerceptionPerStep   the threat reset and the five contacts of every zombie (goal < 0.5 ms)
//   BM_WholePhysicsStep    one whole frame with one physics step: Bullet, the contact
//                          bookkeeping of 200 sensors and the perception it delivers
#include "engine/audio/Audio.h"
#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/scene/SceneFile.h"
#include "engine/scene/SceneManager.h"
#include "game/ai/AIZombieState.h"
#include "game/ai/AIZombieStateMachine.h"
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace bench {

// An idle state with the real perception of every zombie state.
class PerceivingState : public game::AIZombieState {
    ZZ_COMPONENT(PerceivingState, game::AIZombieState)
    game::AIStateType GetStateType() override { return game::AIStateType::Idle; }
    game::AIStateType OnUpdate() override { return game::AIStateType::Idle; }
};
ZZ_DEFINE_COMPONENT(PerceivingState) {}

}  // namespace bench

namespace {

using nlohmann::json;
constexpr int kZombies = 200;
constexpr float kSpacing = 25.0f;

json v3(float x, float y, float z) { return json::array({x, y, z}); }

json kinematic(const std::string& name, const std::string& tag, const std::string& layer, float x, float y, float z,
               json collider) {
    return {{"name", name}, {"tag", tag}, {"layer", layer}, {"position", v3(x, y, z)},
            {"components", {collider, {{"type", "Rigidbody"}, {"fields", {{"isKinematic", true}}}}}}};
}

json level() {
    json objects = json::array();
    objects.push_back({{"name", "GameSceneManager"}, {"components", {{{"type", "GameSceneManager"}}}}});
    objects.push_back({{"name", "Floor"}, {"position", v3(250, -0.5f, 125)}, {"scale", v3(520, 1, 270)},
                       {"components", {{{"type", "BoxCollider"}}}}});
    for (int i = 0; i < 40; ++i)
        objects.push_back({{"name", "Box"}, {"position", v3(12.5f * (i % 8) + 3 + kSpacing * 0.5f, 1.5f, 25.0f * (i / 8) + 5)},
                           {"components", {{{"type", "BoxCollider"}, {"fields", {{"size", v3(2, 3, 2)}}}}}}});
    for (int k = 0; k < kZombies; ++k) {
        const float x = kSpacing * (k % 20), z = kSpacing * (k / 20);
        const std::string n = "Z" + std::to_string(k);
        objects.push_back(
            {{"name", n},
             {"position", v3(x, 0, z)},
             {"components",
              {{{"type", "AIZombieStateMachine"},
                {"fields", {{"_sensorTrigger", n + "/Sensor"}, {"_rootBone", n + "/Hips"}, {"_satisfaction", 0.5}}}},
               {{"type", "PerceivingState"}},
               {{"type", "CapsuleCollider"}, {"fields", {{"radius", 0.35}, {"height", 1.8}, {"center", v3(0, 0.9f, 0)}}}}}},
             {"children",
              {{{"name", "Sensor"},
                {"components",
                 {{{"type", "SphereCollider"}, {"fields", {{"isTrigger", true}, {"radius", 10}, {"center", v3(0, 1.6f, 0)}}}},
                  {{"type", "AISensor"}}}}},
               {{"name", "Hips"}, {"layer", "AI Body Part"}, {"tag", "Upper Body"}, {"position", v3(0, 1.0f, 0)},
                {"components", {{{"type", "BoxCollider"}, {"fields", {{"size", v3(0.3f, 0.3f, 0.2f)}}}},
                                {{"type", "Rigidbody"}, {"fields", {{"isKinematic", true}}}}}}}}}});
        // What sits in this zombie's sensor. The food comes before the noise, so both are examined.
        objects.push_back(kinematic(n + " Player", "Player", "Player", x + 0.5f, 1.5f, z + 4.0f,
                                    {{"type", "CapsuleCollider"}, {"fields", {{"radius", 0.4}, {"height", 1.8}}}}));
        objects.push_back(kinematic(n + " Food", "AI Food", "Visual Aggravator", x - 0.4f, 0.5f, z + 3.0f,
                                    {{"type", "BoxCollider"}, {"fields", {{"size", v3(0.3f, 0.3f, 0.3f)}}}}));
        objects.push_back(kinematic(n + " Noise", "AI Sound Emitter", "Default", x + 3.0f, 0.2f, z - 2.0f,
                                    {{"type", "SphereCollider"}, {"fields", {{"isTrigger", true}, {"radius", 4}}}}));
        objects.push_back(kinematic(n + " Beam", "Flash Light", "Default", x - 2.0f, 1.5f, z + 1.0f,
                                    {{"type", "BoxCollider"}, {"fields", {{"isTrigger", true}, {"size", v3(0.6f, 0.6f, 6)}}}}));
        objects.push_back(kinematic(n + " Neighbour", "Lower Body", "AI Body Part", x + 2.0f, 1.0f, z - 5.0f,
                                    {{"type", "BoxCollider"}, {"fields", {{"size", v3(0.3f, 0.3f, 0.3f)}}}}));
    }
    return {{"name", "Perception"}, {"objects", objects}};
}

struct Level {
    std::unique_ptr<zz::World> world = std::make_unique<zz::World>();
    std::vector<game::AIZombieStateMachine*> zombies;
    std::vector<std::array<zz::Collider*, 5>> contacts;

    Level() {
        zz::Audio::setDefaultOutput(zz::AudioOutput::Silent);
        world->makeCurrent();
        world->system<zz::SceneManager>().loadNow(zz::SceneFile::fromJson(level(), "perception bench"));
        world->runFrame(0.02f);
        for (int k = 0; k < kZombies; ++k) {
            const std::string n = "Z" + std::to_string(k);
            zombies.push_back(world->find(n)->getComponent<game::AIZombieStateMachine>());
            std::array<zz::Collider*, 5> c{};
            int i = 0;
            for (const char* what : {" Player", " Noise", " Beam", " Food", " Neighbour"})
                c[static_cast<size_t>(i++)] = world->find(n + what)->getComponent<zz::Collider>();
            // Food is examined before the noise, as in a step where the food was reported first.
            std::swap(c[1], c[3]);
            contacts.push_back(c);
        }
    }
};

void BM_PerceptionPerStep(benchmark::State& st) {
    Level level;
    int seen = 0, rays = 0;
    for (auto _ : st) {
        for (size_t k = 0; k < level.zombies.size(); ++k) {
            game::AIZombieStateMachine& z = *level.zombies[k];
            z.VisualThreat.Clear();
            z.AudioThreat.Clear();
            for (zz::Collider* c : level.contacts[k]) z.OnTriggerEvent(game::AITriggerEventType::Stay, *c);
        }
        benchmark::ClobberMemory();
    }
    for (game::AIZombieStateMachine* z : level.zombies) {
        seen += z->VisualThreat.type() == game::AITargetType::Visual_Player;
        rays += 2;
    }
    st.counters["zombies seeing the player"] = seen;
    st.counters["rays per step"] = rays;
}
BENCHMARK(BM_PerceptionPerStep)->Unit(benchmark::kMicrosecond);

void BM_WholePhysicsStep(benchmark::State& st) {
    Level level;
    for (auto _ : st) level.world->runFrame(0.02f);
    int seen = 0;
    for (game::AIZombieStateMachine* z : level.zombies) seen += z->VisualThreat.type() == game::AITargetType::Visual_Player;
    st.counters["zombies seeing the player"] = seen;
}
BENCHMARK(BM_WholePhysicsStep)->Unit(benchmark::kMicrosecond);

}  // namespace
