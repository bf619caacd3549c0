// Physics speed: each scene is built twice, once through the engine's physics API and once
// directly in Bullet, so that the pairs (BM_X/engine, BM_X/bullet) can be compared.
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

using namespace zz;

namespace {

// Seconds per physics step, 50 steps to the second. Both halves of each pair use it, so equal step
// counts mean equal simulated time.
constexpr float kStep = 0.02f;

btVector3 bt3(const Vector3& v) { return {v.x, v.y, v.z}; }

// A bare Bullet world as a game without our layer would set it up.
struct RawWorld {
    // The order of these members matters: the world keeps pointers to the four objects above it,
    // so they must be constructed before it and destroyed after it.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    // Bullet keeps plain pointers to shapes, objects and constraints and frees none of them, so
    // these vectors own them for as long as the world uses them.
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    std::vector<std::unique_ptr<btTypedConstraint>> constraints;
    std::unique_ptr<btTriangleIndexVertexArray> meshInterface;

    RawWorld() { world.setGravity(btVector3(0, -9.81f, 0)); }
    // The vectors are declared after the world and so are destroyed before it. Everything is taken
    // out here first, or the world's own destructor would meet freed objects. Constraints go
    // before the bodies they refer to.
    ~RawWorld() {
        for (auto& c : constraints) world.removeConstraint(c.get());
        for (auto& o : objects) world.removeCollisionObject(o.get());
    }
    // A plain btCollisionObject is static by default. The returned pointer is not owning, and it
    // stays valid when the vector grows because only the unique_ptr moves.
    btCollisionObject* addStatic(btCollisionShape* shape, const btTransform& t) {
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(shape);
        o->setWorldTransform(t);
        world.addCollisionObject(o.get());
        objects.push_back(std::move(o));
        return objects.back().get();
    }
    btRigidBody* addBody(btCollisionShape* shape, const btTransform& t, float mass) {
        btVector3 inertia(0, 0, 0);
        // Bullet does not derive the inertia from the mass by itself. Left at zero, it would be
        // taken as infinite and the body would never rotate.
        shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        auto b = std::make_unique<btRigidBody>(info);
        // There is no motion state to supply the pose, so it is set by hand, and before the body
        // is added so that the broadphase files it at the right place.
        b->setWorldTransform(t);
        world.addRigidBody(b.get());
        // Taken before the move, which leaves b empty.
        btRigidBody* raw = b.get();
        objects.push_back(std::move(b));
        return raw;
    }
    // Builds a shape of type S, hands it to the world's owner list and returns it typed. One shape
    // may serve many objects, as the capsule in RawLevel does.
    template <class S, class... A>
    S* shape(A&&... a) {
        shapes.push_back(std::make_unique<S>(std::forward<A>(a)...));
        return static_cast<S*>(shapes.back().get());
    }
};

// --- the level for the ray casts: about 2,000 triangles of uneven ground and 100 capsules ---

struct Level {
    std::shared_ptr<TriangleMesh> mesh = std::make_shared<TriangleMesh>();
    std::vector<Vector3> capsules;
    struct Ray {
        Vector3 origin, direction;
    };
    std::vector<Ray> rays;

