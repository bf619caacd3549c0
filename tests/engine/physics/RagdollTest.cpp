/*
 * Builds a ragdoll of jointed bodies from a table of bones, drops it on a floor and follows it
 * until it lies still. The fixture creates one object per table row, with a collider, a rigid body
 * and, for rows with a parent, a joint to that parent's body. It also records where each joint sat
 * in the parent's frame. The test then steps the world and after each step checks the energy sum
 * and the joint gaps against that starting state.
 */
#include "PhysicsTestScene.h"
#include "engine/physics/CharacterJoint.h"
#include <cmath>

using namespace zz;
using namespace zz::phystest;

namespace {

// One row of the table. A parent's row has to come before its children's, because SetUp looks the
// parent up among the bones already made.
struct Bone {
    const char* name;
    int parent;  // index into the table, -1 for the root
    Vector3 position;  // world, standing pose
    ShapeKind shape;
    // For a capsule z is cast to the direction index: 0 lays the arms along x, 1 stands the legs
    // along y.
    Vector3 size;  // box size, or (radius, height, axis) for capsules, (radius) for spheres
    float mass;
    Vector3 anchor;  // world position of the joint to the parent
};

// Eleven bones of a person lying in the air 2 m up; limb masses within 10:1 of each other.
const Bone kBones[] = {
    {"pelvis", -1, {0, 2.0f, 0}, ShapeKind::Box, {0.35f, 0.2f, 0.2f}, 3.0f, {}},
    {"spine", 0, {0, 2.35f, 0}, ShapeKind::Box, {0.35f, 0.4f, 0.2f}, 3.0f, {0, 2.1f, 0}},
    {"head", 1, {0, 2.75f, 0}, ShapeKind::Sphere, {0.12f, 0, 0}, 1.0f, {0, 2.58f, 0}},
    {"upperArm.L", 1, {-0.37f, 2.5f, 0}, ShapeKind::Capsule, {0.06f, 0.3f, 0}, 1.0f, {-0.2f, 2.5f, 0}},
    {"foreArm.L", 3, {-0.67f, 2.5f, 0}, ShapeKind::Capsule, {0.05f, 0.28f, 0}, 0.7f, {-0.53f, 2.5f, 0}},
    {"upperArm.R", 1, {0.37f, 2.5f, 0}, ShapeKind::Capsule, {0.06f, 0.3f, 0}, 1.0f, {0.2f, 2.5f, 0}},
    {"foreArm.R", 5, {0.67f, 2.5f, 0}, ShapeKind::Capsule, {0.05f, 0.28f, 0}, 0.7f, {0.53f, 2.5f, 0}},
    {"thigh.L", 0, {-0.1f, 1.68f, 0}, ShapeKind::Capsule, {0.08f, 0.42f, 1}, 1.5f, {-0.1f, 1.9f, 0}},
    {"shin.L", 7, {-0.1f, 1.24f, 0}, ShapeKind::Capsule, {0.06f, 0.42f, 1}, 1.0f, {-0.1f, 1.46f, 0}},
    {"thigh.R", 0, {0.1f, 1.68f, 0}, ShapeKind::Capsule, {0.08f, 0.42f, 1}, 1.5f, {0.1f, 1.9f, 0}},
    {"shin.R", 9, {0.1f, 1.24f, 0}, ShapeKind::Capsule, {0.06f, 0.42f, 1}, 1.0f, {0.1f, 1.46f, 0}},
};

class RagdollScene : public PhysicsScene {
protected:
    void SetUp() override {
        floor();
        for (const Bone& b : kBones) {
            // The index is valid here because earlier rows have already been pushed, for example
            // foreArm.L (row 4) hangs on row 3.
            Transform* parent = b.parent < 0 ? nullptr : &bones[b.parent]->transform();
            GameObject* go = world.createGameObject(b.name, parent);
            // The table holds world positions, so the position is set after parenting and in world
            // space.
            go->transform().setPosition(b.position);
            switch (b.shape) {
                case ShapeKind::Box: go->addComponent<BoxCollider>()->setSize(b.size); break;
                case ShapeKind::Sphere: go->addComponent<SphereCollider>()->setRadius(b.size.x); break;
                default: {
                    auto* c = go->addComponent<CapsuleCollider>();
                    c->setRadius(b.size.x);
                    c->setHeight(b.size.y);
                    c->setDirection(static_cast<int>(b.size.z));
                }
            }
            auto* rb = go->addComponent<Rigidbody>();
            rb->setMass(b.mass);
            rb->setDrag(0.05f);
            rb->setAngularDrag(0.5f);
            if (b.parent >= 0) {
                auto* joint = go->addComponent<CharacterJoint>();
                // The joint takes its anchor and axis in the bone's own frame, so the world values
                // are converted once the bone is in place. The axis runs from the joint to the
                // bone's centre: for the head, 2.75 - 2.58 gives straight up. An anchor equal to
                // the centre would leave nothing to normalize.
                joint->setAnchor(go->transform().inverseTransformPoint(b.anchor));
                joint->setAxis(go->transform().inverseTransformDirection(
                    math::normalized(b.position - b.anchor)));
                joint->setConnectedBody(bones[b.parent]->getComponent<Rigidbody>());
                joints.push_back(joint);
            }
            bones.push_back(go);
        }
        // Where each joint sits in its parent's frame, to see later whether the ends drift apart.
        initialParentAnchors.resize(bones.size());
        // Starts at 1 because the root has no parent; its entry is not read later.
        for (size_t i = 1; i < bones.size(); ++i)
            initialParentAnchors[i] = bones[kBones[i].parent]->transform().inverseTransformPoint(kBones[i].anchor);
    }

