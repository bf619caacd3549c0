// What the animator keeps between passes to spare work: the bones it writes, the rest pose it
// starts from (shared by rigs alike) and the components it calls back. Each must follow the
// objects it stands for: bones destroyed, rigs rebound, callbacks added, switched or removed.
#include "AnimationTestRig.h"
#include "engine/core/Fields.h"
#include <gtest/gtest.h>
#include <functional>
#include <utility>

using namespace animtest;
using zz::Quaternion;
using zz::Vector3;

namespace {

// Walk: rotation tracks on both upper legs, a position track on the hips.
std::shared_ptr<zz::AnimatorController> walking() {
    return controllerFrom(R"({"layers": [{"name": "Base Layer", "ikPass": true,
      "states": [{"name": "Walk", "clip": "animation/test/walk.clip.json"}]}]})");
}
std::shared_ptr<zz::AnimatorController> attacking() {
    return controllerFrom(R"({"parameters": [{"name": "AttackDamage", "type": "float"}],
      "layers": [{"name": "Base Layer", "states": [{"name": "Attack", "clip": "animation/test/attack.clip.json"}]}]})");
}

struct Local {
    Vector3 position;
    Quaternion rotation;
    bool operator==(const Local&) const = default;
};
Local localOf(const zz::Transform* t) { return {t->localPosition(), t->localRotation()}; }

// --- the bones written ---

// Destroys the object in the rig's world by one of the ways the game has.
struct DestroyWay {
    const char* name;
    std::function<void(zz::World&, zz::GameObject&)> destroy;
};
const DestroyWay kDestroyWays[] = {
    {"at the end of the frame", [](zz::World& w, zz::GameObject& o) { w.destroy(&o); }},
    {"at once", [](zz::World& w, zz::GameObject& o) { w.destroyImmediate(&o); }},
};

// The left upper leg (a posed bone, with its lower leg and foot) goes; new objects then take
// what storage it had. The pass must leave them alone and pose the other bones as a rig that
// kept its leg.
TEST(BoneBookkeeping, ADestroyedBoneIsNoLongerWrittenWhateverTakesItsPlace) {
    for (const DestroyWay& way : kDestroyWays) {
        Rig kept(walking());
        Rig lost(walking());
        kept.frames(2, 0.1f);
        lost.frames(2, 0.1f);
        way.destroy(lost.world, lost.bone("LeftUpperLeg")->gameObject());
        lost.frames(1, 0.1f);
        kept.frames(1, 0.1f);
        std::vector<zz::GameObject*> strangers;
        for (int i = 0; i < 8; ++i) {
            strangers.push_back(lost.world.createGameObject("Stranger"));
            strangers.back()->transform().setLocalPosition({5.0f, 5.0f, float(i)});
        }
        lost.frames(3, 0.1f);
        kept.frames(3, 0.1f);
        EXPECT_EQ(lost.bone("LeftUpperLeg"), nullptr) << way.name;
        for (size_t i = 0; i < strangers.size(); ++i) {
            EXPECT_EQ(strangers[i]->transform().localPosition(), Vector3(5.0f, 5.0f, float(i))) << way.name;
            EXPECT_EQ(strangers[i]->transform().localRotation(), zz::math::identity()) << way.name;
        }
        for (const char* bone : {"RightUpperLeg", "Hips"})
            EXPECT_EQ(localOf(lost.bone(bone)), localOf(kept.bone(bone))) << way.name << ": " << bone;
    }
}

// A bone built after binding is posed once the animator is rebound, and one that replaced a
// destroyed bone of that name too.
TEST(BoneBookkeeping, ARebindFindsABoneThatReplacedADestroyedOne) {
    Rig rig(walking());
    Rig reference(walking());
    rig.frames(1, 0.1f);
    zz::Transform* hips = rig.bone("Hips");
    zz::GameObject* old = &rig.bone("LeftUpperLeg")->gameObject();
    rig.world.destroyImmediate(old);
    zz::GameObject* fresh = rig.world.createGameObject("LeftUpperLeg", hips);
    rig.frames(1, 0.1f);
    EXPECT_EQ(fresh->transform().localRotation(), zz::math::identity()) << "posed before the rebind";
    rig.animator->rebind();
    rig.frames(2, 0.1f);
    reference.frames(4, 0.1f);
    const Quaternion expected = reference.bone("LeftUpperLeg")->localRotation();
    EXPECT_LT(zz::math::angle(fresh->transform().localRotation(), expected), 1e-3f);
}

