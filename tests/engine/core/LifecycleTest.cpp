// The order of lifecycle callbacks and of the frame's phases, recorded from real behaviours
// and a real world system.
#include "engine/core/Fields.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Collects callbacks as text in one global list and compares it with the expected sequence.
// PhaseProbe logs behaviour callbacks under its label and SystemProbe logs the world system's, so
// one list shows how the two interleave. Tests clear the list after their setup frames, so that a
// comparison covers only the step in question. The later tests leave callback order for instance
// ids, object lookups and the teardown of systems.
std::vector<std::string> g_events;
void record(const std::string& e) { g_events.push_back(e); }

class PhaseProbe : public zz::Behaviour {
    ZZ_COMPONENT(PhaseProbe, zz::Behaviour)
    std::string label = "p";
    // These flags let a test request destruction or disabling from the middle of a frame, to see
    // which later phases still run.
    bool destroyInUpdate = false;
    bool disableInUpdate = false;

protected:
    void awake() override { record(label + ".awake"); }
    void onEnable() override { record(label + ".onEnable"); }
    void start() override { record(label + ".start"); }
    void fixedUpdate() override { record(label + ".fixedUpdate"); }
    void update() override {
        // Recorded before the flags act, so an onDisable caused by them lands after this entry.
        record(label + ".update");
        if (destroyInUpdate) world().destroy(&gameObject());
        if (disableInUpdate) setEnabled(false);
    }
    void lateUpdate() override { record(label + ".lateUpdate"); }
    void onGUI() override { record(label + ".onGUI"); }
    void onDisable() override { record(label + ".onDisable"); }
    void onDestroy() override { record(label + ".onDestroy"); }
};
ZZ_DEFINE_COMPONENT(PhaseProbe) {}

// Takes part in update only; the world must not call its other phases.
class UpdateOnly : public zz::Behaviour {
    ZZ_COMPONENT(UpdateOnly, zz::Behaviour)

protected:
    void update() override { record("u.update"); }
};
ZZ_DEFINE_COMPONENT(UpdateOnly) {}

class SystemProbe : public zz::WorldSystem {
public:
    using WorldSystem::WorldSystem;
    void beginFrame() override { record("sys.beginFrame"); }
    void simulate(float) override { record("sys.simulate"); }
    void animate(float) override { record("sys.animate"); }
    void render() override { record("sys.render"); }
    void beginGui() override { record("sys.beginGui"); }
    void endGui() override { record("sys.endGui"); }
    void endFrame() override { record("sys.endFrame"); }
};

// Outside a batch and under active parents, awake and onEnable run inside addComponent, before the
// label is set, and are logged under the default "p". Tests that add a probe this way clear the
// list before comparing.
PhaseProbe* addProbe(zz::World& w, const std::string& label, zz::Transform* parent = nullptr) {
    zz::GameObject* o = w.createGameObject(label, parent);
    auto* p = o->addComponent<PhaseProbe>();
    p->label = label;
    return p;
}

class Lifecycle : public ::testing::Test {
protected:
    void SetUp() override { g_events.clear(); }
};

TEST_F(Lifecycle, SceneLoadRunsEveryAwakeThenEveryEnableThenEveryStartBeforeTheFirstFrame) {
    zz::World w;
    w.beginBatch();
    addProbe(w, "a");
    addProbe(w, "b");
    EXPECT_TRUE(g_events.empty()) << "nothing runs while the scene is being built";
    // Each pass covers every object before the next begins, so a start can count on all awakes
    // having run. Without the batch, "a" would wake before "b" existed.
    w.endBatch(true);
    EXPECT_EQ(g_events, (std::vector<std::string>{"a.awake", "b.awake", "a.onEnable", "b.onEnable", "a.start",
                                                   "b.start"}));
}

TEST_F(Lifecycle, OneFrameRunsThePhasesInTheGamesOrder) {
    zz::World w;
    // Asking for a system adds it to the world if it is not there yet.
    w.system<SystemProbe>();
    PhaseProbe* p = addProbe(w, "p");
    w.runFrame(0.0f);  // start runs here; no physics step for a zero frame
    g_events.clear();
    p->destroyInUpdate = true;
    // 0.02 s is exactly one physics step, so fixedUpdate and simulate appear once.
    w.runFrame(0.02f);
    // The object asked for its own destruction in update, yet lateUpdate and onGUI still follow.
    // Its onDisable and onDestroy come after the GUI and before the systems' endFrame.
    const std::vector<std::string> expected{
        "sys.beginFrame", "p.fixedUpdate", "sys.simulate", "p.update",   "sys.animate", "p.lateUpdate",
        "sys.render",     "sys.beginGui",  "p.onGUI",      "sys.endGui", "p.onDisable", "p.onDestroy",
        "sys.endFrame"};
    EXPECT_EQ(g_events, expected);
}