    // Sums the motion of the centres; the energy of spin is not counted.
    float kineticEnergy() const {
        float e = 0.0f;
        for (size_t i = 0; i < bones.size(); ++i) {
            auto* rb = bones[i]->getComponent<Rigidbody>();
            const float v2 = glm::dot(rb->velocity(), rb->velocity());
            e += 0.5f * rb->mass() * v2;
        }
        return e;
    }
    // Heights are measured from y = 0. The table's 15.4 kg start at about 312 J, so the test's
    // slack of 5 is under 2 percent.
    float potentialEnergy() const {
        float e = 0.0f;
        for (GameObject* b : bones) e += b->getComponent<Rigidbody>()->mass() * 9.81f * b->transform().position().y;
        return e;
    }
    // How far apart the two ends of each joint have drifted.
    float worstJointGap() const {
        float worst = 0.0f;
        for (CharacterJoint* j : joints) {
            const Vector3 mine = j->transform().transformPoint(j->anchor());
            const Transform& parent = j->connectedBody()->transform();
            // The joint list has no entry for the root and is one shorter than the bone list, so
            // the bone's index is found through the joint's object.
            const size_t index = static_cast<size_t>(std::find(bones.begin(), bones.end(), &j->gameObject()) - bones.begin());
            const Vector3 restInParent = initialParentAnchors[index];
            // The joint's point is carried to world space twice, from the child's anchor and from
            // the parent's stored one. Both agree at the start, so their distance is the drift.
            worst = std::max(worst, glm::length(parent.transformPoint(restInParent) - mine));
        }
        return worst;
    }

    // In table order, so an index into kBones works here too.
    std::vector<GameObject*> bones;
    std::vector<CharacterJoint*> joints;
    std::vector<Vector3> initialParentAnchors;
};

}  // namespace

TEST_F(RagdollScene, ElevenBodiesFallAndSettleWithoutGainingEnergy) {
    const float startTotal = potentialEnergy();
    float peakKinetic = 0.0f;
    float worstGap = 0.0f;
    for (int i = 0; i < 300; ++i) {
        steps(1);
        const float kinetic = kineticEnergy();
        // Checked before the maximum is taken: std::max(peak, NaN) returns the peak and would hide
        // a solver that blew up.
        ASSERT_TRUE(std::isfinite(kinetic)) << i;
        peakKinetic = std::max(peakKinetic, kinetic);
        // Nothing is put in: kinetic plus potential never rises above the start (small slack
        // for the solver's position corrections).
        ASSERT_LT(kinetic + potentialEnergy(), startTotal + 5.0f) << "step " << i;
        worstGap = std::max(worstGap, worstJointGap());
    }
    EXPECT_GT(peakKinetic, 50.0f);    // it did fall
    EXPECT_LT(kineticEnergy(), 0.5f);  // and came to rest
    EXPECT_LT(worstGap, 0.15f);        // joints held together
    for (GameObject* b : bones) {
        // Heights near the floor and a bounded spread show that the bones neither sank through nor
        // were flung away.
        const Vector3 p = b->transform().position();
        EXPECT_GT(p.y, -0.02f) << b->name();
        EXPECT_LT(p.y, 0.6f) << b->name();
        EXPECT_LT(glm::length(Vector3(p.x, 0, p.z)), 2.5f) << b->name();
    }
}