    Level() {
        constexpr int n = 32;  // 32 x 32 quads = 2,048 triangles over 100 x 100 m
        // The fixed seed gives the same ground, capsules and rays on each run. Since both sides
        // read this one Level, they face identical input.
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> bump(-0.3f, 0.3f), coord(-45.0f, 45.0f), unit(-1.0f, 1.0f);
        // 33 x 33 vertices, because n quads need n + 1 points per side. Column 0 lies at x = -50
        // and column 32 at x = 50; heights vary by up to 0.3 m.
        for (int z = 0; z <= n; ++z)
            for (int x = 0; x <= n; ++x)
                mesh->vertices.push_back({-50.0f + 100.0f * x / n, bump(rng), -50.0f + 100.0f * z / n});
        for (int z = 0; z < n; ++z)
            for (int x = 0; x < n; ++x) {
                // Index of the quad's first corner in rows of 33 vertices. For z = 1, x = 2 it is
                // 35, and the two triangles are 35, 68, 36 and 36, 68, 69, which share the edge
                // 36-68.
                const uint32_t i = static_cast<uint32_t>(z * (n + 1) + x);
                mesh->indices.insert(mesh->indices.end(), {i, i + n + 1, i + 1, i + 1, i + n + 1, i + n + 2});
            }
        // The centre is half of the 1.8 m height above y = 0, so each capsule's lower end is at
        // the mean ground level.
        for (int i = 0; i < 100; ++i) capsules.push_back({coord(rng), 0.9f, coord(rng)});
        // Sight-line rays between capsules and random level-crossing rays, 20 m each.
        for (int i = 0; i < 1024; ++i) {
            Vector3 origin(coord(rng), 1.0f + 0.5f * unit(rng), coord(rng));
            Vector3 dir(unit(rng), -0.05f + 0.1f * unit(rng), unit(rng));
            // Even rays replace the random values with a line to a capsule's centre; i = 102 aims
            // at capsule 2. The origin lies up to 15 m away along x and along z, about 21.2 m on
            // the diagonal, so a 20 m ray can end short of its target. The 0.5 m of extra height
            // keeps dir from being zero.
            if (i % 2 == 0) {
                const Vector3& target = capsules[static_cast<size_t>(i) % capsules.size()];
                origin = target + Vector3(unit(rng) * 15.0f, 0.5f, unit(rng) * 15.0f);
                dir = target - origin;
            }
            // Unit length is required: both sides use 20 as a distance along this direction, which
            // is metres only if its length is 1.
            rays.push_back({origin, glm::normalize(dir)});
        }
    }
};

// Built on the first call and then shared by all the ray benchmarks. The fixtures call it in their
// constructors, so the building falls outside the timing loops.
const Level& level() {
    static const Level l;
    return l;
}

struct EngineLevel {
    World world;
    PhysicsWorld& physics = world.system<PhysicsWorld>();
    EngineLevel() {
        GameObject* ground = world.createGameObject("ground");
        ground->addComponent<MeshCollider>()->setSharedMesh(level().mesh);
        for (const Vector3& at : level().capsules) {
            GameObject* z = world.createGameObject("zombie");
            z->transform().setPosition(at);
            auto* c = z->addComponent<CapsuleCollider>();
            c->setRadius(0.4f);
            c->setHeight(1.8f);
        }
        // One frame before any query, so that the new components are started and the colliders are
        // in the physics world when the first ray is cast.
        world.runFrame(kStep);
    }
};

struct RawLevel {
    RawWorld raw;
    RawLevel() {
        const auto& m = *level().mesh;
        btIndexedMesh part;
        part.m_numTriangles = m.triangleCount();
        // Bullet reads these arrays in place instead of copying them. That works because the
        // static Level outlives each RawLevel and is const once built.
        part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(m.indices.data());
        part.m_triangleIndexStride = 3 * sizeof(uint32_t);
        part.m_numVertices = static_cast<int>(m.vertices.size());
        part.m_vertexBase = reinterpret_cast<const unsigned char*>(m.vertices.data());
        part.m_vertexStride = sizeof(Vector3);
        raw.meshInterface = std::make_unique<btTriangleIndexVertexArray>();
        // PHY_INTEGER tells Bullet that the indices are 32 bits wide, matching the uint32_t
        // elements and the stride of three of them.
        raw.meshInterface->addIndexedMesh(part, PHY_INTEGER);
        // The two flags ask for quantised bounding boxes and for the triangle tree to be built at
        // once, so no ray pays for it.
        raw.addStatic(raw.shape<btBvhTriangleMeshShape>(raw.meshInterface.get(), true, true), btTransform::getIdentity());
        // Bullet's capsule height is only the distance between the centres of the two caps: 1.8 -
        // 2 x 0.4 = 1.0 gives the same capsule as EngineLevel's height of 1.8. All 100 objects
        // share this shape.
        btCollisionShape* capsule = raw.shape<btCapsuleShape>(0.4f, 1.0f);
        for (const Vector3& at : level().capsules) raw.addStatic(capsule, btTransform(btQuaternion::getIdentity(), bt3(at)));
        // Ray tests find their candidates through the bounding boxes, and no step runs in this
        // fixture to refresh them.
        raw.world.updateAabbs();
    }
};

void BM_RayCast_engine(benchmark::State& state) {
    EngineLevel scene;
    size_t i = 0, hits = 0;
    RaycastHit hit;
    for (auto _ : state) {
        // The mask wraps the index without a division and relies on there being exactly 1,024
        // rays: i = 1024 starts again at ray 0. Because i also counts the casts, it is the divisor
        // of the ratio below.
        const auto& r = level().rays[i++ & 1023];
        hits += scene.physics.raycast(r.origin, r.direction, hit, 20.0f);
        benchmark::DoNotOptimize(hit);
    }
    // The Bullet twin reports the same figure, so a difference between the two shows that the pair
    // is not doing the same work.
    state.counters["hit_ratio"] = static_cast<double>(hits) / static_cast<double>(i);
}

void BM_RayCast_bullet(benchmark::State& state) {
    RawLevel scene;
    size_t i = 0, hits = 0;
    for (auto _ : state) {
        const auto& r = level().rays[i++ & 1023];
        // Bullet wants two end points rather than a direction and a length. The conversion is
        // inside the loop and so is part of the measured cost.
        const btVector3 from = bt3(r.origin), to = bt3(r.origin + r.direction * 20.0f);
        // This callback keeps only the nearest hit and shortens the ray as it finds closer ones,
        // so what lies farther away can be skipped.
        btCollisionWorld::ClosestRayResultCallback cb(from, to);
        scene.raw.world.rayTest(from, to, cb);
        hits += cb.hasHit();
        benchmark::DoNotOptimize(cb.m_hitPointWorld);
    }
    state.counters["hit_ratio"] = static_cast<double>(hits) / static_cast<double>(i);
}

void BM_RayCastAll_engine(benchmark::State& state) {
    EngineLevel scene;
    size_t i = 0, hits = 0;
    for (auto _ : state) {
        const auto& r = level().rays[i++ & 1023];
        auto all = scene.physics.raycastAll(r.origin, r.direction, 20.0f);
        hits += all.size();
        benchmark::DoNotOptimize(all.data());
    }
    state.counters["hits_per_ray"] = static_cast<double>(hits) / static_cast<double>(i);
}

void BM_RayCastAll_bullet(benchmark::State& state) {
    RawLevel scene;
    size_t i = 0, hits = 0;
    // Kept across iterations so that its storage is reused instead of being allocated for each
    // ray.
    std::vector<int> order;
    for (auto _ : state) {
        const auto& r = level().rays[i++ & 1023];
        const btVector3 from = bt3(r.origin), to = bt3(r.origin + r.direction * 20.0f);
        btCollisionWorld::AllHitsRayResultCallback cb(from, to);
        scene.raw.world.rayTest(from, to, cb);
        // The caller still has to put the hits in order, as Bullet leaves them unsorted.
        order.resize(static_cast<size_t>(cb.m_hitFractions.size()));
        for (size_t k = 0; k < order.size(); ++k) order[k] = static_cast<int>(k);
        // The callback stores its hits in parallel arrays, so indices are sorted instead of the
        // hits themselves. A fraction runs from 0 at the start to 1 at the end: 0.25 on a 20 m ray
        // is a hit at 5 m.
        std::sort(order.begin(), order.end(), [&](int a, int b) { return cb.m_hitFractions[a] < cb.m_hitFractions[b]; });
        hits += order.size();
        benchmark::DoNotOptimize(order.data());
    }
    state.counters["hits_per_ray"] = static_cast<double>(hits) / static_cast<double>(i);
}

// --- trigger bookkeeping: 200 moving sensor spheres of radius 10 among 300 colliders ---

class SensorCounter : public Behaviour {
    // Adds one for each callback of any kind, so an overlap that begins, lasts and ends
    // contributes its enter, every stay and its exit to the same total.
    ZZ_COMPONENT(SensorCounter, Behaviour)
    int64_t events = 0;
    void onTriggerEnter(Collider&) override { ++events; }
    void onTriggerStay(Collider&) override { ++events; }
    void onTriggerExit(Collider&) override { ++events; }
};

struct SensorField {
    // Starting centres only; at() turns the sensors' centres into moving positions, while the
    // colliders stay where they are.
    std::vector<Vector3> sensors, colliders;
    SensorField() {
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> coord(-60.0f, 60.0f);
        for (int i = 0; i < 200; ++i) sensors.push_back({coord(rng), 1.6f, coord(rng)});
        for (int i = 0; i < 300; ++i) colliders.push_back({coord(rng), 0.9f, coord(rng)});
    }
    // Sensors drift in circles so that contacts begin and end all the time.
    static Vector3 at(const Vector3& base, size_t index, int64_t step) {
        // The pose depends only on index and step, so both benchmarks trace the same paths however
        // many iterations they run. Adding the index puts neighbouring sensors one second apart on
        // their circles.
        const float t = static_cast<float>(step) * kStep + static_cast<float>(index);
        // A circle of radius 6 m at 0.5 rad/s, which is 3 m/s or 0.06 m per step; one round takes
        // about 628 steps.
        return base + Vector3(6.0f * std::cos(0.5f * t), 0.0f, 6.0f * std::sin(0.5f * t));
    }
};

const SensorField& field() {
    static const SensorField f;
    return f;
}

void BM_TriggerStep_engine(benchmark::State& state) {
    World world;
    PhysicsWorld& physics = world.system<PhysicsWorld>();
    std::vector<Transform*> sensors;
    std::vector<SensorCounter*> counters;
    for (const Vector3& p : field().sensors) {
        GameObject* z = world.createGameObject("sensor");
        z->transform().setPosition(p);
        // Kinematic, so the sensor goes where the loop puts it and neither gravity nor contacts
        // move it.
        z->addComponent<Rigidbody>()->setIsKinematic(true);
        auto* s = z->addComponent<SphereCollider>();
        s->setRadius(10.0f);
        s->setIsTrigger(true);
        counters.push_back(z->addComponent<SensorCounter>());
        sensors.push_back(&z->transform());
    }
    for (size_t i = 0; i < field().colliders.size(); ++i) {
        GameObject* o = world.createGameObject("thing");
        o->transform().setPosition(field().colliders[i]);
        // Every third collider is a box: 100 boxes and 200 capsules. The Bullet version makes the
        // same choice by the same index.
        if (i % 3 == 0) {
            o->addComponent<BoxCollider>();
        } else {
            auto* c = o->addComponent<CapsuleCollider>();
            c->setRadius(0.4f);
            c->setHeight(1.8f);
        }
    }
    world.runFrame(0.0f);  // starts and enables everything without a step
    int64_t step = 0;
    for (auto _ : state) {
        // Moving the sensors is timed here and in the Bullet version alike, so the pair stays
        // comparable.
        for (size_t i = 0; i < sensors.size(); ++i) sensors[i]->setPosition(SensorField::at(field().sensors[i], i, step));
        physics.simulate(kStep);
        ++step;
    }
    int64_t events = 0;
    for (auto* c : counters) events += c->events;
    // The library chooses the number of iterations, so only a figure per step can be compared
    // between runs.
    state.counters["events_per_step"] = static_cast<double>(events) / static_cast<double>(step);
}

void BM_TriggerStep_bullet(benchmark::State& state) {
    RawWorld raw;
    btCollisionShape* sensorShape = raw.shape<btSphereShape>(10.0f);
    // Bullet takes half extents, so this is a cube with sides of 1 m.
    btCollisionShape* box = raw.shape<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f));
    btCollisionShape* capsule = raw.shape<btCapsuleShape>(0.4f, 1.0f);
    std::vector<btCollisionObject*> sensors;
    for (const Vector3& p : field().sensors) {
        btCollisionObject* o = raw.addStatic(sensorShape, btTransform(btQuaternion::getIdentity(), bt3(p)));
        // Bullet fixes an object's collision filter when it is added, and addStatic has already
        // added this one as a static object. It is taken out, given its flags and added again;
        // raw.objects owns it throughout.
        raw.world.removeCollisionObject(o);
        // The second flag makes it a trigger: contacts are still found, but nothing is pushed
        // apart.
        o->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        // Keeps the sensor from ever falling asleep, so its pairs go on being tested at each step.
        o->forceActivationState(DISABLE_DEACTIVATION);
        // The mask lets the sensor pair with every group, static objects included, and those are
        // what the 300 colliders are.
        raw.world.addCollisionObject(o, btBroadphaseProxy::KinematicFilter,
                                     btBroadphaseProxy::AllFilter);
        sensors.push_back(o);
    }
    for (size_t i = 0; i < field().colliders.size(); ++i)
        raw.addStatic(i % 3 == 0 ? box : capsule, btTransform(btQuaternion::getIdentity(), bt3(field().colliders[i])));
    int64_t step = 0, overlaps = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < sensors.size(); ++i) {
            btTransform t(btQuaternion::getIdentity(), bt3(SensorField::at(field().sensors[i], i, step)));
            sensors[i]->setWorldTransform(t);
        }
        // With zero substeps Bullet takes one step of exactly the time given, instead of saving up
        // time and interpolating. One call is therefore one step, like simulate(kStep) on the
        // engine's side.
        raw.world.stepSimulation(kStep, 0, kStep);
        // Bullet's own pair iteration: every manifold with a touching point is an overlap.
        const int n = raw.dispatcher.getNumManifolds();
        // Bullet keeps a manifold while two bounding boxes overlap, even if the shapes do not
        // touch, and its points may be slightly apart. Only a distance of zero or less counts, and
        // the break makes a pair count once however many points it has.
        for (int m = 0; m < n; ++m) {
            const btPersistentManifold* pm = raw.dispatcher.getManifoldByIndexInternal(m);
            for (int k = 0; k < pm->getNumContacts(); ++k)
                if (pm->getContactPoint(k).getDistance() <= 0.0f) {
                    ++overlaps;
                    break;
                }
        }
        ++step;
    }
    // Counts the pairs touching after each step. The engine's figure counts callbacks, exits
    // included, so the two numbers are related but are not the same quantity.
    state.counters["overlaps_per_step"] = static_cast<double>(overlaps) / static_cast<double>(step);
}

