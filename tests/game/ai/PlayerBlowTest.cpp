#include "PlayerZombieRig.h"
#include "engine/core/Layers.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/Rigidbody.h"
#include "game/core/GameSceneManager.h"
#include "game/core/InputButtonCall.h"
#include <gtest/gtest.h>

using zombietest::PlayerZombieRig;

// The centre-of-screen blow of the character manager reaches the zombie in front of the player.
TEST(CharacterManagerBlow, TheCentreBlowGivesTheZombieInSightNinetyFive) {
    PlayerZombieRig rig({0.0f, 0.0f, 2.0f});
    rig.character->DoDamage(0);
    EXPECT_EQ(rig.zombie->health(), 5);
}

// A centre blow that strikes no zombie (it stands aside) and a blow on no object hurt nobody.
TEST(CharacterManagerBlow, ACentreBlowThatMissesDoesNothing) {
    PlayerZombieRig rig({1.5f, 0.0f, 2.0f});
    rig.character->DoDamage(0);
    rig.character->DoDamage(nullptr, 30);
    rig.frame();
    EXPECT_EQ(rig.zombie->health(), 100);
    EXPECT_FLOAT_EQ(rig.character->Health(), 100.0f);
}

TEST(CharacterManagerBlow, WithoutARegistryTheBlowReachesNoZombie) {
    PlayerZombieRig rig({0.0f, 0.0f, 2.0f}, false);
    ASSERT_EQ(game::GameSceneManager::instance(), nullptr);
    rig.character->DoDamage(0);
    rig.character->DoDamage(rig.bone("Head"), 30);
    EXPECT_EQ(rig.zombie->health(), 100);
}

namespace {
// Stands in a zombie's place in the registry and notes the blow it is given.
class BlowRecorder : public game::AIStateMachine {
    ZZ_COMPONENT(BlowRecorder, game::AIStateMachine)
    int calls = 0;
    zz::Vector3 position{0.0f}, force{0.0f};
    int damage = 0, hitDirection = 99;
    zz::Rigidbody* bodyPart = nullptr;
    zz::Component* attacker = nullptr;
    void TakeDamage(const zz::Vector3& p, const zz::Vector3& f, int d, zz::Rigidbody* b, zz::Component* a,
                    int h) override {
        ++calls;
        position = p;
        force = f;
        damage = d;
        bodyPart = b;
        attacker = a;
        hitDirection = h;
    }
};
}  // namespace
ZZ_DEFINE_COMPONENT(BlowRecorder) {}

// The two forms the weapons use hand the struck zombie the hit point (or the struck object's
// position), the camera's forward as the push, their damage, the body, the manager itself and
// no forced side.
TEST(CharacterManagerBlow, TheWeaponFormsHandTheZombieWhereHowHardAndByWhom) {
    struct Case {
        const char* name;
        bool rayHit;
        int damage;
    };
    for (const Case& c : {Case{"ray hit", true, 34}, Case{"struck object", false, 12}}) {
        SCOPED_TRACE(c.name);
        PlayerZombieRig rig({6.0f, 0.0f, 6.0f});  // the real zombie out of the way
        zz::GameObject* part = rig.world.createGameObject("Body Part");
        part->setLayer(zz::Layers::nameToLayer("AI Body Part"));
        part->transform().setPosition({0.3f, 1.5f, 2.0f});
        part->addComponent<zz::BoxCollider>()->setSize({0.3f, 0.3f, 0.3f});
        zz::Rigidbody* body = part->addComponent<zz::Rigidbody>();
        body->setIsKinematic(true);
        auto* recorder = rig.world.createGameObject("Recorder")->addComponent<BlowRecorder>();
        rig.registry->RegisterAIStateMachine(body->instanceId(), static_cast<game::AIStateMachine*>(recorder));
        // The view turned a little, so its forward is no axis.
        zz::Transform& eye = rig.child("Main Camera")->transform();
        eye.setRotation(zz::math::euler(10.0f, 25.0f, 0.0f));
        const zz::Vector3 forward = eye.forward();
        const zz::Vector3 hitPoint{0.25f, 1.45f, 1.85f};
        if (c.rayHit) {
            zz::RaycastHit hit;
            hit.point = hitPoint;
            hit.rigidbody = body;
            hit.collider = part->getComponent<zz::Collider>();
            rig.character->DoDamage(hit, c.damage);
        } else {
            rig.character->DoDamage(part, c.damage);
        }
        ASSERT_EQ(recorder->calls, 1);
        const zz::Vector3 expectedAt = c.rayHit ? hitPoint : part->transform().position();
        EXPECT_LT(glm::distance(recorder->position, expectedAt), 1e-5f);
        EXPECT_LT(glm::distance(recorder->force, forward), 1e-5f);
        EXPECT_EQ(recorder->damage, c.damage);
        EXPECT_EQ(recorder->bodyPart, body);
        EXPECT_EQ(recorder->attacker, rig.character);
        EXPECT_EQ(recorder->hitDirection, 0);
    }
}

TEST(CharacterManagerBlow, AStruckBodyPartOfNoRegisteredZombieIsIgnored) {
    PlayerZombieRig rig({0.0f, 0.0f, 2.0f});
    zz::GameObject* crate = rig.world.createGameObject("Crate");
    crate->setLayer(zz::Layers::nameToLayer("AI Body Part"));
    crate->transform().setPosition({0.0f, 1.6f, 1.0f});
    crate->addComponent<zz::BoxCollider>()->setSize({1.0f, 1.0f, 0.2f});
    crate->addComponent<zz::Rigidbody>()->setIsKinematic(true);
    rig.frame();
    rig.character->DoDamage(0);
    rig.character->DoDamage(crate, 30);
    EXPECT_EQ(rig.zombie->health(), 100);
}

TEST(CharacterManagerBlow, FireOneBoundToTheBlowHitsTheZombieOncePerPress) {
    PlayerZombieRig rig({0.0f, 0.0f, 2.0f});
    auto* binding = rig.world.createGameObject("Fire Binding")->addComponent<game::InputButtonCall>();
    zz::UiCall call;
    call.target = rig.player;
    call.component = "CharacterManager";
    call.method = "DoDamage";
    call.argument = "int";
    binding->onPress.push_back(call);
    rig.frame();
    // The zombie stands hunched with its head below eye level: look down about 8 degrees, at
    // its head and chest.
    rig.input().setAxis("Mouse Y", -4.0f);
    rig.frame();
    rig.input().setAxis("Mouse Y", 0.0f);
    rig.frame();

    rig.input().setButton("Fire1", true);
    rig.frames(5);  // held: one blow only
    EXPECT_EQ(rig.zombie->health(), 5);
    rig.input().setButton("Fire1", false);
    rig.frame();

    zz::Time::setTimeScale(0.0f);  // the game-over screen stops time: no more blows
    rig.press("Fire1");
    EXPECT_EQ(rig.zombie->health(), 5);
    zz::Time::setTimeScale(1.0f);
    rig.frames(100);  // the hit reaction plays out and the head is back in the line of sight
    rig.press("Fire1");
    EXPECT_EQ(rig.zombie->health(), 0);
}
