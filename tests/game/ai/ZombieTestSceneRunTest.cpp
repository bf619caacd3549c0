// The test scene through the headless runner: the zombie stands on the floor with its whole
// state in the report's dump.
#include "app/runner/Runner.h"
#include <nlohmann/json.hpp>
#include <gtest/gtest.h>

TEST(ZombieTestScene, RunsHeadlessAndDumpsTheZombieWholeState) {
    zz::app::RunnerOptions options = zz::app::RunnerOptions::parse(
        {"--headless", "--scene", "ZombieTest", "--seconds", "2", "--seed", "3", "--dump", "Zombie"});
    zz::app::Runner runner(options);
    runner.prepare();
    ASSERT_EQ(runner.runHeadless(), 0);
    const nlohmann::json report = runner.report();
    ASSERT_EQ(report["objects"].size(), 1u) << report.dump(1);
    const nlohmann::json& zombie = report["objects"][0];
    EXPECT_EQ(zombie["path"], "Zombie Group/Zombie");
    EXPECT_NEAR(zombie["position"][1].get<float>(), 0.0f, 0.15f);  // on the floor (the mesh sits a cell above it)
    const nlohmann::json& machine = zombie["components"]["AIZombieStateMachine"];
    for (const char* field : {"VisualThreat", "AudioThreat", "_target", "_states", "_bodyParts", "_currentStateType",
                              "_rootBone", "_waypointNetwork", "_fov", "_health", "_satisfaction", "_boneControlType",
                              "_bodyPartSnapShots", "_reanimationRoutine", "_stateSwitches", "_speedHash", "inMeleeRange"})
        EXPECT_TRUE(machine.contains(field)) << field;
    EXPECT_EQ(machine["_health"], 100);
    EXPECT_EQ(machine["_boneControlType"], 0);
    EXPECT_EQ(machine["_bodyParts"].size(), 11u);
    EXPECT_EQ(machine["_bodyPartSnapShots"].size(), 11u);  // the bones with a body
    EXPECT_EQ(machine["_waypointNetwork"], "Waypoints");
}
