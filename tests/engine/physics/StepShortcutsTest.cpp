// The step leaves out Bullet's own work for joints and bodies that no force moves (see
// BulletWorld::setStepShortcuts). Each case runs the same crowd twice, once through Bullet's
// own passes, and demands the very same poses and velocities, bit for bit, at every step.
#include "PhysicsTestScene.h"
#include "engine/physics/BulletWorld.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/HingeJoint.h"
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>

using namespace zz;
using namespace zz::phystest;

namespace {

struct Limb {
    const char* name;
    int parent;        // index into the table, -1 for the pelvis
    Vector3 position;  // from the figure's feet
    Vector3 size;      // a box
    float mass;
    Vector3 anchor;  // the joint to the parent, from the figure's feet
};

const Limb kFigure[] = {
    {"pelvis", -1, {0, 1.0f, 0}, {0.35f, 0.2f, 0.2f}, 3.0f, {}},
    {"spine", 0, {0, 1.35f, 0}, {0.35f, 0.4f, 0.2f}, 3.0f, {0, 1.1f, 0}},
    {"head", 1, {0, 1.75f, 0}, {0.2f, 0.22f, 0.2f}, 1.0f, {0, 1.58f, 0}},
    {"arm.L", 1, {-0.37f, 1.5f, 0}, {0.3f, 0.1f, 0.1f}, 1.0f, {-0.2f, 1.5f, 0}},
    {"arm.R", 1, {0.37f, 1.5f, 0}, {0.3f, 0.1f, 0.1f}, 1.0f, {0.2f, 1.5f, 0}},
    {"leg.L", 0, {-0.1f, 0.55f, 0}, {0.12f, 0.7f, 0.12f}, 1.5f, {-0.1f, 0.9f, 0}},
    {"leg.R", 0, {0.1f, 0.55f, 0}, {0.12f, 0.7f, 0.12f}, 1.5f, {0.1f, 0.9f, 0}},
};

// What happens to one figure: animated (kinematic) until `fallAt`, a ragdoll until `standAt`.
struct Script {
    float x, z, turn;  // where it stands and its heading in degrees
    int fallAt;        // frame it goes limp; never when negative
    int standAt;       // frame it is animated again; never when negative
};

// Figures close enough to fall onto each other (one island of two ragdolls), some that never
// fall, one that falls first and gets up again before anything else is let go, and one that
// falls late, among the still animated ones.
const Script kCrowd[] = {
    {0.0f, 0.0f, 0.0f, 20, -1},  {0.5f, 0.3f, 80.0f, 25, -1}, {3.0f, 0.0f, 10.0f, -1, -1},
    {-3.0f, 1.0f, 30.0f, 5, 12}, {6.0f, -2.0f, 0.0f, -1, -1}, {-6.0f, 2.0f, 200.0f, 120, -1},
};
// The weight and the lamp hang still (kinematic) until then.
constexpr int kLetGo = 30;
// While nothing is simulated a crate comes in.
constexpr int kCrateAt = 16;
// The lamp's hinge gives way as the lamp swings through.
constexpr float kHingeHolds = 12.0f;  // newtons: more than the lamp's weight

struct Crowd {
    World world;
    PhysicsWorld* physics = nullptr;
    std::vector<std::vector<Rigidbody*>> figures;
    std::vector<Rigidbody*> loose;  // bodies jointed to an animated bone or to the world
    int frame = 0;

