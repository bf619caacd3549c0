#include "PhysicsTestScene.h"
#include "engine/core/Fields.h"

using namespace zz;
using namespace zz::phystest;

namespace {

using Events = std::vector<std::string>;

// On entering, destroys the other object and switches its own collider off.
class Spoiler : public Behaviour {
    ZZ_COMPONENT(Spoiler, Behaviour)
    void onTriggerEnter(Collider& other) override {
        world().destroy(&other.gameObject());
        getComponent<Collider>()->setEnabled(false);
    }
};

// A static trigger zone around (0, 1, 0) and a kinematic sphere parked far away.
class TriggerScene : public PhysicsScene {
protected:
    void SetUp() override {
        zone = box("zone", {0, 1, 0}, {2, 2, 2});
        zone->setIsTrigger(true);
        zoneLog = zone->gameObject().addComponent<TriggerLog>();
        mover = makeMover("mover", {-5, 1, 0});
        moverLog = mover->gameObject().getComponent<TriggerLog>();
    }
    SphereCollider* makeMover(const std::string& name, const Vector3& at) {
        SphereCollider* s = sphere(name, at, 0.25f);
        body(s, 1.0f, true);
        s->gameObject().addComponent<TriggerLog>();
        return s;
    }
    void place(Collider* c, const Vector3& at) { c->transform().setPosition(at); }

    BoxCollider* zone = nullptr;
    TriggerLog* zoneLog = nullptr;
    SphereCollider* mover = nullptr;
    TriggerLog* moverLog = nullptr;
};

ZZ_DEFINE_COMPONENT(Spoiler) {}

}  // namespace

TEST_F(TriggerScene, StayingInsideGivesOneEnterOneStayPerStepAndOneExit) {
    steps(2);
    place(mover, {0, 1, 0});
    steps(4);
    place(mover, {5, 1, 0});
    steps(2);
    const Events expected{"enter:mover", "stay:mover", "stay:mover", "stay:mover", "exit:mover"};
    EXPECT_EQ(zoneLog->events, expected);
    EXPECT_EQ(moverLog->events, (Events{"enter:zone", "stay:zone", "stay:zone", "stay:zone", "exit:zone"}));
}

TEST_F(TriggerScene, EveryPhysicsStepOfAFrameDeliversItsOwnStay) {
    place(mover, {0, 1, 0});
    steps(1);
    world.runFrame(3 * kStep);  // three steps in one frame
    EXPECT_EQ(zoneLog->events, (Events{"enter:mover", "stay:mover", "stay:mover", "stay:mover"}));
}

TEST_F(TriggerScene, MovingThroughIsSeenAtEachStepsPose) {
    // 0.2 m per step from x = -2: inside while the sphere reaches into [-1, 1].
    for (int i = 0; i <= 20; ++i) {
        place(mover, {-2.0f + 0.2f * static_cast<float>(i), 1, 0});
        steps(1);
    }
    EXPECT_EQ(zoneLog->count("enter:mover"), 1);
    EXPECT_EQ(zoneLog->count("exit:mover"), 1);
    // Overlapping from x = -1.2 to x = 1.2 inclusive: 13 steps, the first of them the enter.
    EXPECT_EQ(zoneLog->count("stay:mover"), 12);
}

TEST_F(TriggerScene, DisablingEitherColliderEndsTheContactAndEnablingStartsItAgain) {
    place(mover, {0, 1, 0});
    steps(2);
    mover->setEnabled(false);
    steps(2);
    mover->setEnabled(true);
    steps(1);
    EXPECT_EQ(zoneLog->events, (Events{"enter:mover", "stay:mover", "exit:mover", "enter:mover"}));
    EXPECT_EQ(moverLog->events, (Events{"enter:zone", "stay:zone", "exit:zone", "enter:zone"}));
    zone->setEnabled(false);
    steps(1);
    EXPECT_EQ(zoneLog->events.back(), "exit:mover");
    EXPECT_EQ(moverLog->events.back(), "exit:zone");
}

