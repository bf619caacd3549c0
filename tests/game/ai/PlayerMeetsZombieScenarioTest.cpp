// The player runs up to a zombie in a small arena: the zombie hears him, chases him and hurts
// him. Played through the real headless runner with an input script, as a person would.
#include "app/runner/Runner.h"
#include "app/runner/RunnerOptions.h"
#include "engine/animation/Animator.h"
#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/core/Layers.h"
#include "game/ai/AIZombieStateMachine.h"
#include "game/core/CharacterManager.h"
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using game::AIStateType;
using game::AITargetType;

struct Scratch {
    fs::path dir = fs::temp_directory_path() / ("zz_player_scenario_" + std::to_string(::getpid()));
    Scratch() {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~Scratch() { fs::remove_all(dir); }
    std::string write(const std::string& name, const std::string& text) const {
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    }
};

// Watches the zombie after every frame: when it first left Idle and what it had heard by then.
class Watcher : public zz::Behaviour {
    ZZ_COMPONENT(Watcher, zz::Behaviour)
    zz::Handle<game::AIZombieStateMachine> zombie;
    zz::Handle<game::CharacterManager> player;
    int frame = 0;
    int firstNoiseFrame = -1;
    int leftIdleFrame = -1;
    float distanceWhenHeard = 0.0f;
    int firstHurtFrame = -1;
    int firstPursuitFrame = -1;
    int firstAttackFrame = -1;
    AIStateType startState = AIStateType::Idle;
    // Frames in which a zombie's body or one of its visible pieces came within the camera's
    // near plane, and the closest a piece came to the eye.
    int cameraInBodyFrames = 0;
    float closestPart = 1e9f;

protected:
    void lateUpdate() override {
        if (!zombie || !player) return;
        if (firstNoiseFrame < 0 && zombie->AudioThreat.type() == AITargetType::Audio) {
            firstNoiseFrame = frame;
            distanceWhenHeard = glm::distance(zombie->transform().position(), player->transform().position());
        }
        if (leftIdleFrame < 0 && zombie->currentStateType() != startState) leftIdleFrame = frame;
        if (zombie->currentStateType() == AIStateType::Pursuit && firstPursuitFrame < 0) firstPursuitFrame = frame;
        if (zombie->currentStateType() == AIStateType::Attack && firstAttackFrame < 0) firstAttackFrame = frame;
        if (firstHurtFrame < 0 && player->Health() < 100.0f) firstHurtFrame = frame;
        watchTheView();
        ++frame;
    }

    void watchTheView() {
        const zz::Camera* camera = zz::Camera::main();
        if (!camera || !zombie) return;
        const zz::Vector3 eye = camera->transform().position();
        // The near plane's corners lie within this distance of the eye (60 degrees, 16:9).
        const float n = camera->nearClipPlane();
        const float corner = n * std::sqrt(1.0f + 0.3334f + 1.0f);
        const zz::LayerMask bodies(1u << static_cast<unsigned>(zz::Layers::nameToLayer("AI Body Part")));
        bool inside = !world().system<zz::PhysicsWorld>().overlapSphere(eye, corner, bodies).empty();
        for (zz::MeshRenderer* r : zombie->transform().getComponentsInChildren<zz::MeshRenderer>(false)) {
            // The distance from the eye to the piece's world box (a box round it: never less).
            const zz::Bounds b = r->bounds();
            const float d = glm::distance(glm::clamp(eye, b.min(), b.max()), eye);
            closestPart = std::min(closestPart, d);
            inside = inside || d < corner;
        }
        if (inside) ++cameraInBodyFrames;
    }
};
ZZ_DEFINE_COMPONENT(Watcher) {}

size_t lineIndex(const nlohmann::json& log, const std::string& line) {
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i] == line) return i;
    return log.size();
}

}  // namespace

