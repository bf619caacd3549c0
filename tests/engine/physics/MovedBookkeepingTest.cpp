// A step takes in only what moved, reading what it noted of each body and collider (layer,
// parent, transform version, place in the world's lists) instead of the objects. Each case
// changes something between steps on a sliding row of kinematic bones and looks, with rays,
// where and on which layer the world then has every bone.
#include "PhysicsTestScene.h"
#include <functional>
#include <memory>

using namespace zz;
using namespace zz::phystest;

namespace {

constexpr int kBones = 5;

// A root sliding along x with kinematic sphere bones below it, and a mesh box riding on the
// last bone: a mesh is never part of a body's shape, so it follows the body on its own.
struct Row {
    World world;
    PhysicsWorld* physics = nullptr;
    GameObject* root = nullptr;
    std::vector<GameObject*> bones;
    GameObject* rider = nullptr;
    int frame = 0;

    Row() {
        physics = &world.system<PhysicsWorld>();
        root = world.createGameObject("root");
        root->transform().setPosition({-2, 1, 0});
        for (int i = 0; i < kBones; ++i) {
            GameObject* bone = world.createGameObject("bone" + std::to_string(i), &root->transform());
            bone->transform().setLocalPosition({0.6f * static_cast<float>(i), 0, 0});
            bone->addComponent<SphereCollider>()->setRadius(0.15f);
            bone->addComponent<Rigidbody>()->setIsKinematic(true);
            bones.push_back(bone);
        }
        rider = world.createGameObject("rider", &bones.back()->transform());
        rider->transform().setLocalPosition({0, 0.6f, 0});
        auto* mesh = rider->addComponent<MeshCollider>();
        mesh->setSharedMesh(boxMesh());
    }
    static std::shared_ptr<TriangleMesh> boxMesh() {
        auto m = std::make_shared<TriangleMesh>();
        const float h = 0.15f;
        m->vertices = {{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h}, {-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}};
        m->indices = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4, 3, 7, 6, 3, 6, 2, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5};
        return m;
    }
    void slide() {
        ++frame;
        root->transform().setPosition({-2.0f + 0.05f * static_cast<float>(frame), 1.0f, 0.0f});
    }
    void step() { world.runFrame(kStep); }
    // Whether a ray across `object`'s place, seeing only `mask`, meets it first.
    bool seen(const GameObject& object, uint32_t mask) {
        const Vector3 at = object.transform().position();
        RaycastHit h;
        return physics->raycast(at + Vector3(0, 0, -2), {0, 0, 1}, h, 4.0f, LayerMask(mask)) &&
               &h.collider->gameObject() == &object;
    }
};

uint32_t bit(int layer) { return 1u << layer; }

struct Case {
    const char* name;
    std::function<void(Row&)> change;  // between steps
    bool slides;                        // whether the row also moves in that step
    // What each object is then expected on: a layer, or -1 for nowhere.
    std::function<int(const Row&, const GameObject&)> layerOf;
};

int layerNow(const Row&, const GameObject& o) { return o.layer(); }

const Case kCases[] = {
    {"ABoneChangingLayerWhileStill", [](Row& r) { r.bones[2]->setLayer(6); }, false, layerNow},
    {"ABoneChangingLayerWhileMoving", [](Row& r) { r.bones[2]->setLayer(6); }, true, layerNow},
    {"TheRowChangingLayer",
     [](Row& r) {
         for (GameObject* b : r.bones) b->setLayer(9);
         r.rider->setLayer(9);
     },
     true, layerNow},
    {"ARiderChangingLayerWhileStill", [](Row& r) { r.rider->setLayer(11); }, false, layerNow},
    {"ABoneTakenOutOfTheMiddle",
     [](Row& r) { r.bones[1]->setActive(false); },
     true, [](const Row& r, const GameObject& o) { return &o == r.bones[1] ? -1 : o.layer(); }},
    // The bones after it move on their own, the last first: each must be moved, not a neighbour.
    {"ABoneTakenOutOfTheMiddleAndTheOthersMovedLastFirst",
     [](Row& r) {
         r.bones[1]->setActive(false);
         for (int i = kBones - 1; i >= 2; --i)
             r.bones[i]->transform().setLocalPosition({0.6f * static_cast<float>(i), 0.4f, 0.0f});
     },
     false, [](const Row& r, const GameObject& o) { return &o == r.bones[1] ? -1 : o.layer(); }},
    {"ABodyTakenOutOfTheMiddleLeavingItsCollider",
     [](Row& r) { r.world.destroy(r.bones[1]->getComponent<Rigidbody>()); }, true, layerNow},
    {"AColliderTakenOutOfTheMiddleAndAnotherChangingLayer",
     [](Row& r) {
         r.bones[0]->getComponent<SphereCollider>()->setEnabled(false);
         r.bones[3]->setLayer(4);
     },
     true, [](const Row& r, const GameObject& o) { return &o == r.bones[0] ? -1 : o.layer(); }},
    {"ABoneReparentedAndChangingLayer",
     [](Row& r) {
         r.bones[3]->transform().setParent(&r.bones[4]->transform());
         r.bones[3]->setLayer(5);
     },
     true, layerNow},
};