TEST_F(TriggerScene, ResizingToTheSameSizeKeepsTheContactAndAnotherSizeIsSeenAtOnce) {
    place(mover, {0.8f, 1, 0});
    steps(2);
    for (int i = 0; i < 3; ++i) {  // as game code does when it sets a radius every frame
        mover->setRadius(0.25f);
        zone->setSize({2, 2, 2});
        steps(1);
    }
    EXPECT_EQ(zoneLog->events, (Events{"enter:mover", "stay:mover", "stay:mover", "stay:mover", "stay:mover"}));
    zone->setSize({1, 2, 2});  // the zone now ends at x = 0.5, short of the sphere at 0.55
    steps(1);
    EXPECT_EQ(zoneLog->events.back(), "exit:mover");
}

TEST_F(TriggerScene, DeactivatedObjectGetsNothingButTheOtherSideSeesItLeave) {
    place(mover, {0, 1, 0});
    steps(1);
    mover->gameObject().setActive(false);
    steps(2);
    EXPECT_EQ(zoneLog->events, (Events{"enter:mover", "exit:mover"}));
    EXPECT_EQ(moverLog->events, (Events{"enter:zone"}));
}

TEST_F(TriggerScene, DestroyedColliderEndsSilently) {
    place(mover, {0, 1, 0});
    steps(1);
    world.destroyImmediate(&mover->gameObject());
    steps(2);
    EXPECT_EQ(zoneLog->events, (Events{"enter:mover"}));
}

TEST_F(TriggerScene, HandlersMayDestroyAndDisableDuringDelivery) {
    zone->gameObject().addComponent<Spoiler>();
    SphereCollider* second = makeMover("second", {0, 1, 0});
    place(mover, {0, 1, 0});
    steps(1);  // both enter; the spoiler destroys both movers at the end of the frame
    steps(2);
    // Both entered once; their pairs then ended silently with their destruction.
    EXPECT_EQ(zoneLog->events.size(), 2u);
    EXPECT_EQ(zoneLog->count("enter:mover"), 1);
    EXPECT_EQ(zoneLog->count("enter:second"), 1);
    EXPECT_FALSE(world.find("mover"));
    EXPECT_FALSE(world.find("second"));
    (void)second;
}

TEST(TriggerOrder, SameSceneSteppedTheSameWayGivesTheSameSequence) {
    // Several movers crossing two zones, some leaving while others arrive, run twice.
    auto run = [] {
        World world;
        world.system<PhysicsWorld>();
        std::vector<GameObject*> movers;
        std::vector<TriggerLog*> logs;
        for (int z = 0; z < 2; ++z) {
            GameObject* zone = world.createGameObject("zone" + std::to_string(z));
            zone->transform().setPosition({static_cast<float>(z) * 3.0f, 0, 0});
            auto* box = zone->addComponent<BoxCollider>();
            box->setSize({2, 2, 2});
            box->setIsTrigger(true);
            logs.push_back(zone->addComponent<TriggerLog>());
        }
        for (int i = 0; i < 6; ++i) {
            GameObject* m = world.createGameObject("m" + std::to_string(i));
            m->addComponent<SphereCollider>()->setRadius(0.3f);
            m->addComponent<Rigidbody>()->setIsKinematic(true);
            movers.push_back(m);
        }
        for (int step = 0; step < 40; ++step) {
            for (int i = 0; i < 6; ++i)
                movers[static_cast<size_t>(i)]->transform().setPosition(
                    {-2.0f + 0.25f * static_cast<float>((step + 3 * i) % 32), 0, 0.1f * static_cast<float>(i)});
            world.runFrame(kStep);
        }
        std::vector<std::string> all;
        for (auto* log : logs) all.insert(all.end(), log->events.begin(), log->events.end());
        return all;
    };
    const auto first = run();
    EXPECT_GT(first.size(), 50u);
    EXPECT_EQ(run(), first);
}

TEST_F(TriggerScene, DisabledBehaviourMissesContactsAndLaterSeesOnlyStays) {
    zoneLog->setEnabled(false);
    place(mover, {0, 1, 0});
    steps(2);
    EXPECT_TRUE(zoneLog->events.empty());
    zoneLog->setEnabled(true);
    steps(1);
    EXPECT_EQ(zoneLog->events, (Events{"stay:mover"}));
}