// --- the rest pose ---

// The walk writes only rotations into the upper legs: their positions are the rest pose's.
// Two rigs built alike start from one rest; a rig whose leg stood elsewhere when it was bound
// keeps its own, and neither leaks into the other.
TEST(RestPose, RigsBuiltAlikeShareItAndARebindAfterAChangeGetsItsOwn) {
    Rig a(walking());
    Rig b(walking());
    const Vector3 built = a.bone("LeftUpperLeg")->localPosition();
    const Vector3 moved = built + Vector3(0.0f, 0.25f, 0.0f);
    b.bone("LeftUpperLeg")->setLocalPosition(moved);
    b.animator->rebind();
    a.bone("LeftUpperLeg")->setLocalPosition(moved);  // not rebound: the pass puts it back
    a.frames(2, 0.1f);
    b.frames(2, 0.1f);
    EXPECT_EQ(a.bone("LeftUpperLeg")->localPosition(), built);
    EXPECT_EQ(b.bone("LeftUpperLeg")->localPosition(), moved);
    // Built alike again: b rebinds to the shared rest, and a is unchanged by it.
    b.bone("LeftUpperLeg")->setLocalPosition(built);
    b.animator->rebind();
    b.bone("LeftUpperLeg")->setLocalPosition(moved);
    a.frames(1, 0.1f);
    b.frames(1, 0.1f);
    EXPECT_EQ(a.bone("LeftUpperLeg")->localPosition(), built);
    EXPECT_EQ(b.bone("LeftUpperLeg")->localPosition(), built);
}

// Animators of different controllers and bone counts posing one after another in one world
// get each the pose they get alone.
TEST(RestPose, AnimatorsOfDifferentRigsInOneWorldPoseAsAlone) {
    Rig both(walking());
    zz::GameObject* second = both.world.createGameObject("Attacker");
    zz::Skeleton::humanoid().instantiate(second->transform());
    second->addComponent<zz::Animator>()->setRuntimeAnimatorController(attacking());
    Rig walker(walking());
    Rig attacker(attacking());
    auto boneOf = [](zz::GameObject* root, const char* name) {
        std::vector<zz::Transform*> stack{&root->transform()};
        while (!stack.empty()) {
            zz::Transform* t = stack.back();
            stack.pop_back();
            if (t->gameObject().name() == name) return t;
            for (zz::Transform* c : t->children()) stack.push_back(c);
        }
        return static_cast<zz::Transform*>(nullptr);
    };
    for (int frame = 0; frame < 6; ++frame) {
        both.frames(1, 0.07f);
        walker.frames(1, 0.07f);
        attacker.frames(1, 0.07f);
        for (const char* bone : {"LeftUpperLeg", "RightUpperLeg", "Hips", "Spine", "RightUpperArm"}) {
            EXPECT_EQ(localOf(both.bone(bone)), localOf(walker.bone(bone)))
                << "walker, frame " << frame << ", " << bone;
            EXPECT_EQ(localOf(boneOf(second, bone)), localOf(attacker.bone(bone)))
                << "attacker, frame " << frame << ", " << bone;
        }
    }
}

// --- swapping the controller ---

// Records the state it is told it leaves.
class ExitNamer : public zz::StateMachineBehaviour {
    ZZ_COMPONENT(ExitNamer, zz::StateMachineBehaviour)
    void onStateExit(zz::Animator&, const zz::AnimatorStateInfo& info, int layer) override {
        exits.push_back({info.fullPathHash, layer});
    }
    static inline std::vector<std::pair<int32_t, int>> exits;
};
ZZ_DEFINE_COMPONENT(ExitNamer) {}

std::shared_ptr<zz::AnimatorController> twoLayers(const std::string& upperPrefix) {
    return controllerFrom(R"({"layers": [
      {"name": "Base Layer", "states": [{"name": "Walk", "clip": "animation/test/walk.clip.json"}]},
      {"name": "Upper", "defaultState": ")" + upperPrefix + R"(1", "states": [
        {"name": ")" + upperPrefix + R"(0", "clip": "animation/test/idle.clip.json"},
        {"name": ")" + upperPrefix + R"(1", "clip": "animation/test/attack.clip.json",
         "behaviours": [{"type": "ExitNamer"}]}]}]})");
}

