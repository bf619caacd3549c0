// The head look-at of the Attack and Pursuit states on the real zombie and its animator: within
// their angle the zombie's head turns to look at the player (raised by one unit), compared
// with the same fight with the look-at weight at zero.
#include "engine/animation/Animator.h"
#include "engine/core/Fields.h"
#include "game/ai/AIZombieState_Attack1.h"
#include "tests/game/ai/ZombieTestWorld.h"
#include <gtest/gtest.h>
#include <cmath>

using namespace aitest;

namespace {

// Holds the zombie within melee reach, as the player's melee volume would report it.
class KeepInReach : public zz::Behaviour {
    ZZ_COMPONENT(KeepInReach, zz::Behaviour)

protected:
    void fixedUpdate() override { hold(); }
    void update() override { hold(); }

private:
    void hold() {
        if (auto* z = world().findObjectOfType<game::AIZombieStateMachine>()) z->setInMeleeRange(true);
    }
};
ZZ_DEFINE_COMPONENT(KeepInReach) {}

struct Look {
    float headOffTarget;  // degrees between the head's facing and the line to the player's head
    game::AIStateType state;
};

// One second of attack or chase on a player 2.5 units away, 6 degrees to the zombie's right and low (the
// angle to him is measured from the zombie's feet, so he must be within 15 degrees of its
// forward axis from there).
Look fight(game::AIStateType state, float lookAtWeight) {
    const bool attack = state == game::AIStateType::Attack;
    const char* type = attack ? "AIZombieState_Attack1" : "AIZombieState_Pursuit1";
    ZombieTestWorld w;
    const zz::Vector3 playerAt{std::sin(glm::radians(6.0f)) * 2.5f, 0.3f, std::cos(glm::radians(6.0f)) * 2.5f};
    w.loadTestScene([&](json& objects) {
        json* zombie = findEntry(objects, "Zombie");
        (*zombie)["components"][0]["fields"]["_currentStateType"] = static_cast<int>(state);
        (*zombie)["components"].push_back({{"type", "AIZombieState_Alerted1"}});
        (*zombie)["components"].push_back(
            {{"type", type}, {"fields", {{"_lookAtWeight", lookAtWeight}, {"_slerpSpeed", 0}}}});
        json components = {{{"type", "CapsuleCollider"}, {"fields", {{"radius", 0.3}, {"height", 0.6}}}},
                           {{"type", "Rigidbody"}, {"fields", {{"isKinematic", true}}}}};
        if (attack) components.push_back({{"type", "KeepInReach"}});
        objects.push_back({{"name", "Player"},
                           {"tag", "Player"},
                           {"layer", "Player"},
                           {"position", {playerAt.x, playerAt.y, playerAt.z}},
                           {"components", components}});
    });
    game::AIZombieStateMachine* z = w.zombie();
    zz::Transform* head = z->animator()->getBoneTransform(zz::HumanBodyBones::Head);
    // The way the head faces, in its own frame, taken from the rest pose.
    const zz::Vector3 headForward = glm::conjugate(head->rotation()) * z->transform().forward();
    w.runUntil(1.0);
    const zz::Vector3 lookAt = playerAt + zz::math::kUp;
    const zz::Vector3 facing = head->rotation() * headForward;
    const float off = glm::degrees(std::acos(std::clamp(glm::dot(glm::normalize(facing), glm::normalize(lookAt - head->position())), -1.0f, 1.0f)));
    return {off, z->currentStateType()};
}

}  // namespace

TEST(ZombieLookAt, AnAttackingOrChasingZombieLooksAtThePlayer) {
    for (game::AIStateType state : {game::AIStateType::Attack, game::AIStateType::Pursuit}) {
        SCOPED_TRACE(static_cast<int>(state));
        const Look looking = fight(state, 0.7f), still = fight(state, 0.0f);
        ASSERT_EQ(looking.state, state);
        ASSERT_EQ(still.state, state);
        EXPECT_LT(looking.headOffTarget, still.headOffTarget - 3.0f)
            << "looking " << looking.headOffTarget << ", not looking " << still.headOffTarget;
    }
}