TEST_F(Lifecycle, ObjectActivatedLaterWakesAtOnceAndStartsBeforeItsFirstUpdate) {
    zz::World w;
    zz::GameObject* holder = w.createGameObject("holder");
    holder->setActive(false);
    // The parent is already inactive, so the probe does not wake here and its label is in place
    // when it does.
    PhaseProbe* p = addProbe(w, "late", &holder->transform());
    w.runFrame(1.0f / 60.0f);
    EXPECT_TRUE(g_events.empty()) << "an inactive object gets no callbacks";
    holder->setActive(true);
    // Activation runs awake and onEnable inside the setActive call, while start waits for the next
    // frame.
    EXPECT_EQ(g_events, (std::vector<std::string>{"late.awake", "late.onEnable"}));
    g_events.clear();
    w.runFrame(0.02f);
    ASSERT_GE(g_events.size(), 2u);
    // In a frame that has a physics step, start must precede fixedUpdate too, not just update.
    EXPECT_EQ(g_events[0], "late.start");
    EXPECT_EQ(g_events[1], "late.fixedUpdate");
    (void)p;
}

TEST_F(Lifecycle, DisabledComponentWakesButDoesNotStartUntilEnabled) {
    zz::World w;
    w.beginBatch();
    PhaseProbe* p = addProbe(w, "d");
    // Disabled while the batch still holds callbacks back. Outside a batch, onEnable would have
    // run already.
    p->setEnabled(false);
    w.endBatch(true);
    EXPECT_EQ(g_events, (std::vector<std::string>{"d.awake"}));
    g_events.clear();
    w.runFrame(0.02f);
    EXPECT_TRUE(g_events.empty());
    p->setEnabled(true);
    w.runFrame(0.02f);
    ASSERT_GE(g_events.size(), 3u);
    // Only the first three entries are compared, because the rest of the frame's phases follow
    // them.
    EXPECT_EQ((std::vector<std::string>(g_events.begin(), g_events.begin() + 3)),
              (std::vector<std::string>{"d.onEnable", "d.start", "d.fixedUpdate"}));
}

TEST_F(Lifecycle, DisablingInUpdateLeavesTheLaterPhasesOfTheSameFrame) {
    zz::World w;
    PhaseProbe* p = addProbe(w, "x");
    w.runFrame(0.0f);
    g_events.clear();
    p->disableInUpdate = true;
    w.runFrame(0.0f);
    // A zero frame has no physics step. The missing lateUpdate and onGUI entries show that
    // disabling takes effect within the frame, unlike destruction.
    EXPECT_EQ(g_events, (std::vector<std::string>{"x.update", "x.onDisable"}));
}

TEST_F(Lifecycle, DeactivatingAParentDisablesTheSubtreeAndReactivationEnablesIt) {
    zz::World w;
    PhaseProbe* parent = addProbe(w, "parent");
    addProbe(w, "child", &parent->transform());
    g_events.clear();
    parent->gameObject().setActive(false);
    // The parent comes before the child when disabling as well as when enabling; the order is not
    // reversed.
    EXPECT_EQ(g_events, (std::vector<std::string>{"parent.onDisable", "child.onDisable"}));
    g_events.clear();
    parent->gameObject().setActive(true);
    EXPECT_EQ(g_events, (std::vector<std::string>{"parent.onEnable", "child.onEnable"})) << "awake runs only once";
}

TEST_F(Lifecycle, BehavioursTakePartOnlyInThePhasesTheyDefine) {
    zz::World w;
    w.createGameObject("u")->addComponent<UpdateOnly>();
    // The event list cannot show that other phases were skipped, since only update records
    // anything. These checks ask the type itself.
    EXPECT_TRUE(UpdateOnly::staticType().hasPhase(zz::PhaseUpdate));
    EXPECT_FALSE(UpdateOnly::staticType().hasPhase(zz::PhaseFixedUpdate));
    EXPECT_FALSE(UpdateOnly::staticType().hasPhase(zz::PhaseLateUpdate));
    EXPECT_FALSE(UpdateOnly::staticType().hasPhase(zz::PhaseGui));
    w.runFrame(0.1f);
    EXPECT_EQ(g_events, (std::vector<std::string>{"u.update"}));
}