    Crowd(bool shortcuts, int batch) {
        physics = &world.system<PhysicsWorld>();
        physics->bullet().setStepShortcuts(shortcuts);
        physics->bullet().dynamics().getSolverInfo().m_minimumSolverBatchSize = batch;
        auto* floor = world.createGameObject("floor")->addComponent<BoxCollider>();
        floor->setSize({40, 1, 40});
        floor->transform().setPosition({0, -0.5f, 0});
        for (const Script& s : kCrowd) addFigure(s);
        // A weight swinging from the third figure's animated arm, and a lamp on a hinge to the world.
        Rigidbody* arm = figures[2][3];
        GameObject* weight = world.createGameObject("weight");
        weight->transform().setPosition(arm->transform().position() + Vector3(0, -0.6f, 0.3f));
        weight->addComponent<SphereCollider>()->setRadius(0.1f);
        auto* w = weight->addComponent<Rigidbody>();
        w->setMass(2.0f);
        w->setIsKinematic(true);
        auto* rope = weight->addComponent<CharacterJoint>();
        rope->setAnchor({0, 0.6f, -0.3f});
        rope->setAxis({0, 1, 0});
        rope->setConnectedBody(arm);
        loose.push_back(w);
        GameObject* lamp = world.createGameObject("lamp");
        lamp->transform().setPosition({-2, 2.5f, -3});
        lamp->addComponent<BoxCollider>()->setSize({0.6f, 0.1f, 0.1f});
        auto* l = lamp->addComponent<Rigidbody>();
        l->setIsKinematic(true);
        auto* hinge = lamp->addComponent<HingeJoint>();
        hinge->setAnchor({-0.3f, 0, 0});
        hinge->setAxis({0, 0, 1});
        hinge->setBreakForce(kHingeHolds);
        loose.push_back(l);
    }

    void addFigure(const Script& s) {
        const Quaternion heading = math::angleAxis(s.turn, Vector3(0, 1, 0));
        const Vector3 feet(s.x, 0.02f, s.z);
        std::vector<Rigidbody*> limbs;
        for (const Limb& limb : kFigure) {
            Transform* parent = limb.parent < 0 ? nullptr : &limbs[static_cast<size_t>(limb.parent)]->transform();
            GameObject* go = world.createGameObject(limb.name, parent);
            go->transform().setPosition(feet + heading * limb.position);
            go->transform().setRotation(heading);
            go->addComponent<BoxCollider>()->setSize(limb.size);
            auto* rb = go->addComponent<Rigidbody>();
            rb->setMass(limb.mass);
            rb->setIsKinematic(true);
            if (limb.parent >= 0) {
                auto* joint = go->addComponent<CharacterJoint>();
                joint->setAnchor(go->transform().inverseTransformPoint(feet + heading * limb.anchor));
                joint->setAxis(go->transform().inverseTransformDirection(heading * math::normalized(limb.position - limb.anchor)));
                joint->setConnectedBody(limbs[static_cast<size_t>(limb.parent)]);
            }
            limbs.push_back(rb);
        }
        figures.push_back(std::move(limbs));
    }

    // Animated figures sway and swing their arms; the script switches them limp and back.
    void step() {
        const float t = static_cast<float>(frame) * kStep;
        for (size_t f = 0; f < figures.size(); ++f) {
            const Script& s = kCrowd[f];
            std::vector<Rigidbody*>& limbs = figures[f];
            const bool limp = frame >= s.fallAt && s.fallAt >= 0 && !(s.standAt >= 0 && frame >= s.standAt);
            if (frame == s.fallAt || frame == s.standAt)
                for (Rigidbody* rb : limbs) rb->setIsKinematic(!limp);
            if (limp) continue;
            const float phase = t * 4.0f + static_cast<float>(f);
            limbs[1]->transform().setLocalRotation(math::angleAxis(8.0f * std::sin(phase), Vector3(0, 0, 1)));
            limbs[3]->transform().setLocalRotation(math::angleAxis(30.0f * std::sin(phase * 1.3f), Vector3(1, 0, 0)));
            limbs[4]->transform().setLocalRotation(math::angleAxis(-30.0f * std::sin(phase * 1.3f), Vector3(1, 0, 0)));
        }
        if (frame == kLetGo)
            for (Rigidbody* rb : loose) rb->setIsKinematic(false);
        if (frame == kCrateAt) {
            GameObject* crate = world.createGameObject("crate");
            crate->transform().setPosition({-3.2f, 0.3f, 1.2f});
            crate->addComponent<BoxCollider>()->setSize({0.6f, 0.6f, 0.6f});
            crate->addComponent<Rigidbody>()->setIsKinematic(true);
            loose.push_back(crate->getComponent<Rigidbody>());
        }
        ++frame;
        world.runFrame(kStep);
    }