class MovedBookkeeping : public ::testing::TestWithParam<Case> {};

TEST_P(MovedBookkeeping, EveryBoneIsWhereAndOnTheLayerItIs) {
    Row r;
    auto check = [&](const char* when, const std::function<int(const Row&, const GameObject&)>& layerOf) {
        for (GameObject* o : r.bones) {
            const int layer = layerOf(r, *o);
            if (layer < 0) {
                EXPECT_FALSE(r.seen(*o, ~0u)) << o->name() << ' ' << when;
                continue;
            }
            EXPECT_TRUE(r.seen(*o, bit(layer))) << o->name() << ' ' << when;
            EXPECT_FALSE(r.seen(*o, ~bit(layer))) << o->name() << ' ' << when;
        }
        const int riderLayer = layerOf(r, *r.rider);
        EXPECT_TRUE(r.seen(*r.rider, bit(riderLayer))) << "rider " << when;
        EXPECT_FALSE(r.seen(*r.rider, ~bit(riderLayer))) << "rider " << when;
    };
    for (int i = 0; i < 20; ++i) {
        r.slide();
        r.step();
    }
    check("before", layerNow);
    GetParam().change(r);
    if (GetParam().slides) r.slide();
    r.step();
    check("right after", GetParam().layerOf);
    for (int i = 0; i < 10; ++i) {
        r.slide();
        r.step();
    }
    check("moving on", GetParam().layerOf);
}

INSTANTIATE_TEST_SUITE_P(Changes, MovedBookkeeping, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Whether a layer changed anywhere is told by one count for all worlds; each world must still
// look at its own changes when it next steps, whatever the others did in between.
TEST(MovedBookkeepingWorlds, ALayerChangeIsSeenAfterAnotherWorldStepped) {
    Row a, b;
    for (int i = 0; i < 5; ++i) {
        for (Row* r : {&a, &b}) {
            r->slide();
            r->step();
        }
    }
    a.bones[2]->setLayer(7);
    a.rider->setLayer(7);
    b.slide();
    b.step();
    b.bones[4]->setLayer(3);
    a.step();
    EXPECT_TRUE(a.seen(*a.bones[2], bit(7)));
    EXPECT_FALSE(a.seen(*a.bones[2], ~bit(7)));
    EXPECT_TRUE(a.seen(*a.rider, bit(7)));
    b.step();
    EXPECT_TRUE(b.seen(*b.bones[4], bit(3)));
    EXPECT_FALSE(b.seen(*b.bones[4], ~bit(3)));
}

}  // namespace

namespace {

// A bone whose moves concerned only its body gets a trigger of its own, which must follow it,
// and loses it again, after which its body must still be pushed.
TEST(MovedBookkeepingWorlds, ABoneGainingAndLosingATriggerKeepsBothWhereItIs) {
    Row r;
    for (int i = 0; i < 10; ++i) {
        r.slide();
        r.step();
    }
    GameObject* bone = r.bones[2];
    auto* trigger = bone->addComponent<SphereCollider>();
    trigger->setRadius(0.4f);
    trigger->setIsTrigger(true);
    auto triggerNear = [&] {
        const Vector3 above = bone->transform().position() + Vector3(0, 0.3f, 0);
        for (Collider* c : r.physics->overlapSphere(above, 0.02f, LayerMask::everything(), QueryTriggerInteraction::Collide))
            if (c == trigger) return true;
        return false;
    };
    for (int i = 0; i < 10; ++i) {
        r.slide();
        r.step();
        EXPECT_TRUE(triggerNear()) << i;
        EXPECT_TRUE(r.seen(*bone, ~0u)) << i;
    }
    trigger->setEnabled(false);
    for (int i = 0; i < 10; ++i) {
        r.slide();
        r.step();
        EXPECT_FALSE(triggerNear()) << i;
        EXPECT_TRUE(r.seen(*bone, ~0u)) << i;
    }
}

}  // namespace
