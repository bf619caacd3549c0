// Destruction: deferred to the end of the frame, delayed in game time (earliest request
// wins), handles to destroyed objects and components read as null.
#include "engine/core/Fields.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include <gtest/gtest.h>

namespace {

// Requests destruction through World and observes the result in two ways: handles that turn null,
// and a global count raised by Mortal's onDestroy. A request only marks its target, and a later
// runFrame carries it out, so each test steps frames between asking and checking. Raw pointers to
// destroyed objects are not followed after that frame.
int g_destroyed = 0;

class Mortal : public zz::Behaviour {
    ZZ_COMPONENT(Mortal, zz::Behaviour)
    bool destroySelfInUpdate = false;
    zz::Handle<zz::GameObject> seenAfterDestroy;

protected:
    void update() override {
        if (!destroySelfInUpdate) return;
        // This only records the request. The component is still running its own update, so its
        // object must outlive the call.
        world().destroy(&gameObject());
        seenAfterDestroy = &gameObject();  // still there for the rest of this frame
    }
    void onDestroy() override { ++g_destroyed; }
};
ZZ_DEFINE_COMPONENT(Mortal) {}

struct Destroy : ::testing::Test {
    zz::World w;
    // The counter is global and outlives each test's world, so counts from an earlier test would
    // otherwise leak into this one.
    void SetUp() override { g_destroyed = 0; }
    void frames(int n, float dt) {
        for (int i = 0; i < n; ++i) w.runFrame(dt);
    }
};

TEST_F(Destroy, DestroyedObjectAndItsComponentsReadAsNullAfterTheFrame) {
    zz::GameObject* o = w.createGameObject("doomed");
    zz::GameObject* child = w.createGameObject("child", &o->transform());
    auto* m = o->addComponent<Mortal>();
    zz::Handle<zz::GameObject> ho(o), hc(child);
    zz::Handle<Mortal> hm(m);
    // The child's transform is a component of a descendant, so this handle checks that destruction
    // reaches both down the hierarchy and into its components.
    zz::Handle<zz::Transform> ht(&child->transform());
    w.destroy(o);
    EXPECT_TRUE(ho) << "destruction waits for the end of the frame";
    EXPECT_TRUE(o->destroyRequested());
    w.runFrame(0.0f);
    EXPECT_FALSE(ho);
    EXPECT_FALSE(hc) << "descendants go with their root";
    EXPECT_FALSE(hm);
    EXPECT_FALSE(ht);
    EXPECT_TRUE(hm == nullptr);
    // Only the root carries a Mortal, so the count is one although two objects went.
    EXPECT_EQ(g_destroyed, 1);
    w.destroy(nullptr);  // harmless
}

TEST_F(Destroy, DestroyingTwiceIsHarmless) {
    zz::GameObject* o = w.createGameObject();
    o->addComponent<Mortal>();
    w.destroy(o);
    w.destroy(o);
    w.runFrame(0.0f);
    EXPECT_EQ(g_destroyed, 1);
}

TEST_F(Destroy, SelfDestructionInUpdateKeepsTheObjectUntilTheEndOfTheFrame) {
    auto* m = w.createGameObject()->addComponent<Mortal>();
    m->destroySelfInUpdate = true;
    zz::Handle<Mortal> h(m);
    w.runFrame(0.01f);
    EXPECT_FALSE(h);
    EXPECT_EQ(g_destroyed, 1);
}

TEST_F(Destroy, OneComponentCanBeDestroyedAlone) {
    zz::GameObject* o = w.createGameObject();
    auto* m = o->addComponent<Mortal>();
    zz::Handle<Mortal> h(m);
    w.destroy(m);
    w.runFrame(0.0f);
    EXPECT_FALSE(h);
    EXPECT_EQ(o->getComponent<Mortal>(), nullptr);
    EXPECT_EQ(w.find(o->name()), o);
}

TEST_F(Destroy, DelayedDestructionCountsGameTimeAndTheEarliestRequestWins) {
    zz::GameObject* o = w.createGameObject();
    o->addComponent<Mortal>();
    zz::Handle<zz::GameObject> h(o);
    w.destroy(o, 1.0f);
    w.destroy(o, 0.5f);
    w.destroy(o, 3.0f);  // a later request does not postpone it
    // 29 frames are about 0.483 s and the two that follow make 0.517 s. The checks sit on either
    // side of 0.5 s, so rounding at exactly 30 frames cannot decide the result.
    frames(29, 1.0f / 60.0f);
    EXPECT_TRUE(h);
    frames(2, 1.0f / 60.0f);
    EXPECT_FALSE(h);
    EXPECT_EQ(g_destroyed, 1);
}

TEST_F(Destroy, DelayedDestructionWaitsWhileTheGameIsPaused) {
    zz::GameObject* o = w.createGameObject();
    zz::Handle<zz::GameObject> h(o);
    w.destroy(o, 0.1f);
    zz::Time::setTimeScale(0.0f);
    // Three seconds of frames pass with no game time, so the 0.1 s delay has not begun to run
    // down. The two frames at normal scale then supply 0.2 s.
    frames(30, 0.1f);
    EXPECT_TRUE(h);
    zz::Time::setTimeScale(1.0f);
    frames(2, 0.1f);
    EXPECT_FALSE(h);
}

TEST_F(Destroy, SurvivingObjectsStayWhenTheSceneIsUnloaded) {
    zz::GameObject* keep = w.createGameObject("keep");
    zz::GameObject* keptChild = w.createGameObject("kept child", &keep->transform());
    zz::GameObject* gone = w.createGameObject("gone");
    w.dontDestroyOnLoad(keptChild);  // the whole root hierarchy survives
    zz::Handle<zz::GameObject> hk(keep), hg(gone);
    w.unloadScene();
    EXPECT_TRUE(hk);
    EXPECT_FALSE(hg);
    // The kept child sits below its parent and is not a root itself, so one root remains.
    EXPECT_EQ(w.roots().size(), 1u);
}

}  // namespace