TEST_F(Lifecycle, InstanceIdsAreNeverHandedOutTwice) {
    zz::World w;
    int32_t last = 0;
    for (int i = 0; i < 200; ++i) {
        zz::GameObject* o = w.createGameObject();
        auto* p = o->addComponent<UpdateOnly>();
        // Comparing with the latest id is enough: when ids strictly rise, no earlier one can
        // return.
        EXPECT_GT(o->instanceId(), last);
        EXPECT_GT(p->instanceId(), o->instanceId());
        EXPECT_NE(p->instanceId(), o->transform().instanceId());
        last = p->instanceId();
        // Removes the object at once, which matters because this loop runs no frames that would
        // carry out a deferred request.
        w.destroyImmediate(o);  // frees the handle slot for reuse, never the id
    }
}

TEST_F(Lifecycle, FindsObjectsByNameTagAndTypeAmongActiveOnes) {
    zz::World w;
    zz::Tags::define("Probe Tag");
    zz::GameObject* a = w.createGameObject("same");
    zz::GameObject* b = w.createGameObject("same");
    b->setTag("Probe Tag");
    a->setActive(false);
    // The inactive object was created first and has the same name, so a search that ignored
    // activity could return it.
    EXPECT_EQ(w.find("same"), b);
    EXPECT_EQ(w.findWithTag("Probe Tag"), b);
    auto* pa = a->addComponent<UpdateOnly>();
    EXPECT_EQ(w.findObjectOfType<UpdateOnly>(), nullptr);
    // Passing true includes components on inactive objects.
    EXPECT_EQ(w.findObjectOfType<UpdateOnly>(true), pa);
    auto* pb = b->addComponent<UpdateOnly>();
    EXPECT_EQ(w.findObjectOfType<UpdateOnly>(), pb);
    EXPECT_EQ(w.findObjectOfType<zz::Behaviour>(), pb) << "a base class finds its subclasses";
    // isExactly compares the concrete type, while the lookup above also accepts a base class.
    EXPECT_TRUE(pb->isExactly<UpdateOnly>());
    EXPECT_FALSE(pb->isExactly<zz::Behaviour>());
}

// Systems found by a lookup that remembers its answers: one added after a failed lookup is found,
// and one torn down while the world dies is not found by a system that dies after it.
class LateSystem;
class EarlySystem : public zz::WorldSystem {
public:
    using WorldSystem::WorldSystem;
    // Teardown goes from the highest order to the lowest, so -1 here against 1 for LateSystem
    // makes this destructor run second.
    int order() const override { return -1; }
    ~EarlySystem() override;
};
class LateSystem : public zz::WorldSystem {
public:
    using WorldSystem::WorldSystem;
    int order() const override { return 1; }
};
// Runs while the world is being destroyed. An answer remembered from before would point at a
// system that no longer exists, so the lookup has to return null. The body stands here because
// LateSystem must be defined first.
EarlySystem::~EarlySystem() { record(world().findSystem<LateSystem>() ? "early saw late" : "early saw none"); }

TEST_F(Lifecycle, SystemLookupsSeeSystemsAddedLaterAndNotThoseAlreadyTornDown) {
    {
        // The inner scope destroys the world before the recorded event is checked.
        zz::World w;
        // This miss comes first on purpose: if it were remembered for good, the system added next
        // would stay hidden.
        EXPECT_EQ(w.findSystem<LateSystem>(), nullptr);
        LateSystem& late = w.system<LateSystem>();
        EXPECT_EQ(w.findSystem<LateSystem>(), &late);
        EXPECT_EQ(&w.system<LateSystem>(), &late);
        w.system<EarlySystem>();
        EXPECT_EQ(w.findSystem<LateSystem>(), &late);  // asked for again after another came
    }
    // Teardown runs from the last in order to the first: the late system is gone first.
    EXPECT_EQ(g_events, std::vector<std::string>{"early saw none"});
}

}  // namespace
