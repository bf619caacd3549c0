// The scenes keep the zombies' sensors off Default, where every zombie's capsule is, to spare a
// crowd's sensor pairs. That only holds while everything a sensor perceives sits on a layer the
// sensors still meet: a noise or a beam left on Default would be silently lost to the zombies.
// The zombie's own destination sphere must still meet its capsule, and its hands the player.
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/SceneManager.h"
#include "game/ai/AIDamageTrigger.h"
#include "game/ai/AIStateMachine.h"
#include <gtest/gtest.h>
#include <string>

namespace {

class SensorLayers : public ::testing::TestWithParam<const char*> {};

bool meets(const zz::PhysicsWorld& physics, int a, int b) { return !physics.getIgnoreLayerCollision(a, b); }

TEST_P(SensorLayers, SensorsMeetWhatTheyPerceiveAndZombiesTheirOwnTriggers) {
    zz::World world;
    world.makeCurrent();
    zz::Random::seed(1);
    zz::SceneManager& scenes = world.system<zz::SceneManager>();
    scenes.loadBuildList(zz::BuildList::defaultPath());
    scenes.loadNow(GetParam());
    world.runFrame(1.0f / 60.0f);  // a player start makes the player in its first frame
    const zz::PhysicsWorld& physics = world.system<zz::PhysicsWorld>();
    const int sensorLayer = zz::Layers::nameToLayer("AI Trigger");
    ASSERT_GE(sensorLayer, 0);

    int perceivable = 0;
    for (zz::Collider* c : world.findObjectsOfType<zz::Collider>(true))
        for (const char* tag : {"Player", "Flash Light", "AI Sound Emitter", "AI Food"})
            if (c->compareTag(tag)) {
                ++perceivable;
                EXPECT_TRUE(meets(physics, sensorLayer, c->gameObject().layer()))
                    << c->gameObject().name() << " (" << tag << ") on layer \""
                    << zz::Layers::layerToName(c->gameObject().layer()) << "\", which the sensors ignore";
            }
    EXPECT_GT(perceivable, 0);

    const auto zombies = world.findObjectsOfType<game::AIStateMachine>(true);
    ASSERT_FALSE(zombies.empty());
    const int playerLayer = zz::Layers::nameToLayer("Player");
    for (game::AIStateMachine* zombie : zombies) {
        SCOPED_TRACE(zombie->gameObject().name());
        zz::Collider* target = zombie->targetTrigger();
        ASSERT_TRUE(target);
        for (zz::Collider* body : zombie->gameObject().getComponents<zz::Collider>())
            if (!body->isTrigger())
                EXPECT_TRUE(meets(physics, target->gameObject().layer(), body->gameObject().layer()))
                    << "the destination sphere cannot meet the zombie's capsule";
        for (game::AIDamageTrigger* hand : zombie->getComponentsInChildren<game::AIDamageTrigger>(true))
            EXPECT_TRUE(meets(physics, hand->gameObject().layer(), playerLayer)) << "a hand cannot meet the player";
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, SensorLayers,
                         ::testing::Values("Arena", "PlayerArena", "Ward", "WaveTest", "Zazaredu"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