    // Every body's place, turn and velocities, exactly.
    std::string state() const {
        std::ostringstream out;
        out.precision(9);
        auto write = [&](const Rigidbody& rb) {
            const Vector3 p = rb.transform().position();
            const Quaternion q = rb.transform().rotation();
            const Vector3 v = rb.velocity(), w = rb.angularVelocity();
            out << rb.gameObject().name() << ' ' << p.x << ' ' << p.y << ' ' << p.z << ' ' << q.w << ' ' << q.x << ' '
                << q.y << ' ' << q.z << ' ' << v.x << ' ' << v.y << ' ' << v.z << ' ' << w.x << ' ' << w.y << ' ' << w.z
                << '\n';
        };
        for (const auto& limbs : figures)
            for (const Rigidbody* rb : limbs) write(*rb);
        for (const Rigidbody* rb : loose) write(*rb);
        return out.str();
    }
};

struct Batching {
    const char* name;
    int size;  // Bullet's smallest solver batch: 1 solves each island alone
};

class StepShortcuts : public ::testing::TestWithParam<Batching> {};

}  // namespace

// Ragdolls falling alone and onto each other, getting up, among animated figures whose joints
// Bullet never solves; a body hanging from an animated bone and one hinged to the world that
// breaks its hinge.
TEST_P(StepShortcuts, ACrowdFallingAndGettingUpMovesTheSameAsThroughBulletsOwnPasses) {
    Crowd own(false, GetParam().size);
    Crowd quick(true, GetParam().size);
    for (int i = 0; i < 200; ++i) {
        own.step();
        quick.step();
        ASSERT_EQ(own.state(), quick.state()) << "frame " << i;
    }
    // It did what it says: the first two fell, the fourth is up again, the last is down.
    const float pelvisHeight = quick.figures[0][0]->transform().position().y;
    EXPECT_LT(pelvisHeight, 0.6f);
    EXPECT_TRUE(quick.figures[3][0]->isKinematic());
    EXPECT_FALSE(quick.figures[5][0]->isKinematic());
    EXPECT_LT(quick.loose[1]->transform().position().y, 1.5f);  // the lamp swung down and tore off
    EXPECT_EQ(quick.world.find("lamp")->getComponent<HingeJoint>(), nullptr);
    EXPECT_EQ(own.world.find("lamp")->getComponent<HingeJoint>(), nullptr);
    const Vector3 arm = quick.figures[2][3]->transform().position();
    EXPECT_LT(glm::length(quick.loose[0]->transform().position() - arm), 1.0f);  // the weight still hangs there
}

INSTANTIATE_TEST_SUITE_P(Batches, StepShortcuts,
                         ::testing::Values(Batching{"EachIslandAlone", 1}, Batching{"BulletsDefaultBatches", 128}),
                         [](const ::testing::TestParamInfo<Batching>& info) { return std::string(info.param.name); });

namespace {

// What may happen to one body of a world driven through BulletWorld alone before a step.
enum class Deed {
    Nudge,         // a small move, which mostly waits for a later look
    Jump,          // a move out of its broadphase box, taken at once
    Look,          // brought to its pose, as a query does
    MoveByHand,    // brought to its pose, then given a new one straight on the Bullet object
    LeaveAndCome,  // out of the world and back in (last in Bullet's list)
    SwitchKind,    // out, kinematic made simulated or the other way round (pushed just before), back in
    Leave,         // out of the world until a later deed brings it back
    Push,          // a force (simulated bodies only; kinematic ones take none)
};
constexpr Deed kDeeds[] = {Deed::Nudge, Deed::Nudge, Deed::Nudge, Deed::Nudge, Deed::Jump,  Deed::Look,
                           Deed::MoveByHand, Deed::LeaveAndCome, Deed::SwitchKind, Deed::Leave, Deed::Push};

// Bodies that code moves the way Bullet's own users do: a kinematic body handed a new world
// transform gets its velocity from the move at the next step, so a step that passes over a
// body it should have come to leaves a velocity, a pose to interpolate from or a force behind.
struct HandWorld {
    struct Piece {
        std::unique_ptr<btCollisionShape> shape;
        std::unique_ptr<btRigidBody> body;
        BodyProxy proxy;
        btVector3 position;
        btQuaternion rotation = btQuaternion::getIdentity();
        bool simulated = false;
        bool inWorld = false;
    };
    std::vector<std::unique_ptr<Piece>> pieces;  // outlive the world, which takes them out as it goes
    // A body put in straight through Bullet's own call, behind the back of the step's bookkeeping.
    std::unique_ptr<btCollisionShape> strayShape;
    std::unique_ptr<btRigidBody> stray;
    BulletWorld bullet;
    std::mt19937 rng;