// --- 20 ragdolls of 11 bodies falling onto a floor ---

struct BoneSpec {
    // Index into kBones, or -1 for the root. A parent must stand before its children, because both
    // builders look it up among the bones already made.
    int parent;
    // Centre of the bone in the ragdoll's common space, not relative to the parent;
    // ragdollOffset() is added to it and to the anchor.
    Vector3 position;
    int shape;  // 0 box, 1 sphere, 2 capsule along x, 3 capsule along y
    // The meaning depends on the shape: full side lengths for a box, the radius in x for a sphere,
    // and for a capsule the radius in x and the whole height, caps included, in y.
    Vector3 size;
    float mass;
    // Where the joint to the parent sits, in the same space as position. The root has no joint, so
    // its value is not used.
    Vector3 anchor;
};

// Eleven bones and ten joints per ragdoll, so the 20 ragdolls make 220 bodies and 200 joints. A
// new row must follow its parent, and inserting one in the middle shifts the parent indices after
// it.
const BoneSpec kBones[] = {
    {-1, {0, 2.0f, 0}, 0, {0.35f, 0.2f, 0.2f}, 3.0f, {}},
    {0, {0, 2.35f, 0}, 0, {0.35f, 0.4f, 0.2f}, 3.0f, {0, 2.1f, 0}},
    {1, {0, 2.75f, 0}, 1, {0.12f, 0, 0}, 1.0f, {0, 2.58f, 0}},
    {1, {-0.37f, 2.5f, 0}, 2, {0.06f, 0.3f, 0}, 1.0f, {-0.2f, 2.5f, 0}},
    {3, {-0.67f, 2.5f, 0}, 2, {0.05f, 0.28f, 0}, 0.7f, {-0.53f, 2.5f, 0}},
    {1, {0.37f, 2.5f, 0}, 2, {0.06f, 0.3f, 0}, 1.0f, {0.2f, 2.5f, 0}},
    {5, {0.67f, 2.5f, 0}, 2, {0.05f, 0.28f, 0}, 0.7f, {0.53f, 2.5f, 0}},
    {0, {-0.1f, 1.68f, 0}, 3, {0.08f, 0.42f, 0}, 1.5f, {-0.1f, 1.9f, 0}},
    {7, {-0.1f, 1.24f, 0}, 3, {0.06f, 0.42f, 0}, 1.0f, {-0.1f, 1.46f, 0}},
    {0, {0.1f, 1.68f, 0}, 3, {0.08f, 0.42f, 0}, 1.5f, {0.1f, 1.9f, 0}},
    {9, {0.1f, 1.24f, 0}, 3, {0.06f, 0.42f, 0}, 1.0f, {0.1f, 1.46f, 0}},
};