TEST_F(TriggerScene, LayerMatrixSilencesAPair) {
    mover->gameObject().setLayer(12);
    physics->ignoreLayerCollision(12, 0);
    place(mover, {0, 1, 0});
    steps(2);
    EXPECT_TRUE(zoneLog->events.empty());
    physics->ignoreLayerCollision(12, 0, false);
    steps(1);
    EXPECT_EQ(zoneLog->events, (Events{"enter:mover"}));
}

TEST_F(PhysicsScene, StaticPairsStayQuietUntilOneSideMoves) {
    BoxCollider* level = box("level wall", {0, 1, 0}, {4, 2, 1});
    SphereCollider* waveTrigger = sphere("wave trigger", {0, 1, 0}, 2.0f);
    waveTrigger->setIsTrigger(true);
    auto* log = waveTrigger->gameObject().addComponent<TriggerLog>();
    steps(3);
    EXPECT_TRUE(log->events.empty());
    // A registered mover (a navigation agent does this) makes the trigger a moving one.
    physics->addMover(waveTrigger->gameObject());
    steps(2);
    EXPECT_EQ(log->events, (Events{"enter:level wall", "stay:level wall"}));
    physics->removeMover(waveTrigger->gameObject());
    steps(1);
    EXPECT_EQ(log->events.back(), "exit:level wall");
    (void)level;
}

TEST_F(PhysicsScene, TwoTriggersMeetWhenOneMoves) {
    SphereCollider* sensor = sphere("sensor", {0, 1, 0}, 3.0f);
    sensor->setIsTrigger(true);
    auto* log = sensor->gameObject().addComponent<TriggerLog>();
    physics->addMover(sensor->gameObject());
    SphereCollider* noise = sphere("noise", {2, 1, 0}, 0.5f);
    noise->setIsTrigger(true);
    steps(2);
    EXPECT_EQ(log->events, (Events{"enter:noise", "stay:noise"}));
}

TEST_F(PhysicsScene, TriggerOnAChildReportsToTheChildOnly) {
    GameObject* zombie = object("zombie", {0, 0, 0});
    zombie->addComponent<Rigidbody>()->setIsKinematic(true);
    auto* rootLog = zombie->addComponent<TriggerLog>();
    GameObject* sensorObject = world.createGameObject("sensor", &zombie->transform());
    sensorObject->transform().setLocalPosition({0, 1, 0});
    auto* sensor = sensorObject->addComponent<SphereCollider>();
    sensor->setRadius(5.0f);
    sensor->setIsTrigger(true);
    auto* sensorLog = sensorObject->addComponent<TriggerLog>();
    box("food", {2, 0.5f, 0}, {0.5f, 0.5f, 0.5f});
    steps(1);
    EXPECT_EQ(sensorLog->events, (Events{"enter:food"}));
    EXPECT_TRUE(rootLog->events.empty());
    // The sensor follows its body when the body is moved by code.
    zombie->transform().setPosition({20, 0, 0});
    steps(1);
    EXPECT_EQ(sensorLog->events.back(), "exit:food");
}

TEST_F(TriggerScene, BehavioursAddedOrReplacedLaterReceiveTheNextSteps) {
    place(mover, {0, 1, 0});
    steps(2);
    auto* late = zone->gameObject().addComponent<TriggerLog>();
    steps(1);
    EXPECT_EQ(late->events, (Events{"stay:mover"}));
    // Swap the mover's log for a new one within one frame: the new one hears the next step.
    world.destroy(moverLog);
    auto* replacement = mover->gameObject().addComponent<TriggerLog>();
    steps(2);
    EXPECT_EQ(replacement->events, (Events{"stay:zone", "stay:zone"}));
}

namespace {

// Walks its object along +x by a fixed distance every physics step, as a player script that
// sets its transform does.
class StepWalker : public Behaviour {
    ZZ_COMPONENT(StepWalker, Behaviour)
    Vector3 perStep{0.5f, 0.0f, 0.0f};
    void fixedUpdate() override { transform().setPosition(transform().position() + perStep); }
};

ZZ_DEFINE_COMPONENT(StepWalker) {}

}  // namespace

