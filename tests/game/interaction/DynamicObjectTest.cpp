/*
 * Exercises a door through the calls a player's press would make, and checks what the player and
 * the level notice: text, key count, wave messages, leaf collider, navigation obstacle and portal.
 * Most tests build a DoorRig, set one of the door's state flags, call use() and then step frames.
 * Leaf motion and the work that follows it need frames to pass, so assertions made before and
 * after a frame check different promises. The last test builds its own door with a clip that
 * really turns the leaf, because it depends on physical contact with the player.
 */
#include "InteractionRig.h"
#include "engine/navigation/NavMeshObstacle.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Portal.h"
#include "game/interaction/DynamicObject.h"
#include <gtest/gtest.h>

using interactiontest::InteractionRig;
using interactiontest::opacity;
using interactiontest::stillClip;
using interactiontest::textOf;

namespace {

// Counts the "Action" messages a wave trigger would get.
class ActionCounter : public zz::Behaviour {
    ZZ_COMPONENT(ActionCounter, zz::Behaviour)
    void Action() { ++count; }
    int count = 0;
};
// Registering the method under its name is what lets a message sent by name reach it; without this
// the count would stay at zero.
ZZ_DEFINE_COMPONENT(ActionCounter) { type.message("Action", &ActionCounter::Action); }

// A door of the level: the frame with the door component, a moving leaf with its box collider
// and half-second clips, and a wave trigger told when it opens.
struct DoorRig : InteractionRig {
    // `before` adds to the level before the door starts (a portal for it to find).
    explicit DoorRig(const std::function<void(zz::World&)>& before = {}) {
        zz::GameObject* frameObject = world.createGameObject("Ward Door");
        door = frameObject->addComponent<game::DynamicObject>();
        leaf = world.createGameObject("Leaf", &frameObject->transform());
        leafBox = leaf->addComponent<zz::BoxCollider>();
        auto* anim = leaf->addComponent<zz::Animation>();
        anim->addClip(stillClip("open", 0.5f), "open");
        anim->addClip(stillClip("close", 0.5f), "close");
        anim->addClip(stillClip("rattle", 0.3f), "rattle");
        zz::GameObject* wave = world.createGameObject("Wave");
        waveCounter = wave->addComponent<ActionCounter>();
        door->isDoor = true;
        door->animPrefab = leaf;
        door->OpenAnimation = "open";
        door->CloseAnimation = "close";
        door->LockedAnimation = "rattle";
        door->hasLockAnim = true;
        auto* sound = frameObject->addComponent<zz::AudioSource>();
        door->audioSource = frameObject;
        door->openSound = interactiontest::beep();
        door->closeSound = interactiontest::beep();
        door->lockedSound = interactiontest::beep();
        (void)sound;
        texts->d_NegativeUse = "It is locked.";
        texts->d_ImpossibleUse = "It will not move.";
        if (before) before(world);
        // This frame lets the door start with its clips, sounds and texts in place. Whatever a
        // test changes after construction therefore reaches a door that is already running.
        frame();
    }
    void setTrigger() {
        // The trigger is a private designer field; scenes set it by path.
        nlohmann::json fields = {{"trigger", "Wave"}};
        zz::LoadContext ctx;
        // Reading the field takes only the name "Wave"; the object itself is looked up by
        // resolveReferences. The wave must already exist by then, and the constructor has created
        // it.
        door->type().findField("trigger")->read(*door, fields["trigger"], ctx);
        ctx.resolveReferences([&](std::string_view name) { return world.find(name); });
    }
    // The use step of the look-and-use controller.
    void use() {
        // The flags are tested one after another without else, each read afresh, so one press can
        // take several steps. A door just unlocked by its key relies on this: it opens and then
        // settles the key in the same press.
        if (door->Jammed) door->doorJammed();
        if (door->Free) door->doorOpenClose();
        if (door->Locked) door->doorLocked();
        if (door->wasLocked) door->removeWasLocked();
    }
    void waitForLeaf() {
        // The limit of 100 frames keeps a leaf that never comes to rest from hanging the test.
        // Reaching it reports nothing here, so the caller's own expectations have to catch it.
        for (int i = 0; i < 100 && door->moving(); ++i) frame();
    }
    game::DynamicObject* door = nullptr;
    zz::GameObject* leaf = nullptr;
    zz::BoxCollider* leafBox = nullptr;
    ActionCounter* waveCounter = nullptr;
};

TEST(Door, ALockedDoorShowsExactlyItsTextThenFadesAfterTwoSeconds) {
    DoorRig rig;
    rig.door->Locked = true;
    rig.use();
    EXPECT_EQ(textOf(rig.doorLine), "It is locked.");
    EXPECT_TRUE(rig.door->moving());  // the rattle
    // The line is still fully opaque 60 frames after the press and gone after 170, so the two
    // checks lie on either side of the hold and the fade.
    rig.frames(60);
    EXPECT_GT(opacity(rig.doorLine), 0.99f);
    rig.frames(110);
    EXPECT_LT(opacity(rig.doorLine), 0.01f);
    EXPECT_FALSE(rig.door->doorOpen);
}

TEST(Door, WithTheDefaultEmptyTextTheLineStaysBlank) {
    DoorRig rig;
    // The rig fills this text in, so it has to be cleared again to stand for a level that sets
    // none.
    rig.texts->d_NegativeUse.clear();
    rig.door->Locked = true;
    rig.use();
    EXPECT_EQ(textOf(rig.doorLine), "");
}

TEST(Door, TheFirstUseAfterItsKeyOpensAndTakesOneKeyTheSecondClosesAndTakesNone) {
    DoorRig rig;
    rig.door->Locked = true;
    rig.keys->AddKey();
    rig.door->OpenDoor();
    rig.use();
    rig.frame();
    EXPECT_TRUE(rig.door->doorOpen);
    EXPECT_EQ(rig.keys->Keys, 0);
    // The second press must wait for the leaf, since a press during the swing is ignored and
    // doorOpen would stay true.
    rig.waitForLeaf();
    rig.use();
    EXPECT_FALSE(rig.door->doorOpen);
    EXPECT_EQ(rig.keys->Keys, 0);
}

TEST(Door, AJammedDoorNeverOpensAndItsKeyStaysCounted) {
    DoorRig rig;
    rig.door->Jammed = true;
    rig.keys->AddKey();  // the key's door is jammed, so the controller sends no "OpenDoor"
    rig.use();
    EXPECT_EQ(textOf(rig.doorLine), "It will not move.");
    EXPECT_FALSE(rig.door->doorOpen);
    EXPECT_EQ(rig.keys->Keys, 1);
}

TEST(Door, APressWhileTheLeafMovesIsIgnoredAndTheColliderIsOffMeanwhile) {
    DoorRig rig;
    rig.door->Free = true;
    rig.use();
    rig.frame();
    ASSERT_TRUE(rig.door->moving());
    EXPECT_FALSE(rig.leafBox->enabled());
    // A second press that got through would toggle doorOpen back to false, so finding it still
    // true shows that the press was dropped.
    rig.use();
    EXPECT_TRUE(rig.door->doorOpen);
    rig.waitForLeaf();
    // waitForLeaf returns as soon as moving() is false; one more frame gives the door its chance
    // to turn the collider back on.
    rig.frame();
    EXPECT_TRUE(rig.leafBox->enabled());
}

TEST(Door, OpeningTellsTheWaveEveryTimeClosingNever) {
    DoorRig rig;
    rig.setTrigger();
    rig.door->Free = true;
    // Four presses open, close, open and close the door, so two messages are expected. Waiting for
    // the leaf in each round keeps the next press from being ignored.
    for (int i = 0; i < 4; ++i) {
        rig.use();
        rig.frame();
        rig.waitForLeaf();
    }
    EXPECT_EQ(rig.waveCounter->count, 2);
}

TEST(Door, ItsDoorwayIsShutToZombiesExactlyWhileItIsClosed) {
    DoorRig rig;
    // The obstacle joins the frame after the door's first frame, so the door has to find it later
    // than its start.
    auto* doorway = rig.door->gameObject().addComponent<zz::NavMeshObstacle>();
    rig.door->Free = true;
    rig.frame();
    EXPECT_TRUE(doorway->enabled());
    rig.use();
    rig.frame();
    EXPECT_FALSE(doorway->enabled()) << "open from the moment it starts to swing";
    rig.waitForLeaf();
    rig.use();
    // One frame after the closing press is enough here, with no wait for the leaf: the way is
    // barred to agents as the door begins to close, whereas its portal stays open until the swing
    // has ended.
    rig.frame();
    EXPECT_TRUE(doorway->enabled());
}

zz::Portal* portalAt(zz::World& w, const char* name, const zz::Vector3& at) {
    auto* p = w.createGameObject(name)->addComponent<zz::Portal>();
    p->transform().setPosition(at);
    return p;
}

TEST(Door, TakesThePortalInItsDoorwayAndShutsItWhileClosedButNotWhileRattling) {
    zz::Portal *inside = nullptr, *beside = nullptr;
    DoorRig rig([&](zz::World& w) {
        // The frame stands at the origin: one portal half-way up its doorway, one a step beside it.
        beside = portalAt(w, "Beside", {0.9f, 1.1f, 0.0f});
        // This portal is 5 cm from the frame on the floor plan and the other 90 cm. It is created
        // second, so a door that took the first portal made would fail the test.
        inside = portalAt(w, "Inside", {0.0f, 1.1f, 0.05f});
    });
    ASSERT_EQ(rig.door->portal(), inside);
    EXPECT_FALSE(inside->open());
    EXPECT_TRUE(beside->open());
    rig.door->Locked = true;
    rig.use();
    rig.frame();
    EXPECT_FALSE(inside->open()) << "a locked door's rattle shows nothing behind it";
    rig.waitForLeaf();
    rig.door->Locked = false;
    rig.door->Free = true;
    rig.use();
    // Checked with no frame in between, so the portal has to open within the press itself rather
    // than at the next update.
    EXPECT_TRUE(inside->open()) << "open from the moment it is used";
    rig.waitForLeaf();
    rig.use();
    rig.frame();
    EXPECT_TRUE(inside->open()) << "still swinging to";
    rig.waitForLeaf();
    rig.frame();
    EXPECT_FALSE(inside->open());
}

TEST(Door, APortalNamedByTheDesignerWinsOverTheOneInItsDoorway) {
    zz::Portal *named = nullptr, *inside = nullptr;
    DoorRig rig([&](zz::World& w) {
        inside = portalAt(w, "Inside", {0.0f, 1.1f, 0.0f});
        named = portalAt(w, "Far Away", {20.0f, 1.1f, 0.0f});
    });
    // A second door, linked as a scene file links it (a private designer field), before it starts.
    zz::GameObject* frame = rig.world.createGameObject("Linked Door");
    auto* door = frame->addComponent<game::DynamicObject>();
    door->isDoor = true;
    nlohmann::json fields = {{"portal", "Far Away"}};
    zz::LoadContext ctx;
    door->type().findField("portal")->read(*door, fields["portal"], ctx);
    ctx.resolveReferences([&](std::string_view name) { return rig.world.find(name); });
    rig.frame();
    EXPECT_EQ(door->portal(), named);
    EXPECT_FALSE(named->open());
    EXPECT_EQ(rig.door->portal(), inside);
}

TEST(Door, APlayerStandingInTheSwingIsNeitherPushedNorShutInAndWalksAway) {
    InteractionRig rig;
    // A door 3 m ahead whose leaf swings towards the player, onto where he stands.
    zz::GameObject* frameObject = rig.world.createGameObject("Swing Door");
    frameObject->transform().setPosition({0.0f, 0.0f, 1.6f});
    frameObject->transform().setRotation(zz::math::euler({0.0f, 180.0f, 0.0f}));
    auto* door = frameObject->addComponent<game::DynamicObject>();
    zz::GameObject* leaf = rig.world.createGameObject("Leaf", &frameObject->transform());
    // The half turn of the frame puts this hinge at x = 0.5, z = 1.6, and the shut leaf reaches
    // from there to x = -0.5.
    leaf->transform().setLocalPosition({-0.5f, 0.0f, 0.0f});
    auto* box = leaf->addComponent<zz::BoxCollider>();
    box->setCenter({0.5f, 1.05f, 0.0f});
    box->setSize({1.0f, 2.1f, 0.06f});
    leaf->addComponent<zz::Rigidbody>()->setIsKinematic(true);
    auto* anim = leaf->addComponent<zz::Animation>();
    auto open = std::make_shared<zz::AnimationClip>();
    open->name = "open";
    open->length = 0.8f;
    zz::BoneTrack turn;
    turn.bone = ".";
    // The leaf turns 95 degrees about its hinge, a little past square, so its free end comes to
    // about z = 0.6. The player at z = 1.1 is then in the middle of its length.
    turn.rotation.keys = {{0.0f, zz::math::euler({0, 0, 0})}, {0.8f, zz::math::euler({0, -95, 0})}};
    open->tracks.push_back(turn);
    open->finish("swing test");
    anim->addClip(open, "open");
    door->isDoor = true;
    door->animPrefab = leaf;
    door->OpenAnimation = "open";
    door->Free = true;
    // The player stands where the open leaf will be.
    rig.player->transform().setPosition({0.5f, 0.92f, 1.1f});
    rig.frames(5);
    door->doorOpenClose();
    rig.frames(60);
    ASSERT_FALSE(door->moving());
    // The collider must be back on before the overlap is measured; with it off, finding no overlap
    // would prove nothing.
    ASSERT_TRUE(box->enabled());
    auto& physics = rig.world.system<zz::PhysicsWorld>();
    const auto overlapping = [&] {
        const zz::Vector3 at = rig.player->transform().position();
        for (zz::Collider* c : physics.overlapSphere(at, 0.3f))
            if (c == box) return true;
        return false;
    };
    EXPECT_FALSE(overlapping()) << "the leaf put him beside it, not inside it";
    // He faces +z; the open leaf lies along z at x = 0.5, on one side of him or the other.
    const float pushedTo = rig.player->transform().position().x;
    // He walks away from the leaf on whichever side he ended up: from x = 0.2, say, the axis is
    // -1. Walking the other way would take him into the leaf and test something else.
    const float away = pushedTo < 0.5f ? -1.0f : 1.0f;
    rig.input().setAxis("Horizontal", away);
    rig.frames(40);
    rig.input().setAxis("Horizontal", 0.0f);
    EXPECT_GT(std::abs(rig.player->transform().position().x - pushedTo), 0.6f) << "he walked away";
}

}  // namespace