// Five columns and four rows, 3 m apart and centred on the origin, each ragdoll 0.2 m higher than
// the one before so that they do not all land in the same step. Ragdoll 7 gets (0, 1.4, -1.5).
Vector3 ragdollOffset(int i) { return {static_cast<float>(i % 5) * 3.0f - 6.0f, 0.2f * static_cast<float>(i), static_cast<float>(i / 5) * 3.0f - 4.5f}; }

// The twist axis of a bone: from its joint towards its centre.
Vector3 boneAxis(const BoneSpec& b) { return glm::normalize(b.position - b.anchor); }

constexpr int kRagdolls = 20;
// At 0.02 s per step this is two seconds of falling and settling. Each iteration needs a new
// scene, since ragdolls already at rest would be a different load.
constexpr int kStepsPerRun = 100;  // each iteration: a fresh drop stepped this many times

void BM_Ragdolls_engine(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        // On the heap so that it can be destroyed by reset() while the timer is paused; a local
        // object would die after the timer had been resumed.
        auto world = std::make_unique<World>();
        PhysicsWorld& physics = world->system<PhysicsWorld>();
        GameObject* floor = world->createGameObject("floor");
        floor->transform().setPosition({0, -0.5f, 0});
        floor->addComponent<BoxCollider>()->setSize({60, 1, 60});
        for (int r = 0; r < kRagdolls; ++r) {
            std::vector<GameObject*> bones;
            for (const BoneSpec& b : kBones) {
                GameObject* go = world->createGameObject("bone", b.parent < 0 ? nullptr : &bones[static_cast<size_t>(b.parent)]->transform());
                go->transform().setPosition(b.position + ragdollOffset(r));
                if (b.shape == 0) {
                    go->addComponent<BoxCollider>()->setSize(b.size);
                } else if (b.shape == 1) {
                    go->addComponent<SphereCollider>()->setRadius(b.size.x);
                } else {
                    auto* c = go->addComponent<CapsuleCollider>();
                    c->setRadius(b.size.x);
                    c->setHeight(b.size.y);
                    c->setDirection(b.shape == 2 ? 0 : 1);
                }
                auto* rb = go->addComponent<Rigidbody>();
                rb->setMass(b.mass);
                rb->setDrag(0.05f);
                rb->setAngularDrag(0.5f);
                if (b.parent >= 0) {
                    auto* j = go->addComponent<CharacterJoint>();
                    // The anchor is turned from the common space into the bone's own. Bone 1 has
                    // its centre at height 2.35 and its anchor at 2.1, so the result is (0, -0.25,
                    // 0).
                    j->setAnchor(go->transform().inverseTransformPoint(b.anchor + ragdollOffset(r)));
                    j->setAxis(go->transform().inverseTransformDirection(boneAxis(b)));
                    // Works only because the parent was built in an earlier pass and already has
                    // its Rigidbody.
                    j->setConnectedBody(bones[static_cast<size_t>(b.parent)]->getComponent<Rigidbody>());
                }
                bones.push_back(go);
            }
        }
        // A frame of zero length starts the components, and together with synchronize() it is
        // finished before the timer resumes, so the timed part holds only the steps.
        world->runFrame(0.0f);
        physics.synchronize();
        state.ResumeTiming();
        for (int s = 0; s < kStepsPerRun; ++s) physics.simulate(kStep);
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    // The rate flag divides the steps by the measured time and the invert flag turns that over,
    // giving seconds per step: 5 iterations are 500 steps, and if they take 1 s the value is
    // 0.002.
    state.counters["step_us"] = benchmark::Counter(static_cast<double>(state.iterations() * kStepsPerRun),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Ragdolls_bullet(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto raw = std::make_unique<RawWorld>();
        // Half extents again: the same 60 x 1 x 60 floor as in the engine's scene, with its top at
        // y = 0.
        raw->addStatic(raw->shape<btBoxShape>(btVector3(30, 0.5f, 30)), btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
        for (int r = 0; r < kRagdolls; ++r) {
            std::vector<btRigidBody*> bodies;
            for (const BoneSpec& b : kBones) {
                btCollisionShape* shape = nullptr;
                // Converts the sizes to Bullet's conventions: half extents for boxes, and for
                // capsules the height without the caps. A capsule of radius 0.06 and height 0.3
                // has a middle part of 0.3 - 0.12 = 0.18.
                if (b.shape == 0) shape = raw->shape<btBoxShape>(bt3(b.size * 0.5f));
                else if (b.shape == 1) shape = raw->shape<btSphereShape>(b.size.x);
                else if (b.shape == 2) shape = raw->shape<btCapsuleShapeX>(b.size.x, b.size.y - 2 * b.size.x);
                else shape = raw->shape<btCapsuleShape>(b.size.x, b.size.y - 2 * b.size.x);
                const Vector3 at = b.position + ragdollOffset(r);
                btRigidBody* body = raw->addBody(shape, btTransform(btQuaternion::getIdentity(), bt3(at)), b.mass);
                // Bullet multiplies the velocity by (1 - damping) to the power of the time step.
                // With 1 - exp(-0.5) that becomes exp(-0.5 t), so the spin falls to about 61% in
                // one second, whatever the step length.
                body->setDamping(1.0f - std::exp(-0.05f), 1.0f - std::exp(-0.5f));
                if (b.parent >= 0) {
                    btRigidBody* parent = bodies[static_cast<size_t>(b.parent)];
                    // The same frames as the engine builds: x along the bone, the middle of
                    // the twist range, limits 40/40 degrees of swing and -20..70 of twist.
                    const Vector3 x = boneAxis(b);
                    // Takes the part of the up axis that is perpendicular to the bone, which gives
                    // a second axis at a right angle to x.
                    Vector3 y = Vector3(0, 1, 0) - x * glm::dot(x, Vector3(0, 1, 0));
                    // For a vertical bone nothing is left of the up axis, and normalising a zero
                    // vector would give NaN. Bone 7 points along (0, -1, 0), so its y becomes (0,
                    // 0, 1).
                    if (glm::length(y) < 1e-3f) y = Vector3(0, 0, 1) - x * x.z;
                    y = glm::normalize(y);
                    const Vector3 z = glm::cross(x, y);
                    // The constructor takes its values row by row, so writing them in this order
                    // makes x, y and z the columns, which are the axes of the joint's frame.
                    const btMatrix3x3 basis(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
                    const btTransform world(basis, bt3(b.anchor + ragdollOffset(r)));
                    // The joint's frame seen from this body; frameB is the same frame seen from
                    // the parent. At the start the two coincide, apart from the twist added next.
                    btTransform frameA = body->getWorldTransform().inverse() * world;
                    // A cone twist joint limits twist evenly to both sides, so the range -20..70
                    // becomes its middle, 25, turned into the frame here, and half its width, 45,
                    // passed to setLimit.
                    frameA.setBasis(frameA.getBasis() * btMatrix3x3(btQuaternion(btVector3(1, 0, 0), -25.0f * SIMD_RADS_PER_DEG)));
                    const btTransform frameB = parent->getWorldTransform().inverse() * world;
                    auto c = std::make_unique<btConeTwistConstraint>(*body, *parent, frameA, frameB);
                    c->setLimit(40.0f * SIMD_RADS_PER_DEG, 40.0f * SIMD_RADS_PER_DEG, 45.0f * SIMD_RADS_PER_DEG);
                    c->setDamping(0.05f);
                    // The second argument turns off collisions between the two bodies that the
                    // joint links.
                    raw->world.addConstraint(c.get(), true);
                    raw->constraints.push_back(std::move(c));
                }
                // Added for every bone in table order, so that a parent index from kBones is also
                // an index into this vector.
                bodies.push_back(body);
            }
        }
        state.ResumeTiming();
        for (int s = 0; s < kStepsPerRun; ++s) raw->world.stepSimulation(kStep, 0, kStep);
        state.PauseTiming();
        // Destroys the scene while the timer is paused; ~RawWorld takes constraints and bodies out
        // of the world before they are freed.
        raw.reset();
        state.ResumeTiming();
    }
    state.counters["step_us"] = benchmark::Counter(static_cast<double>(state.iterations() * kStepsPerRun),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

#include "engine/core/Fields.h"
ZZ_DEFINE_COMPONENT(SensorCounter) {}

// The shared prefix puts each pair side by side in the results and lets one filter select both:
// BM_RayCast/ matches these two but not the BM_RayCastAll pair.
BENCHMARK(BM_RayCast_engine)->Name("BM_RayCast/engine");
BENCHMARK(BM_RayCast_bullet)->Name("BM_RayCast/bullet");
BENCHMARK(BM_RayCastAll_engine)->Name("BM_RayCastAll/engine");
BENCHMARK(BM_RayCastAll_bullet)->Name("BM_RayCastAll/bullet");
BENCHMARK(BM_TriggerStep_engine)->Name("BM_TriggerStep/engine");
BENCHMARK(BM_TriggerStep_bullet)->Name("BM_TriggerStep/bullet");
// One iteration is a whole drop of 100 steps, hence milliseconds; the step_us counter gives the
// time of a single step.
BENCHMARK(BM_Ragdolls_engine)->Name("BM_Ragdolls/engine")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ragdolls_bullet)->Name("BM_Ragdolls/bullet")->Unit(benchmark::kMillisecond);