// A kinematic body moved only by setting its transform, walking through a sensor sphere: the
// sensor on a child of a registered mover (a zombie's), and a trigger that never moves.
TEST_F(PhysicsScene, KinematicBodyMovedByItsTransformMeetsSensorsOfMoversAndStaticTriggers) {
    struct Case {
        const char* name;
        bool sensorOnMover;
        bool sensorLayerMeetsOnlyPlayer;
    };
    const Case cases[] = {
        {"sensor of a mover", true, false},
        {"sensor of a mover, layer meeting only the player", true, true},
        {"static trigger", false, false},
        {"static trigger, layer meeting only the player", false, true},
    };
    constexpr int kPlayer = 8, kSensor = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        PhysicsWorld& physics = w.system<PhysicsWorld>();
        if (c.sensorLayerMeetsOnlyPlayer)
            for (int layer = 0; layer < 32; ++layer)
                if (layer != kPlayer) physics.ignoreLayerCollision(kSensor, layer);
        GameObject* zombie = w.createGameObject("zombie");
        zombie->transform().setPosition({0, 0, 0});
        if (c.sensorOnMover) physics.addMover(*zombie);
        GameObject* sensorObject = w.createGameObject("sensor", &zombie->transform());
        sensorObject->setLayer(kSensor);
        sensorObject->transform().setLocalPosition({0, 1.6f, 0});
        auto* sensor = sensorObject->addComponent<SphereCollider>();
        sensor->setRadius(3.0f);
        sensor->setIsTrigger(true);
        auto* sensorLog = sensorObject->addComponent<TriggerLog>();

        GameObject* player = w.createGameObject("player");
        player->setLayer(kPlayer);
        player->transform().setPosition({-10.25f, 0.9f, 0});
        auto* capsule = player->addComponent<CapsuleCollider>();
        capsule->setRadius(0.4f);
        capsule->setHeight(1.8f);
        player->addComponent<Rigidbody>()->setIsKinematic(true);
        auto* playerLog = player->addComponent<TriggerLog>();
        player->addComponent<StepWalker>();

        // 40 steps of 0.5 m from x = -10.25. The capsule's axis ends at y = 1.4, 0.2 m below
        // the sensor centre, so it overlaps while |x| < sqrt(3.4^2 - 0.2^2) = 3.394.
        int firstInside = -1, lastInside = -1;
        for (int step = 0; step < 40; ++step) {
            const size_t before = sensorLog->events.size();
            w.runFrame(kStep);
            if (sensorLog->events.size() > before && sensorLog->events.back() != "exit:player") {
                if (firstInside < 0) firstInside = step;
                lastInside = step;
            }
        }
        ASSERT_GE(firstInside, 0) << "the sensor never saw the player";
        const int inside = lastInside - firstInside + 1;
        Events expected{"enter:player"};
        for (int i = 1; i < inside; ++i) expected.push_back("stay:player");
        expected.push_back("exit:player");
        EXPECT_EQ(sensorLog->events, expected);
        Events mirrored;
        for (const std::string& e : expected) mirrored.push_back(e.substr(0, e.find(':') + 1) + "sensor");
        EXPECT_EQ(playerLog->events, mirrored);
        // Inside at x = -3.25, -2.75, ..., 3.25.
        EXPECT_EQ(inside, 14);
    }
}

// A sensor whose layer meets only one other layer: what stands inside it is reported only
// while it is on that layer, and switching layers while inside gives enter and exit.
TEST_F(PhysicsScene, LayerSwitchInsideASensorThatMeetsOneLayer) {
    constexpr int kPlayer = 8, kOther = 9, kSensor = 10;
    for (int layer = 0; layer < 32; ++layer)
        if (layer != kPlayer) physics->ignoreLayerCollision(kSensor, layer);
    SphereCollider* sensor = sphere("sensor", {0, 1, 0}, 3.0f, kSensor);
    sensor->setIsTrigger(true);
    physics->addMover(sensor->gameObject());
    auto* log = sensor->gameObject().addComponent<TriggerLog>();
    box("wall", {1, 1, 0}, {0.2f, 2, 2});
    SphereCollider* visitor = sphere("visitor", {1.5f, 1, 0}, 0.3f, kOther);
    body(visitor, 1.0f, true);
    steps(2);
    EXPECT_TRUE(log->events.empty());
    visitor->gameObject().setLayer(kPlayer);
    steps(2);
    EXPECT_EQ(log->events, (Events{"enter:visitor", "stay:visitor"}));
    visitor->gameObject().setLayer(kOther);
    steps(2);
    EXPECT_EQ(log->events, (Events{"enter:visitor", "stay:visitor", "exit:visitor"}));
    // Moving the sensor does not make it meet the wall or the visitor on its other layer.
    sensor->transform().setPosition({0.5f, 1, 0});
    steps(1);
    EXPECT_EQ(log->events.size(), 3u);
}

