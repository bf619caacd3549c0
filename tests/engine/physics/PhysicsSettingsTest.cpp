/*
 * Loads a PhysicsSettings component from JSON text and checks what it does to the physics world.
 * The first test follows one component from load to destruction: layer pairs and gravity must hold
 * while it lives and revert afterwards, with trigger callbacks as evidence. The second feeds in an
 * undefined layer name and expects a LoadError. Layer names are looked up during the load, so a
 * namespace-scope initializer defines them before any test runs.
 */
#include "PhysicsTestScene.h"
#include "engine/core/Layers.h"
#include "engine/core/ObjectSerializer.h"
#include "engine/core/SerializeContext.h"
#include "engine/physics/PhysicsSettings.h"
#include <nlohmann/json.hpp>

using namespace zz;
using namespace zz::phystest;

namespace {

// Layers of this test's own, named the way a game names its layers at start-up.
const bool g_layers = [] {
    Layers::define(20, "Test Sensor");
    Layers::define(21, "Test Bone");
    return true;
}();

// Wraps the caller's fields in an array of one object, which is why front() is the whole result.
GameObject* loadSettings(World& world, const char* fields) {
    auto objects = nlohmann::json::parse(std::string(R"([{"name": "Settings", "components": [{"type": "PhysicsSettings", "fields": )") +
                                         fields + "}]}]");
    return ObjectSerializer::load(objects, world, nullptr, "settings.json", true).front();
}

}  // namespace

TEST_F(PhysicsScene, SettingsFromAFileKeepTheirLayerPairsApartUntilTheyAreDestroyed) {
    ASSERT_TRUE(g_layers);
    GameObject* settings = loadSettings(world, R"({"gravity": [0, -3, 0],
        "ignoreLayerCollisions": [{"layers": ["Test Sensor"], "ignores": ["Test Bone", "Test Sensor"]}]})");
    // The JSON lists the pair only from sensor to bone, yet both orders must read as ignored.
    EXPECT_TRUE(physics->getIgnoreLayerCollision(20, 21));
    EXPECT_TRUE(physics->getIgnoreLayerCollision(21, 20));
    EXPECT_TRUE(physics->getIgnoreLayerCollision(20, 20));
    EXPECT_FALSE(physics->getIgnoreLayerCollision(21, 21));
    EXPECT_FALSE(physics->getIgnoreLayerCollision(20, 0));
    EXPECT_FLOAT_EQ(physics->gravity().y, -3.0f);

    // A sensor meets a mover on the default layer but not one on an ignored layer.
    BoxCollider* sensor = box("sensor", {0, 1, 0}, {2, 2, 2});
    sensor->setIsTrigger(true);
    sensor->gameObject().setLayer(20);
    auto* log = sensor->gameObject().addComponent<TriggerLog>();
    SphereCollider* bone = sphere("bone", {0, 1, 0}, 0.25f);
    body(bone, 1.0f, true);
    bone->gameObject().setLayer(21);
    // Bone and player both lie wholly inside the sensor (the player spans z 0.25 to 0.75, the
    // sensor -1 to 1), so only their layers can explain different results.
    SphereCollider* player = sphere("player", {0, 1, 0.5f}, 0.25f);
    body(player, 1.0f, true);
    steps(2);
    EXPECT_EQ(log->count("enter:player"), 1);
    EXPECT_EQ(log->count("enter:bone"), 0);

    // Gone with its scene, the settings give the matrix and gravity back.
    world.destroy(settings);
    steps(2);
    EXPECT_FALSE(physics->getIgnoreLayerCollision(20, 21));
    EXPECT_FALSE(physics->getIgnoreLayerCollision(20, 20));
    EXPECT_FLOAT_EQ(physics->gravity().y, -9.81f);
    // The bone has not moved, so this first enter comes from the pair being allowed again.
    EXPECT_EQ(log->count("enter:bone"), 1);
}

TEST_F(PhysicsScene, SettingsNamingAnUnknownLayerStopTheLoadWithThePlace) {
    try {
        loadSettings(world, R"({"ignoreLayerCollisions": [{"layers": ["No Such Layer"], "ignores": []}]})");
        FAIL() << "the load went through";
    } catch (const LoadError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("settings.json"), std::string::npos) << message;
        EXPECT_NE(message.find("ignoreLayerCollisions"), std::string::npos) << message;
        EXPECT_NE(message.find("No Such Layer"), std::string::npos) << message;
    }
    // A failed load must leave no partly built object behind.
    EXPECT_EQ(world.find("Settings"), nullptr);
}