// The states being left are those of the controller they were entered with, whatever the
// new one names its states or however many layers it has.
TEST(ControllerSwap, TheStatesLeftAreReportedAsTheOldControllersStates) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<zz::AnimatorController>()> next;
    };
    const Case cases[] = {
        {"same layers, other names", [] { return twoLayers("V"); }},
        {"fewer layers", [] { return walking(); }},
        {"none", [] { return std::shared_ptr<zz::AnimatorController>(); }},
    };
    for (const Case& c : cases) {
        Rig rig(twoLayers("U"));
        rig.frames(2, 0.1f);
        ExitNamer::exits.clear();
        rig.animator->setRuntimeAnimatorController(c.next());
        ASSERT_EQ(ExitNamer::exits.size(), 1u) << c.name;
        EXPECT_EQ(ExitNamer::exits[0].first, zz::Animator::stringToHash("Upper.U1")) << c.name;
        EXPECT_EQ(ExitNamer::exits[0].second, 1) << c.name;
        rig.frames(2, 0.1f);
        EXPECT_EQ(ExitNamer::exits.size(), 1u) << c.name << ": left twice";
    }
}

// --- the components called back ---

// Counts its root-motion and look-at callbacks into a shared log under its label, and may
// do something to its object from the root-motion one.
class Callee : public zz::Behaviour {
    ZZ_COMPONENT(Callee, zz::Behaviour)
    std::string label;
    std::vector<std::string>* log = nullptr;
    std::function<void(Callee&)> onMove;
    void onAnimatorMove() override {
        log->push_back("move " + label);
        if (onMove) std::exchange(onMove, nullptr)(*this);
    }
    void onAnimatorIK(int) override { log->push_back("ik " + label); }
};
ZZ_DEFINE_COMPONENT(Callee) {}

struct Callees {
    Rig rig{walking()};
    std::vector<std::string> log;
    Callee* add(const char* label) {
        auto* c = rig.object->addComponent<Callee>();
        c->label = label;
        c->log = &log;
        return c;
    }
    std::vector<std::string> pass() {
        log.clear();
        rig.frames(1, 0.1f);
        return log;
    }
};
using Log = std::vector<std::string>;

TEST(CalleeBookkeeping, FollowsComponentsAddedSwitchedAndRemovedBetweenPasses) {
    Callees c;
    Callee* a = c.add("A");
    EXPECT_EQ(c.pass(), (Log{"move A", "ik A"}));
    Callee* b = c.add("B");
    EXPECT_EQ(c.pass(), (Log{"move A", "move B", "ik A", "ik B"}));
    a->setEnabled(false);
    EXPECT_EQ(c.pass(), (Log{"move B", "ik B"}));
    c.rig.world.destroyImmediate(b);
    EXPECT_EQ(c.pass(), Log{});
    a->setEnabled(true);
    c.add("C");
    EXPECT_EQ(c.pass(), (Log{"move A", "move C", "ik A", "ik C"}));
    c.rig.world.destroy(a);  // gone at the end of the frame: still called in it
    EXPECT_EQ(c.pass(), (Log{"move A", "move C", "ik A", "ik C"}));
    EXPECT_EQ(c.pass(), (Log{"move C", "ik C"}));
}

TEST(CalleeBookkeeping, ChangesMadeDuringThePassCountFromTheNextCall) {
    Callees c;
    Callee* a = c.add("A");
    Callee* b = c.add("B");
    // A new callee misses the root-motion call it was made in, and gets the look-at one.
    a->onMove = [&](Callee&) { c.add("N"); };
    EXPECT_EQ(c.pass(), (Log{"move A", "move B", "ik A", "ik B", "ik N"}));
    // One removed at once from an earlier callee's call is not called after it.
    a->onMove = [&](Callee&) { c.rig.world.destroyImmediate(b); };
    EXPECT_EQ(c.pass(), (Log{"move A", "move N", "ik A", "ik N"}));
}

// Without any callee left, the animator applies the root motion itself again.
TEST(CalleeBookkeeping, WithTheLastCalleeRemovedTheRootMotionMovesTheObject) {
    Callees c;
    c.rig.animator->setApplyRootMotion(true);
    Callee* a = c.add("A");
    c.rig.frames(3, 0.1f);
    EXPECT_EQ(c.rig.object->transform().position(), Vector3(0.0f));
    c.rig.world.destroyImmediate(a);
    c.rig.frames(3, 0.1f);
    EXPECT_GT(c.rig.object->transform().position().z, 0.1f);
}

}  // namespace