    HandWorld(bool shortcuts, uint32_t seed) : rng(seed) {
        bullet.setStepShortcuts(shortcuts);
        bullet.setGravity(btVector3(0, -2, 0));
        for (int i = 0; i < 24; ++i) addPiece(i % 6 == 5);
    }
    void addPiece(bool simulated) {
        auto p = std::make_unique<Piece>();
        const int i = static_cast<int>(pieces.size());
        p->shape = i % 2 ? std::unique_ptr<btCollisionShape>(std::make_unique<btSphereShape>(0.2f))
                         : std::make_unique<btBoxShape>(btVector3(0.3f, 0.1f, 0.15f));
        p->body = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, p->shape.get()));
        p->position = btVector3(btScalar(i % 5) * 0.45f, btScalar(i / 5) * 0.4f, btScalar(i % 3) * 0.2f);
        p->simulated = simulated;
        p->proxy.object = p->body.get();
        p->proxy.moving = true;
        p->proxy.layerBits = 1;
        p->body->setWorldTransform(btTransform(p->rotation, p->position));
        p->body->setInterpolationWorldTransform(p->body->getWorldTransform());
        enter(*p);
        pieces.push_back(std::move(p));
    }
    void enter(Piece& p) {
        btRigidBody& b = *p.body;
        // As the physics world makes its bodies: no mass marks a body static, which it is not.
        const int kind = b.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
        if (p.simulated) {
            btVector3 inertia;
            p.shape->calculateLocalInertia(1, inertia);
            b.setMassProps(1, inertia);
            b.setCollisionFlags(kind);
            b.forceActivationState(ACTIVE_TAG);
        } else {
            b.setMassProps(0, btVector3(0, 0, 0));
            b.setCollisionFlags(kind | btCollisionObject::CF_KINEMATIC_OBJECT);
            b.forceActivationState(DISABLE_DEACTIVATION);
        }
        b.updateInertiaTensor();
        bullet.add(p.proxy);
        p.inWorld = true;
    }
    void leave(Piece& p) {
        bullet.remove(p.proxy);
        p.inWorld = false;
    }
    void act(Piece& p, Deed deed) {
        if (!p.inWorld) {
            enter(p);
            return;
        }
        btRigidBody& b = *p.body;
        const float reach = deed == Deed::Jump ? 1.5f : 0.02f;
        switch (deed) {
            case Deed::Nudge:
            case Deed::Jump:
                if (p.simulated) return;
                p.position += btVector3(uniform(-reach, reach), uniform(-reach, reach), uniform(-reach, reach));
                p.rotation = btQuaternion(btVector3(0, 1, 0), uniform(-0.1f, 0.1f)) * p.rotation;
                bullet.place(p.proxy, p.position, p.rotation, true);
                return;
            case Deed::Look: BulletWorld::fresh(b); return;
            case Deed::MoveByHand: {
                if (p.simulated) return;
                BulletWorld::fresh(b);
                btTransform moved = b.getWorldTransform();
                moved.setOrigin(moved.getOrigin() + btVector3(uniform(-0.05f, 0.05f), 0.01f, uniform(-0.05f, 0.05f)));
                moved.setRotation(btQuaternion(btVector3(1, 0, 0), uniform(-0.2f, 0.2f)) * moved.getRotation());
                b.setWorldTransform(moved);
                return;
            }
            case Deed::LeaveAndCome: leave(p), enter(p); return;
            case Deed::SwitchKind:
                // The push still holds when the body comes back kinematic; the step clears it.
                if (p.simulated) b.applyCentralForce(btVector3(0, uniform(1, 5), 0));
                leave(p), p.simulated = !p.simulated, enter(p);
                return;
            case Deed::Leave: leave(p); return;
            case Deed::Push:
                if (p.simulated) b.applyCentralForce(btVector3(uniform(-3, 3), uniform(0, 4), uniform(-3, 3)));
                return;
        }
    }
    void step(int frame) {
        for (auto& p : pieces) act(*p, kDeeds[std::uniform_int_distribution<size_t>(0, std::size(kDeeds) - 1)(rng)]);
        if (frame == 40) addPiece(true);  // lands in the list behind bodies that left and came back
        if (frame == 60) {
            strayShape = std::make_unique<btSphereShape>(0.3f);
            btVector3 inertia;
            strayShape->calculateLocalInertia(2, inertia);
            stray = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(2, nullptr, strayShape.get(), inertia));
            stray->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0.5f, 3, 0.2f)));
            bullet.dynamics().btDiscreteDynamicsWorld::addRigidBody(stray.get());
        }
        bullet.step(1.0f / 60.0f);
    }
    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }

    // Each body's pose, the pose it will be interpolated from, velocities and forces, and the
    // velocity it had as the step began, exactly.
    std::string state() const {
        std::ostringstream out;
        auto bits = [&](const auto& v) {
            uint32_t w[4];
            std::memcpy(w, &v, sizeof(w));
            out << std::hex << w[0] << ' ' << w[1] << ' ' << w[2] << ' ';
        };
        for (size_t i = 0; i < pieces.size(); ++i) {
            const Piece& p = *pieces[i];
            if (!p.inWorld) continue;
            const btRigidBody& b = *p.body;
            out << std::dec << i << (p.simulated ? " simulated " : " kinematic ");
            for (const btTransform* t : {&b.getWorldTransform(), &b.getInterpolationWorldTransform()}) {
                for (int r = 0; r < 3; ++r) bits(t->getBasis()[r]);
                bits(t->getOrigin());
            }
            bits(b.getLinearVelocity());
            bits(b.getAngularVelocity());
            bits(b.getInterpolationLinearVelocity());
            bits(b.getTotalForce());
            bits(bullet.velocityAtStepStart(b));
            out << '\n';
        }
        if (stray) {
            bits(stray->getWorldTransform().getOrigin());
            bits(stray->getLinearVelocity());
        }
        return out.str();
    }
};

class HandMoves : public ::testing::TestWithParam<uint32_t> {};

}  // namespace

// Bodies that wait for their poses, are woken by a look, moved by hand, leave the world and come
// back (so that Bullet moves the last of its list into their place), change kind and are pushed,
// in every order a few seeds give; and one body put in behind the bookkeeping's back.
TEST_P(HandMoves, BodiesWaitingWokenAndReshuffledComeOutAsThroughBulletsOwnPasses) {
    HandWorld own(false, GetParam());
    HandWorld quick(true, GetParam());
    int kinematicMoving = 0;  // steps that worked out a velocity for a kinematic body
    for (int frame = 0; frame < 120; ++frame) {
        own.step(frame);
        quick.step(frame);
        ASSERT_EQ(own.state(), quick.state()) << "frame " << frame;
        bool any = false;
        for (const auto& p : quick.pieces)
            any = any || (p->inWorld && !p->simulated && !p->body->getLinearVelocity().fuzzyZero());
        kinematicMoving += any;
    }
    EXPECT_GT(kinematicMoving, 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, HandMoves, ::testing::Values(1u, 7u, 2024u),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                             return "Seed" + std::to_string(info.param);
                         });