// Something passing straight through a trigger is inside exactly while the shapes overlap,
// also where their bounding boxes still do (near a sphere's edge): contacts are worked out
// afresh every step, not carried over from the step it entered.
TEST_F(PhysicsScene, PassingThroughATriggerIsInsideExactlyWhileTheShapesOverlap) {
    struct Case {
        const char* name;
        bool sphereZone;   // else a 4 m box
        bool capsule;      // else a sphere of radius 0.25
        float offset;      // distance of the path from the zone's centre line
    };
    const Case cases[] = {
        {"sphere through a sphere, near its edge", true, false, 2.1f},
        {"capsule through a sphere, near its edge", true, true, 2.3f},
        {"sphere through a sphere, across its middle", true, false, 0.0f},
        {"sphere through a box", false, false, 1.0f},
        {"capsule through a box", false, true, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        w.system<PhysicsWorld>();
        GameObject* zone = w.createGameObject("zone");
        zone->transform().setPosition({0, 1, 0});
        Collider* zoneCollider;
        if (c.sphereZone) {
            auto* s = zone->addComponent<SphereCollider>();
            s->setRadius(3.0f);
            zoneCollider = s;
        } else {
            auto* b = zone->addComponent<BoxCollider>();
            b->setSize({4, 4, 4});
            zoneCollider = b;
        }
        zoneCollider->setIsTrigger(true);
        auto* log = zone->addComponent<TriggerLog>();
        GameObject* mover = w.createGameObject("mover");
        if (c.capsule) {
            auto* k = mover->addComponent<CapsuleCollider>();
            k->setRadius(0.4f);
            k->setHeight(1.8f);
        } else {
            mover->addComponent<SphereCollider>()->setRadius(0.25f);
        }
        mover->addComponent<Rigidbody>()->setIsKinematic(true);
        // The gap between the shapes with the mover's centre at (x, 1, offset).
        auto gap = [&](float x) {
            const float reach = c.capsule ? 0.4f : 0.25f;
            if (c.sphereZone) {
                // The capsule's axis is vertical through the zone's centre height.
                return std::sqrt(x * x + c.offset * c.offset) - 3.0f - reach;
            }
            const float dx = std::max(std::fabs(x) - 2.0f, 0.0f), dz = std::max(std::fabs(c.offset) - 2.0f, 0.0f);
            return std::sqrt(dx * dx + dz * dz) - reach;
        };
        int compared = 0;
        for (int i = 0; i <= 50; ++i) {
            const float x = -5.0f + 0.2f * static_cast<float>(i);
            mover->transform().setPosition({x, 1, c.offset});
            const size_t before = log->events.size();
            w.runFrame(kStep);
            const bool inside = log->events.size() > before && log->events.back() != "exit:mover";
            if (std::fabs(gap(x)) < 0.03f) continue;  // too close to the surface to call
            ++compared;
            EXPECT_EQ(inside, gap(x) < 0.0f) << "at x = " << x;
        }
        EXPECT_GT(compared, 45);
        EXPECT_EQ(log->count("enter:mover"), 1);
        EXPECT_EQ(log->count("exit:mover"), 1);
    }
}

// A sensor sphere against a capsule, in either role and with the capsule along each axis:
// inside exactly while the sphere's centre is closer to the capsule's segment than the two
// radii together.
TEST(TriggerSphereCapsule, OverlapFollowsTheDistanceToTheCapsulesSegment) {
    struct Case {
        bool sphereIsTrigger;
        int direction;    // the capsule's axis
        Vector3 capsule;  // its centre; the sensor sits at the origin
        bool inside;
    };
    // Radii 1 and 0.3, segment half length 0.7: along its axis the capsule reaches 1 m from its centre.
    const Case cases[] = {
        {true, 0, {1.95f, 0, 0}, true},   {true, 0, {2.05f, 0, 0}, false},
        {true, 1, {1.25f, 0.5f, 0}, true}, {true, 1, {1.35f, 0.5f, 0}, false},
        {false, 2, {0, 0, 1.95f}, true},  {false, 2, {0, 0, 2.05f}, false},
        {false, 1, {0, 1.95f, 0}, true},  {false, 1, {1.1f, 1.5f, 0}, false},
        {true, 0, {0.5f, 1.25f, 0}, true}, {true, 0, {0.5f, 1.35f, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "trigger " << (c.sphereIsTrigger ? "sphere" : "capsule") << ", axis "
                                        << c.direction << ", capsule at " << c.capsule.x << " " << c.capsule.y
                                        << " " << c.capsule.z);
        World world;
        GameObject* s = world.createGameObject("sphere");
        auto* sphere = s->addComponent<SphereCollider>();
        sphere->setRadius(1.0f);
        GameObject* k = world.createGameObject("capsule");
        k->transform().setPosition(c.capsule);
        auto* capsule = k->addComponent<CapsuleCollider>();
        capsule->setRadius(0.3f);
        capsule->setHeight(2.0f);
        capsule->setDirection(c.direction);
        (c.sphereIsTrigger ? static_cast<Collider*>(sphere) : capsule)->setIsTrigger(true);
        k->addComponent<Rigidbody>()->setIsKinematic(true);
        auto* log = s->addComponent<TriggerLog>();
        world.runFrame(kStep);
        world.runFrame(kStep);
        EXPECT_EQ(log->count("enter:capsule"), c.inside ? 1 : 0);
    }
}

// Two spheres, either or both triggers, scaled or offset by their centres: inside exactly
// while the centres are closer than the two radii together.
TEST(TriggerSphereSphere, OverlapFollowsTheDistanceOfTheCentres) {
    struct Case {
        const char* name;
        bool firstIsTrigger, secondIsTrigger;
        Vector3 second;  // where the second object stands; the first sits at the origin
        Vector3 centre;  // the second sphere's centre, local
        float scale;     // of the second object
        bool inside;
    };
    // Radii 1 and 0.5 (before scaling).
    const Case cases[] = {
        {"just inside", true, false, {1.45f, 0, 0}, {0, 0, 0}, 1.0f, true},
        {"just outside", true, false, {1.55f, 0, 0}, {0, 0, 0}, 1.0f, false},
        {"other role, inside", false, true, {0, 0, 1.45f}, {0, 0, 0}, 1.0f, true},
        {"other role, outside", false, true, {0, 0, 1.55f}, {0, 0, 0}, 1.0f, false},
        {"two triggers", true, true, {0, -1.45f, 0}, {0, 0, 0}, 1.0f, true},
        {"offset centre brings it in", true, false, {2.0f, 0, 0}, {-0.6f, 0, 0}, 1.0f, true},
        {"offset centre takes it out", true, false, {1.4f, 0, 0}, {0.2f, 0, 0}, 1.0f, false},
        {"scaled up reaches", true, false, {1.9f, 0, 0}, {0, 0, 0}, 2.0f, true},
        {"scaled down misses", true, false, {1.3f, 0, 0}, {0, 0, 0}, 0.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        GameObject* a = world.createGameObject("first");
        auto* first = a->addComponent<SphereCollider>();
        first->setRadius(1.0f);
        first->setIsTrigger(c.firstIsTrigger);
        GameObject* b = world.createGameObject("second");
        b->transform().setPosition(c.second);
        b->transform().setLocalScale(Vector3(c.scale));
        auto* second = b->addComponent<SphereCollider>();
        second->setRadius(0.5f);
        second->setCenter(c.centre);
        second->setIsTrigger(c.secondIsTrigger);
        b->addComponent<Rigidbody>()->setIsKinematic(true);
        auto* log = a->addComponent<TriggerLog>();
        world.runFrame(kStep);
        world.runFrame(kStep);
        EXPECT_EQ(log->count("enter:second"), c.inside ? 1 : 0);
        EXPECT_EQ(log->count("stay:second"), c.inside ? 1 : 0);
    }
}

// One sensor sphere touching shapes that are answered in different ways (a capsule and a
// sphere by their distance, a box by Bullet's convex test, a compound body's parts): each
// gets its enter, one stay per step and its exit.
TEST_F(PhysicsScene, ASensorMeetsEveryKindOfShapeAroundIt) {
    GameObject* sensor = object("sensor", {0, 0, 0});
    auto* sphere = sensor->addComponent<SphereCollider>();
    sphere->setRadius(3.0f);
    sphere->setIsTrigger(true);
    sensor->addComponent<Rigidbody>()->setIsKinematic(true);
    auto* log = sensor->addComponent<TriggerLog>();
    GameObject* capsule = object("capsule", {2.5f, 0, 0});
    capsule->addComponent<CapsuleCollider>()->setRadius(0.4f);
    GameObject* ball = object("ball", {0, 0, -2.5f});
    ball->addComponent<SphereCollider>()->setRadius(0.4f);
    GameObject* box = object("box", {0, 2.5f, 0});
    box->addComponent<BoxCollider>()->setSize({1, 1, 1});
    GameObject* body = object("body", {-2.5f, 0, 0});
    body->addComponent<Rigidbody>()->setIsKinematic(true);
    GameObject* part = world.createGameObject("part", &body->transform());
    part->transform().setLocalPosition({0, 0.2f, 0});
    part->addComponent<SphereCollider>()->setRadius(0.4f);
    GameObject* other = world.createGameObject("other part", &body->transform());
    other->transform().setLocalPosition({0, -0.2f, 0});
    other->addComponent<SphereCollider>()->setRadius(0.4f);
    steps(3);
    for (const char* name : {"capsule", "ball", "box", "part", "other part"}) {
        EXPECT_EQ(log->count(std::string("enter:") + name), 1) << name;
        EXPECT_EQ(log->count(std::string("stay:") + name), 2) << name;
    }
    sensor->transform().setPosition({0, 50, 0});
    steps(2);
    for (const char* name : {"capsule", "ball", "box", "part", "other part"})
        EXPECT_EQ(log->count(std::string("exit:") + name), 1) << name;
}

// A sensor sphere against a box, rotated or not: inside while the sphere reaches the box's
// faces, its edges and its corners (which Bullet rounds by the box's margin of 4 cm).
TEST(TriggerSphereBox, OverlapFollowsTheDistanceToTheBox) {
    struct Case {
        const char* name;
        Vector3 sphere;  // the sensor's centre; the box (2 x 2 x 2) sits at the origin
        float yaw;       // of the box, degrees
        bool inside;
    };
    // Radius 0.5: a face at 1 m is reached from 1.5 m.
    const Case cases[] = {
        {"face, just inside", {1.45f, 0, 0}, 0, true},
        {"face, just outside", {1.55f, 0, 0}, 0, false},
        {"top face", {0, 1.45f, 0}, 0, true},
        {"edge, inside", {1.3f, 1.3f, 0}, 0, true},  // 0.42 from the edge
        {"edge, outside", {1.4f, 1.4f, 0}, 0, false},  // 0.57 from the edge
        {"corner, inside", {1.25f, 1.25f, 1.25f}, 0, true},  // 0.43 from the corner
        {"corner, outside", {1.32f, 1.32f, 1.32f}, 0, false},  // 0.55 from the corner
        {"turned box, its corner reaches", {1.85f, 0, 0}, 45, true},  // the corner is at 1.414
        {"turned box, short of its corner", {1.97f, 0, 0}, 45, false},
    };
    for (const bool sphereIsTrigger : {true, false})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (sphereIsTrigger ? ", sphere trigger" : ", box trigger"));
            World world;
            GameObject* s = world.createGameObject("sphere");
            s->transform().setPosition(c.sphere);
            auto* sphere = s->addComponent<SphereCollider>();
            sphere->setRadius(0.5f);
            s->addComponent<Rigidbody>()->setIsKinematic(true);
            GameObject* b = world.createGameObject("box");
            b->transform().setEulerAngles({0, c.yaw, 0});
            auto* box = b->addComponent<BoxCollider>();
            box->setSize({2, 2, 2});
            (sphereIsTrigger ? static_cast<Collider*>(sphere) : box)->setIsTrigger(true);
            auto* log = s->addComponent<TriggerLog>();
            world.runFrame(kStep);
            world.runFrame(kStep);
            EXPECT_EQ(log->count("enter:box"), c.inside ? 1 : 0);
        }
}