TEST(PlayerMeetsZombie, RunsUpIsHeardChasedAndHurt) {
    Scratch scratch;
    // Run at the zombie for two and a half seconds, then stand and let it come.
    const std::string input = scratch.write("run.json", R"([
      {"time": 0.5, "axis": "Vertical", "value": 1},
      {"time": 0.5, "button": "Run", "state": "down"},
      {"time": 3.0, "button": "Run", "state": "up"},
      {"time": 3.0, "axis": "Vertical", "value": 0}
    ])");
    zz::app::Runner runner(zz::app::RunnerOptions::parse(
        {"--headless", "--scene", "PlayerArena", "--seconds", "12", "--dt", "0.02", "--seed", "7", "--input", input,
         "--prefs", (scratch.dir / "prefs.json").string(), "--dump", "Player", "--dump", "Zombie"}));
    runner.prepare();
    zz::World& world = runner.world();
    auto* watcher = world.createGameObject("Watcher")->addComponent<Watcher>();
    watcher->zombie = world.findObjectOfType<game::AIZombieStateMachine>();
    watcher->player = world.findObjectOfType<game::CharacterManager>();
    ASSERT_TRUE(watcher->zombie && watcher->player);
    ASSERT_EQ(runner.runHeadless(), 0);

    // Heard: the running steps reach the idle zombie before anything else happens to it, from
    // about the running noise radius.
    ASSERT_GE(watcher->firstNoiseFrame, 0) << "never heard";
    EXPECT_LE(watcher->firstNoiseFrame, watcher->leftIdleFrame);
    EXPECT_LT(watcher->distanceWhenHeard, 4.5f + 0.5f);
    EXPECT_GT(watcher->distanceWhenHeard, 2.5f);

    // Chased, then attacked: the states' own lines, in order.
    const nlohmann::json report = runner.report();
    const nlohmann::json& log = report["log"];
    const size_t pursuit = lineIndex(log, "Entering Pursuit State");
    const size_t attack = lineIndex(log, "Entering Attack State");
    ASSERT_LT(pursuit, log.size()) << log.dump(1);
    ASSERT_LT(attack, log.size()) << log.dump(1);
    EXPECT_LT(pursuit, attack);

    // Hurt: the attack clips' strikes through the hand triggers, after the chase began.
    ASSERT_GE(watcher->firstHurtFrame, 0) << "never hurt";
    EXPECT_GT(watcher->firstHurtFrame, watcher->leftIdleFrame);

    // The report's dumps show it: the player's health down, the zombie attacking.
    float health = -1.0f;
    int zombieState = -1;
    for (const auto& o : report["objects"]) {
        const auto& c = o["components"];
        if (c.contains("CharacterManager")) health = c["CharacterManager"]["_health"].get<float>();
        if (c.contains("AIZombieStateMachine")) zombieState = c["AIZombieStateMachine"]["_currentStateType"].get<int>();
    }
    EXPECT_GT(health, 0.0f);
    EXPECT_LT(health, 95.0f);
    EXPECT_EQ(zombieState, static_cast<int>(AIStateType::Attack));

    // Fighting at arm's length, the zombie's body never comes into the camera's near plane, nor
    // does any of its parts (hands and meshes have no body) come close to it.
    EXPECT_EQ(watcher->cameraInBodyFrames, 0) << "closest piece " << watcher->closestPart;
}

TEST(PlayerMeetsZombie, StandingStillHeDiesToTheGameOverScreen) {
    Scratch scratch;
    const std::string input = scratch.write("run.json", R"([
      {"time": 0.5, "axis": "Vertical", "value": 1},
      {"time": 0.5, "button": "Run", "state": "down"},
      {"time": 3.0, "button": "Run", "state": "up"},
      {"time": 3.0, "axis": "Vertical", "value": 0}
    ])");
    // Frames, not seconds: game time stops at the game-over screen.
    zz::app::Runner runner(zz::app::RunnerOptions::parse(
        {"--headless", "--scene", "PlayerArena", "--frames", "4000", "--dt", "0.02", "--seed", "7", "--input", input,
         "--prefs", (scratch.dir / "prefs.json").string()}));
    runner.prepare();
    auto* watcher = runner.world().createGameObject("Watcher")->addComponent<Watcher>();
    watcher->zombie = runner.world().findObjectOfType<game::AIZombieStateMachine>();
    watcher->player = runner.world().findObjectOfType<game::CharacterManager>();
    ASSERT_EQ(runner.runHeadless(), 0);
    // A whole fight to the end, at arm's length: the zombie never comes into the view's near plane.
    EXPECT_EQ(watcher->cameraInBodyFrames, 0) << "closest piece " << watcher->closestPart;
    zz::World& world = runner.world();
    auto* player = world.findObjectOfType<game::CharacterManager>();
    ASSERT_NE(player, nullptr);
    EXPECT_FLOAT_EQ(player->Health(), 0.0f);
    zz::Transform* panel = player->transform().find("HUD/Game Over Panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->gameObject().activeSelf());
    EXPECT_FLOAT_EQ(world.clock().timeScale, 0.0f);
    EXPECT_LT(runner.report()["gameTime"].get<double>(), 4000 * 0.02 - 1.0);  // time stopped well before the end
}

