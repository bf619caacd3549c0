#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include <gtest/gtest.h>
#include <filesystem>

using namespace zz;

namespace {

// A scene built the way a scene file builds it: a floor and a crate as box colliders, plus
// things that must not end up in the mesh.
struct Scene {
    World world;
    BoxCollider* crate = nullptr;

    explicit Scene(const std::filesystem::path& cache, Vector3 crateSize = {4, 2, 4}, float agentRadius = 0.4f) {
        auto& nav = world.system<NavigationSystem>();
        nav.setCacheDirectory(cache);
        NavBakeSettings s;
        s.agentRadius = agentRadius;
        s.agentHeight = 1.8f;
        s.tileSize = 64;
        nav.setBakeSettings(s);

        // As a scene load does: every object exists before any of them wakes up.
        world.beginBatch();
        GameObject* floor = world.createGameObject("Floor");
        floor->transform().setPosition({0, -0.5f, 0});
        floor->addComponent<BoxCollider>()->setSize({20, 1, 20});
        GameObject* crateObject = world.createGameObject("Crate");
        crateObject->transform().setPosition({0, 1, 0});
        crate = crateObject->addComponent<BoxCollider>();
        crate->setSize(crateSize);

        // A trigger, a rigid body and an agent's own capsule: none of them is level geometry.
        GameObject* trigger = world.createGameObject("Trigger");
        trigger->transform().setPosition({6, 0, 6});
        auto* zone = trigger->addComponent<BoxCollider>();
        zone->setSize({3, 3, 3});
        zone->setIsTrigger(true);
        GameObject* barrel = world.createGameObject("Barrel");
        barrel->transform().setPosition({-6, 1, 6});
        barrel->addComponent<BoxCollider>()->setSize({3, 2, 3});
        barrel->addComponent<Rigidbody>();
        GameObject* walker = world.createGameObject("Walker");
        walker->transform().setPosition({6, 0, -6});
        walker->addComponent<CapsuleCollider>()->setRadius(1.5f);
        walker->addComponent<NavMeshAgent>();
        world.endBatch(true);
    }
    NavigationSystem& nav() { return world.system<NavigationSystem>(); }
};

class SceneBake : public ::testing::Test {
protected:
    void SetUp() override {
        cache = std::filesystem::temp_directory_path() /
                ("zz_scenebake_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(cache);
    }
    void TearDown() override { std::filesystem::remove_all(cache); }
    std::filesystem::path cache;
};

}  // namespace

TEST_F(SceneBake, StaticCollidersOnlyAndTheCrateIsSolid) {
    Scene scene(cache);
    scene.world.runFrame(1.0f / 60.0f);
    NavigationSystem& nav = scene.nav();
    ASSERT_TRUE(nav.lastBake().ok) << nav.lastBake().message;
    // Solid crate: nothing walkable inside it at floor height.
    auto inCrate = nav.samplePosition({0, 0, 0}, 0.5f);
    EXPECT_FALSE(inCrate) << inCrate->position.x << " " << inCrate->position.y << " " << inCrate->position.z;
    // The trigger, the rigid body and the agent's capsule leave the floor walkable.
    for (Vector3 p : {Vector3(6, 0, 6), Vector3(-6, 0, 6), Vector3(6, 0, -6)}) {
        auto hit = nav.samplePosition(p, 0.3f);
        EXPECT_TRUE(hit) << p.x << " " << p.z;
    }
}

TEST_F(SceneBake, CachedBakeIsReusedAndAChangedSceneRebakes) {
    uint64_t firstKey = 0;
    {
        Scene scene(cache);
        scene.world.runFrame(1.0f / 60.0f);
        ASSERT_TRUE(scene.nav().lastBake().ok);
        EXPECT_FALSE(scene.nav().lastBake().fromCache);
        firstKey = scene.nav().lastBake().key;
    }
    {
        Scene again(cache);
        again.world.runFrame(1.0f / 60.0f);
        EXPECT_TRUE(again.nav().lastBake().fromCache);
        EXPECT_EQ(again.nav().lastBake().key, firstKey);
        EXPECT_FALSE(again.nav().samplePosition({0, 0, 0}, 0.5f));
    }
    {
        Scene changed(cache, {1, 2, 1});  // a smaller crate frees the floor round its middle
        changed.world.runFrame(1.0f / 60.0f);
        EXPECT_FALSE(changed.nav().lastBake().fromCache);
        EXPECT_NE(changed.nav().lastBake().key, firstKey);
        EXPECT_TRUE(changed.nav().samplePosition({1.6f, 0, 0}, 0.3f));
    }
    {
        Scene wider(cache, {4, 2, 4}, 0.6f);
        wider.world.runFrame(1.0f / 60.0f);
        EXPECT_FALSE(wider.nav().lastBake().fromCache) << "other agent settings bake anew";
    }
}

TEST_F(SceneBake, UnloadingTheSceneDropsTheMeshAndTakesAgentsOff) {
    Scene scene(cache);
    GameObject* z = scene.world.createGameObject("Zombie");
    z->transform().setPosition({-6, 0, -6});
    auto* agent = z->addComponent<NavMeshAgent>();
    scene.world.runFrame(1.0f / 60.0f);
    ASSERT_TRUE(agent->isOnNavMesh());
    scene.nav().sceneUnloaded();
    EXPECT_FALSE(agent->isOnNavMesh());
}
