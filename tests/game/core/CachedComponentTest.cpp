// A kept component lookup answers what a fresh getComponent would, through every change made to
// the object at run time.
#include "engine/core/Fields.h"
#include "engine/core/World.h"
#include "game/core/CachedComponent.h"
#include <gtest/gtest.h>

namespace {

class Part : public zz::Behaviour {
    ZZ_COMPONENT(Part, zz::Behaviour)
};
ZZ_DEFINE_COMPONENT(Part) {}

class SpecialPart : public Part {
    ZZ_COMPONENT(SpecialPart, Part)
};
ZZ_DEFINE_COMPONENT(SpecialPart) {}

class Other : public zz::Behaviour {
    ZZ_COMPONENT(Other, zz::Behaviour)
};
ZZ_DEFINE_COMPONENT(Other) {}

// The test framework builds a new fixture for each test, so no kept answer carries over from one
// test to the next. The world is declared before the owner because the owner's initialiser creates
// its object in it.
struct CachedComponent : ::testing::Test {
    zz::World w;
    zz::GameObject* owner = w.createGameObject("owner");
    game::CachedComponent<Part> cache;

    // The kept answer, checked against a fresh search of the same object.
    Part* ask(zz::GameObject* o) {
        Part* kept = cache.of(o);
        // A null object must give null, and getComponent is not called on it. The check does not
        // end the test, so a mismatch is reported and the later steps still run.
        EXPECT_EQ(kept, o ? o->getComponent<Part>() : nullptr);
        return kept;
    }
};

TEST_F(CachedComponent, AComponentAddedLaterIsFoundAtOnceAndALaterOneDoesNotReplaceTheFirst) {
    EXPECT_EQ(ask(owner), nullptr);
    owner->addComponent<Other>();
    // The null answered a moment ago must not be dropped in favour of a component of an unrelated
    // type.
    EXPECT_EQ(ask(owner), nullptr);
    Part* first = owner->addComponent<SpecialPart>();  // a subclass counts
    EXPECT_EQ(ask(owner), first);
    owner->addComponent<Part>();
    EXPECT_EQ(ask(owner), first);
    EXPECT_EQ(ask(nullptr), nullptr);
}

TEST_F(CachedComponent, ADestroyedComponentGivesWayToTheNextFromTheMomentItsDestructionIsAsked) {
    Part* first = owner->addComponent<Part>();
    Part* second = owner->addComponent<Part>();
    EXPECT_EQ(ask(owner), first);
    w.destroy(first);
    EXPECT_EQ(ask(owner), second) << "still there until the end of the frame, but no longer found";
    w.runFrame(0.0f);
    EXPECT_EQ(ask(owner), second);
    w.destroyImmediate(second);
    EXPECT_EQ(ask(owner), nullptr);
    Part* third = owner->addComponent<Part>();
    EXPECT_EQ(ask(owner), third);
}

TEST_F(CachedComponent, DelayedDestructionIsFollowedWhenItHappens) {
    Part* first = owner->addComponent<Part>();
    Part* second = owner->addComponent<Part>();
    // 0.05 s is about five of the 0.01 s frames below, so ten frames pass it for certain. Asking
    // in each of them checks the kept answer on both sides of the change without fixing the frame
    // in which it comes.
    w.destroy(first, 0.05f);
    EXPECT_EQ(ask(owner), first);
    for (int i = 0; i < 10; ++i) {
        w.runFrame(0.01f);
        ask(owner);
    }
    EXPECT_EQ(ask(owner), second);
}

TEST_F(CachedComponent, AnotherObjectIsSearchedAndADestroyedOwnerHasNone) {
    Part* mine = owner->addComponent<Part>();
    zz::GameObject* other = w.createGameObject("other");
    Part* theirs = other->addComponent<Part>();
    EXPECT_EQ(ask(owner), mine);
    EXPECT_EQ(ask(other), theirs);
    // Going back to the first object catches an answer kept for one object being given for
    // another.
    EXPECT_EQ(ask(owner), mine);
    // Taken while the owner still exists, since the raw pointer must not be used once the frame
    // has carried out the destruction.
    zz::Handle<zz::GameObject> gone(owner);
    w.destroy(owner);
    w.runFrame(0.0f);
    EXPECT_EQ(ask(gone.get()), nullptr);
}

}  // namespace