TEST(PlayerMeetsZombie, InTheArenaThePatrollingZombieHearsHimJumpChasesAndHurtsHim) {
    Scratch scratch;
    // Run up the middle of the Arena and stop short of the patrol's route, out of its view as it
    // walks by; then jump once a second: a jump is loud.
    std::string events = R"([
      {"time": 0.5, "axis": "Vertical", "value": 1},
      {"time": 0.5, "button": "Run", "state": "down"},
      {"time": 3.4, "button": "Run", "state": "up"},
      {"time": 3.4, "axis": "Vertical", "value": 0})";
    for (int t = 4; t < 16; ++t)
        events += ",\n      {\"time\": " + std::to_string(t) + ", \"button\": \"Jump\", \"state\": \"down\"}" +
                  ",\n      {\"time\": " + std::to_string(t) + ".1, \"button\": \"Jump\", \"state\": \"up\"}";
    const std::string input = scratch.write("jump.json", events + "\n    ]");
    zz::app::Runner runner(zz::app::RunnerOptions::parse(
        {"--headless", "--scene", "Arena", "--seconds", "16", "--dt", "0.02", "--seed", "7", "--input", input,
         "--prefs", (scratch.dir / "prefs.json").string(), "--dump", "Player", "--dump", "Zombie Patrol"}));
    runner.prepare();
    zz::World& world = runner.world();
    zz::GameObject* patrol = world.find("Zombie Patrol");
    ASSERT_NE(patrol, nullptr);
    auto* watcher = world.createGameObject("Watcher")->addComponent<Watcher>();
    watcher->zombie = patrol->getComponent<game::AIZombieStateMachine>();
    watcher->player = world.findObjectOfType<game::CharacterManager>();
    watcher->startState = AIStateType::Patrol;
    ASSERT_TRUE(watcher->zombie && watcher->player);
    ASSERT_EQ(runner.runHeadless(), 0);

    ASSERT_GE(watcher->firstNoiseFrame, 0) << "the patrol never heard the jumps";
    EXPECT_LE(watcher->firstNoiseFrame, watcher->leftIdleFrame) << "it left its patrol before hearing anything";
    ASSERT_GE(watcher->firstPursuitFrame, 0) << "never chased";
    ASSERT_GE(watcher->firstAttackFrame, 0) << "never attacked";
    EXPECT_LT(watcher->firstPursuitFrame, watcher->firstAttackFrame);
    ASSERT_GE(watcher->firstHurtFrame, 0) << "never hurt";
    EXPECT_GE(watcher->firstHurtFrame, watcher->firstAttackFrame);

    float health = -1.0f;
    int zombieState = -1;
    const nlohmann::json report = runner.report();
    for (const auto& o : report["objects"]) {
        const auto& c = o["components"];
        if (c.contains("CharacterManager")) health = c["CharacterManager"]["_health"].get<float>();
        if (c.contains("AIZombieStateMachine")) zombieState = c["AIZombieStateMachine"]["_currentStateType"].get<int>();
    }
    EXPECT_GT(health, 0.0f);
    EXPECT_LT(health, 100.0f);
    EXPECT_EQ(zombieState, static_cast<int>(AIStateType::Attack));
}
