#include "PhysicsTestScene.h"
#include <cmath>
#include <algorithm>
#include <random>

using namespace zz;
using namespace zz::phystest;

namespace {

constexpr int kEnemyLayer = 8;
constexpr int kFarLayer = 9;

// Along +z from (0, 1, 0): a trigger sphere at 2.5 m, a wall on layer 8 at 4.5 m and a
// sphere on layer 9 at 7.5 m; the ray's origin sits inside a default-layer sphere.
class QueryScene : public PhysicsScene {
protected:
    void SetUp() override {
        floor();
        sphere("holder", {0, 1, 0}, 1.0f);
        sphere("trigger", {0, 1, 3}, 0.5f)->setIsTrigger(true);
        box("wall", {0, 1, 5}, {2, 2, 1}, kEnemyLayer);
        sphere("far", {0, 1, 8}, 0.5f, kFarLayer);
    }
    static std::string nameOf(const RaycastHit& h) { return h.collider ? h.collider->gameObject().name() : ""; }
};

struct RayCase {
    const char* what;
    Vector3 origin;
    Vector3 direction;
    uint32_t mask;
    QueryTriggerInteraction triggers;
    float maxDistance;
    const char* expected;  // "" for no hit
    float distance;
};

constexpr uint32_t kAll = ~0u;
constexpr auto kIgnore = QueryTriggerInteraction::Ignore;
constexpr auto kCollide = QueryTriggerInteraction::Collide;

const RayCase kRayCases[] = {
    {"all layers, triggers ignored", {0, 1, 0}, {0, 0, 1}, kAll, kIgnore, 100, "wall", 4.5f},
    {"direction need not be unit length", {0, 1, 0}, {0, 0, 10}, kAll, kIgnore, 100, "wall", 4.5f},
    {"triggers asked for", {0, 1, 0}, {0, 0, 1}, kAll, kCollide, 100, "trigger", 2.5f},
    {"mask leaves out the wall's layer", {0, 1, 0}, {0, 0, 1}, ~(1u << kEnemyLayer), kIgnore, 100, "far", 7.5f},
    {"mask of the far layer only", {0, 1, 0}, {0, 0, 1}, 1u << kFarLayer, kIgnore, 100, "far", 7.5f},
    {"default layer only: trigger ignored, holder contains the start", {0, 1, 0}, {0, 0, 1}, 1u, kIgnore, 100, "", 0},
    {"default layer with triggers", {0, 1, 0}, {0, 0, 1}, 1u, kCollide, 100, "trigger", 2.5f},
    {"too short to reach the wall", {0, 1, 0}, {0, 0, 1}, kAll, kIgnore, 4.0f, "", 0},
    {"starting inside the wall skips it", {0, 1, 5}, {0, 0, 1}, kAll, kIgnore, 100, "far", 2.5f},
    {"empty mask", {0, 1, 0}, {0, 0, 1}, 0u, kCollide, 100, "", 0},
    {"straight down onto the floor", {0, 1, -3}, {0, -1, 0}, kAll, kIgnore, 100, "floor", 1.0f},
    {"zero direction", {0, 1, 0}, {0, 0, 0}, kAll, kIgnore, 100, "", 0},
};

}  // namespace

TEST_F(QueryScene, RaycastTable) {
    for (const RayCase& c : kRayCases) {
        SCOPED_TRACE(c.what);
        RaycastHit hit;
        const bool found = physics->raycast(c.origin, c.direction, hit, c.maxDistance, LayerMask(c.mask), c.triggers);
        EXPECT_EQ(found, std::string(c.expected) != "");
        EXPECT_EQ(nameOf(hit), c.expected);
        if (found) EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        EXPECT_EQ(physics->raycast(c.origin, c.direction, c.maxDistance, LayerMask(c.mask), c.triggers), found);
    }
}

// A look that leaves the world alone: once the world is up to date it answers as a plain ray
// does, a collider added since is not in it until the next step or plain query takes it in, and
// one removed is out at once.
TEST_F(QueryScene, RaycastAsIsSeesTheWorldAsItStandsAndTakesNothingIn) {
    steps(1);
    RaycastHit hit;
    ASSERT_TRUE(physics->raycastAsIs({0, 1, 0}, {0, 0, 1}, hit, 100.0f));
    EXPECT_EQ(nameOf(hit), "wall");
    box("new", {0, 1, 2}, {2, 2, 0.2f});
    ASSERT_TRUE(physics->raycastAsIs({0, 1, 0}, {0, 0, 1}, hit, 100.0f));
    EXPECT_EQ(nameOf(hit), "wall") << "it took the new box in";
    steps(1);
    ASSERT_TRUE(physics->raycastAsIs({0, 1, 0}, {0, 0, 1}, hit, 100.0f));
    EXPECT_EQ(nameOf(hit), "new");
    world.find("new")->setActive(false);
    ASSERT_TRUE(physics->raycastAsIs({0, 1, 0}, {0, 0, 1}, hit, 100.0f));
    EXPECT_EQ(nameOf(hit), "wall") << "a collider switched off is still hit";
}

TEST_F(QueryScene, SphereCastTable) {
    struct Case {
        const char* what;
        Vector3 origin, direction;
        uint32_t mask;
        QueryTriggerInteraction triggers;
        const char* expected;
        float distance;
    };
    const Case cases[] = {
        {"solid first", {0, 1, 0}, {0, 0, 1}, kAll, kIgnore, "wall", 4.25f},
        {"trigger when asked", {0, 1, 0}, {0, 0, 1}, kAll, kCollide, "trigger", 2.25f},
        {"default layer only reaches the floor", {0, 1, -3}, {0, -1, 0}, 1u, kIgnore, "floor", 0.75f},
        {"floor's layer masked out", {0, 1, -3}, {0, -1, 0}, ~1u, kIgnore, "", 0},
        {"masked to the far sphere", {0, 1, 0}, {0, 0, 1}, 1u << kFarLayer, kIgnore, "far", 7.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RaycastHit hit;
        const bool found = physics->sphereCast(c.origin, 0.25f, c.direction, hit, 100.0f, LayerMask(c.mask), c.triggers);
        EXPECT_EQ(nameOf(hit), c.expected);
        EXPECT_EQ(found, std::string(c.expected) != "");
        if (found) EXPECT_NEAR(hit.distance, c.distance, 2e-2f);
    }
}

TEST_F(QueryScene, RaycastAllReturnsEveryColliderNearestFirst) {
    auto names = [&](QueryTriggerInteraction t) {
        std::vector<std::string> out;
        std::vector<float> distances;
        for (const RaycastHit& h : physics->raycastAll({0, 1, 0}, {0, 0, 1}, math::kInfinity, LayerMask::everything(), t)) {
            out.push_back(nameOf(h));
            distances.push_back(h.distance);
        }
        EXPECT_TRUE(std::is_sorted(distances.begin(), distances.end()));
        return out;
    };
    EXPECT_EQ(names(kCollide), (std::vector<std::string>{"trigger", "wall", "far"}));
    EXPECT_EQ(names(kIgnore), (std::vector<std::string>{"wall", "far"}));
    EXPECT_TRUE(physics->raycastAll({0, 1, 0}, {0, 0, 1}, 100.0f, LayerMask(1u)).empty());
}

TEST_F(QueryScene, HitRecordCarriesPointNormalAndBody) {
    RaycastHit hit;
    ASSERT_TRUE(physics->raycast({0.3f, 1.2f, 0}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.point.x, 0.3f, 1e-4f);
    EXPECT_NEAR(hit.point.y, 1.2f, 1e-4f);
    EXPECT_NEAR(hit.point.z, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-4f);
    EXPECT_EQ(hit.rigidbody, nullptr);
    EXPECT_EQ(hit.gameObject()->name(), "wall");
    EXPECT_EQ(hit.triangleIndex, -1);
}

TEST_F(QueryScene, OverlapsReportEachColliderOnceInCreationOrder) {
    auto names = [&](const std::vector<Collider*>& cs) {
        std::vector<std::string> out;
        for (Collider* c : cs) out.push_back(c->gameObject().name());
        return out;
    };
    EXPECT_EQ(names(physics->overlapSphere({0, 1, 5}, 3.0f)), (std::vector<std::string>{"floor", "wall", "far"}));
    EXPECT_EQ(names(physics->overlapSphere({0, 1, 5}, 3.0f, LayerMask::everything(), kCollide)),
              (std::vector<std::string>{"floor", "trigger", "wall", "far"}));
    EXPECT_EQ(names(physics->overlapSphere({0, 1, 5}, 3.0f, LayerMask(~1u))), (std::vector<std::string>{"wall", "far"}));
    EXPECT_EQ(names(physics->overlapSphere({0, 1, 5}, 3.0f, LayerMask(1u << kFarLayer))), (std::vector<std::string>{"far"}));
    EXPECT_EQ(names(physics->overlapBox({0, 1, 5}, {0.2f, 0.2f, 0.2f})), (std::vector<std::string>{"wall"}));
    // A box turned a quarter about y reaches along x instead of z.
    EXPECT_EQ(names(physics->overlapBox({0, 1, 6.5f}, {0.1f, 0.1f, 1.2f}, math::euler(0, 90, 0))),
              (std::vector<std::string>{}));
    EXPECT_EQ(names(physics->overlapBox({0, 1, 6.5f}, {0.1f, 0.1f, 1.2f})), (std::vector<std::string>{"wall", "far"}));
}

TEST_F(QueryScene, SingleColliderRayIgnoresEverythingElse) {
    auto* far = world.find("far")->getComponent<SphereCollider>();
    RaycastHit hit;
    ASSERT_TRUE(far->raycast({0, 1, 0}, {0, 0, 1}, hit, 100.0f));
    EXPECT_EQ(hit.collider, far);
    EXPECT_NEAR(hit.distance, 7.5f, 1e-3f);
    EXPECT_FALSE(far->raycast({0, 1, 0}, {0, 0, -1}, hit, 100.0f));
}

TEST_F(QueryScene, DisabledCollidersAndInactiveObjectsLeaveQueriesAtOnce) {
    auto* wall = world.find("wall")->getComponent<BoxCollider>();
    wall->setEnabled(false);
    RaycastHit hit;
    ASSERT_TRUE(physics->raycast({0, 1, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(nameOf(hit), "far");
    wall->setEnabled(true);
    world.find("far")->setActive(false);
    ASSERT_TRUE(physics->raycast({0, 1, 0}, {0, 0, 1}, hit, 100.0f, LayerMask(~(1u << kEnemyLayer))) == false);
    ASSERT_TRUE(physics->raycast({0, 1, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(nameOf(hit), "wall");
}

TEST_F(PhysicsScene, RayOnMeshGivesTriangleAndTextureCoordinate) {
    // A 2 x 2 quad facing -z, its texture spread from (0, 0) at the lower left to (1, 1).
    auto mesh = std::make_shared<TriangleMesh>();
    mesh->vertices = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    mesh->indices = {0, 1, 2, 0, 2, 3};
    mesh->uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    GameObject* wall = object("painted", {0, 0, 2});
    wall->transform().setLocalScale({2, 2, 2});
    wall->addComponent<MeshCollider>()->setSharedMesh(mesh);

    RaycastHit hit;
    ASSERT_TRUE(physics->raycast({1, 1, 0}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 2.0f, 1e-4f);
    EXPECT_TRUE(hit.triangleIndex == 0 || hit.triangleIndex == 1);  // the point lies on the shared edge
    EXPECT_NEAR(hit.textureCoord.x, 0.75f, 1e-4f);
    EXPECT_NEAR(hit.textureCoord.y, 0.75f, 1e-4f);
    ASSERT_TRUE(physics->raycast({-1.5f, 0.5f, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.triangleIndex, 1);
    EXPECT_NEAR(hit.textureCoord.x, 0.125f, 1e-4f);
    EXPECT_NEAR(hit.textureCoord.y, 0.625f, 1e-4f);

    // Replacing the mesh at run time takes effect for the next query.
    wall->getComponent<MeshCollider>()->setSharedMesh(nullptr);
    EXPECT_FALSE(physics->raycast({1, 1, 0}, {0, 0, 1}, hit));
}

TEST_F(PhysicsScene, HitsOnChildCollidersNameTheChildAndTheBody) {
    GameObject* root = object("zombie", {0, 1, 5});
    root->addComponent<Rigidbody>()->setIsKinematic(true);
    GameObject* head = world.createGameObject("head", &root->transform());
    head->transform().setLocalPosition({0, 1, 0});
    head->addComponent<SphereCollider>()->setRadius(0.3f);
    GameObject* chest = world.createGameObject("chest", &root->transform());
    chest->addComponent<BoxCollider>()->setSize({1, 1, 0.5f});

    RaycastHit hit;
    ASSERT_TRUE(physics->raycast({0, 2, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.gameObject()->name(), "head");
    EXPECT_EQ(hit.rigidbody, root->getComponent<Rigidbody>());
    EXPECT_NEAR(hit.distance, 4.7f, 1e-3f);
    ASSERT_TRUE(physics->raycast({0, 1, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.gameObject()->name(), "chest");
    EXPECT_NEAR(hit.distance, 4.75f, 1e-3f);
}

TEST_F(PhysicsScene, CharacterCapsuleIsHitUnlessItsCollisionIsOff) {
    GameObject* player = object("player", {0, 1, 5});
    auto* cc = player->addComponent<CharacterController>();
    RaycastHit hit;
    ASSERT_TRUE(physics->raycast({0, 1, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider, cc);
    EXPECT_NEAR(hit.distance, 4.5f, 5e-3f);
    cc->setDetectCollisions(false);
    EXPECT_FALSE(physics->raycast({0, 1, 0}, {0, 0, 1}, hit));
}

TEST_F(PhysicsScene, LayerMaskForQueriesDoesNotDependOnTheCollisionMatrix) {
    box("crate", {0, 1, 3}, {1, 1, 1}, 20);
    physics->ignoreLayerCollision(20, 0);
    physics->ignoreLayerCollision(20, 20);
    RaycastHit hit;
    ASSERT_TRUE(physics->raycast({0, 1, 0}, {0, 0, 1}, hit, 10.0f, LayerMask(1u << 20)));
    EXPECT_EQ(hit.gameObject()->name(), "crate");
    EXPECT_TRUE(physics->getIgnoreLayerCollision(0, 20));
    EXPECT_FALSE(physics->getIgnoreLayerCollision(0, 1));
}

TEST_F(PhysicsScene, CharacterCapsuleIsWhereItsObjectWasPutAtOnce) {
    GameObject* player = object("player", {0, 1, 5});
    auto* cc = player->addComponent<CharacterController>();
    steps(1);
    player->transform().setPosition({10, 1, 5});  // as a spawn point does, between steps
    RaycastHit hit;
    ASSERT_TRUE(physics->raycast({10, 1, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider, cc);
    EXPECT_FALSE(physics->raycast({0, 1, 0}, {0, 0, 1}, hit));
}

TEST_F(PhysicsScene, ShapesFollowSettingsLayerAndScaleChangedAtRunTime) {
    SphereCollider* s = sphere("noise", {0, 1, 5}, 0.5f);
    RaycastHit hit;
    ASSERT_TRUE(physics->raycast({0, 1, 0}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    s->setRadius(1.0f);  // a setting takes effect for the next query
    ASSERT_TRUE(physics->raycast({0, 1, 0}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 4.0f, 1e-3f);
    // Transform changes reach the physics world with the next step.
    s->transform().setLocalScale({1, 2, 1});
    s->gameObject().setLayer(5);
    steps(1);
    ASSERT_TRUE(physics->raycast({0, 1, 0}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 3.0f, 1e-3f);
    EXPECT_FALSE(physics->raycast({0, 1, 0}, {0, 0, 1}, hit, 100.0f, LayerMask(~(1u << 5))));
}

// The world hears of every move and layer change however it came about (it looks only at
// what changed): a layer set on its own, a move two levels up, a kinematic body animated
// through its parent, and an object destroyed while its move was still to be taken in.
TEST_F(PhysicsScene, EveryMoveAndLayerChangeReachesTheWorld) {
    RaycastHit hit;
    SphereCollider* alone = sphere("alone", {0, 1, 5}, 0.5f);
    steps(1);
    alone->gameObject().setLayer(5);  // nothing else changes
    steps(1);
    EXPECT_FALSE(physics->raycast({0, 1, 0}, {0, 0, 1}, hit, 100.0f, LayerMask(~(1u << 5))));
    ASSERT_TRUE(physics->raycast({0, 1, 0}, {0, 0, 1}, hit, 100.0f, LayerMask(1u << 5)));
    EXPECT_EQ(hit.collider, alone);

    GameObject* top = object("top", {10, 0, 0});
    GameObject* middle = world.createGameObject("middle", &top->transform());
    GameObject* bone = world.createGameObject("bone", &middle->transform());
    bone->transform().setLocalPosition({0, 1, 0});
    auto* part = bone->addComponent<BoxCollider>();
    part->setSize({1, 1, 1});
    body(part, 1.0f, true);
    SphereCollider* hand = world.createGameObject("hand", &bone->transform())->addComponent<SphereCollider>();
    hand->transform().setLocalPosition({0, 1, 0});
    hand->setRadius(0.25f);
    hand->setIsTrigger(true);
    steps(1);
    top->transform().setPosition({20, 0, 0});  // two levels above the body
    middle->transform().setLocalRotation(math::euler(0, 0, 90));  // and turned in between: the bone goes to -x
    steps(1);
    ASSERT_TRUE(physics->raycast({19, 0, -5}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider, part);
    EXPECT_NEAR(hit.point.z, -0.5f, 1e-3f);
    const auto near = physics->overlapSphere({18, 0, 0}, 0.1f, LayerMask::everything(), QueryTriggerInteraction::Collide);
    EXPECT_NE(std::find(near.begin(), near.end(), hand), near.end()) << "the trigger riding on the body followed";

    alone->transform().setPosition({0, 1, 8});
    world.destroy(&alone->gameObject());  // gone before its move reached the world
    steps(2);
    EXPECT_FALSE(physics->raycast({0, 1, 0}, {0, 0, 1}, hit));
}

TEST_F(PhysicsScene, SphereWorldCentreWithAndWithoutRotation) {
    SphereCollider* s = sphere("sensor", {1, 0, 0}, 0.5f);
    s->setCenter({0, 0, 1});
    s->transform().setRotation(math::euler(0, 90, 0));
    s->transform().setLocalScale({2, 3, 2});
    const Vector3 rotated = s->worldCenter();
    EXPECT_NEAR(rotated.x, 3.0f, 1e-4f);  // the centre turned from +z to +x, scaled by 2
    EXPECT_NEAR(rotated.z, 0.0f, 1e-4f);
    const Vector3 plain = s->unrotatedWorldCenter();
    EXPECT_NEAR(plain.x, 1.0f, 1e-4f);
    EXPECT_NEAR(plain.z, 2.0f, 1e-4f);
    EXPECT_FLOAT_EQ(s->worldRadius(), 1.5f);
    // The physics shape uses the full transform.
    RaycastHit hit;
    ASSERT_TRUE(physics->raycast({3, 5, 0}, {0, -1, 0}, hit));
    EXPECT_NEAR(hit.point.y, 1.5f, 1e-3f);
}

TEST_F(PhysicsScene, SphereCastIgnoresWhatItOverlapsAtTheStart) {
    floor();
    box("wall", {0, 1, 5}, {4, 2, 1});
    RaycastHit hit;
    // The sphere dips 5 cm into the floor where it starts: the floor is not a hit, the wall is.
    ASSERT_TRUE(physics->sphereCast({0, 0.2f, 0}, 0.25f, {0, 0, 1}, hit, 10.0f));
    EXPECT_EQ(hit.gameObject()->name(), "wall");
    EXPECT_NEAR(hit.distance, 4.25f, 0.02f);
    EXPECT_FALSE(physics->sphereCast({0, 0.2f, 0}, 0.25f, {0, 0, -1}, hit, 10.0f));
}

TEST_F(PhysicsScene, ShapeSizesFollowTheirAxisAndTheObjectsScale) {
    struct Case {
        const char* what;
        ShapeKind kind;
        int direction;
        Vector3 scale;
        Vector3 rayFrom;  // towards the origin
        float surface;    // distance of the surface from the origin along the ray
    };
    // Capsules of height 2 and radius 0.25, boxes of size (1, 2, 3), spheres of radius 0.5.
    const Case cases[] = {
        {"capsule along x, end on", ShapeKind::Capsule, 0, {1, 1, 1}, {5, 0, 0}, 1.0f},
        {"capsule along x, side on", ShapeKind::Capsule, 0, {1, 1, 1}, {0, 5, 0}, 0.25f},
        {"capsule along z, end on", ShapeKind::Capsule, 2, {1, 1, 1}, {0, 0, 5}, 1.0f},
        {"capsule along y stretched", ShapeKind::Capsule, 1, {1, 3, 1}, {0, 5, 0}, 3.0f},
        {"capsule widened by the larger cross scale", ShapeKind::Capsule, 1, {2, 1, 4}, {5, 0, 0}, 1.0f},
        {"box scaled per axis", ShapeKind::Box, 0, {2, 1, 1}, {5, 0, 0}, 1.0f},
        {"box depth", ShapeKind::Box, 0, {1, 1, 1}, {0, 0, -5}, 1.5f},
        {"sphere grows with the largest scale", ShapeKind::Sphere, 0, {1, 3, 1}, {5, 0, 0}, 1.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject* go = object(c.what, {0, 0, 0});
        go->transform().setLocalScale(c.scale);
        Collider* collider = nullptr;
        if (c.kind == ShapeKind::Capsule) {
            auto* capsule = go->addComponent<CapsuleCollider>();
            capsule->setRadius(0.25f);
            capsule->setHeight(2.0f);
            capsule->setDirection(c.direction);
            collider = capsule;
        } else if (c.kind == ShapeKind::Box) {
            auto* box = go->addComponent<BoxCollider>();
            box->setSize({1, 2, 3});
            collider = box;
        } else {
            collider = go->addComponent<SphereCollider>();
        }
        RaycastHit hit;
        ASSERT_TRUE(collider->raycast(c.rayFrom, -c.rayFrom, hit, 10.0f));
        EXPECT_NEAR(glm::length(c.rayFrom) - hit.distance, c.surface, 2e-3f);
        world.destroyImmediate(go);
    }
}

namespace {

// The exact surface of a sphere, box or capsule collider, worked out here from its settings:
// the signed distance of a point from it (negative inside) and the outward normal there.
struct Surface {
    float distance;
    Vector3 normal;
};

Surface surfaceAt(const Collider& c, const Vector3& point) {
    const Transform& t = c.transform();
    const Vector3 s = glm::abs(t.lossyScale());
    if (auto* b = dynamic_cast<const BoxCollider*>(&c)) {
        const Vector3 half = b->size() * s * 0.5f;
        const Vector3 p = glm::inverse(t.rotation()) * (point - t.position()) - b->center() * s;
        const Vector3 q = glm::abs(p) - half;
        const int face = q.x >= q.y && q.x >= q.z ? 0 : (q.y >= q.z ? 1 : 2);
        Vector3 n(0.0f);
        n[face] = p[face] > 0 ? 1.0f : -1.0f;
        const float inside = std::min(std::max({q.x, q.y, q.z}), 0.0f);
        return {glm::length(glm::max(q, 0.0f)) + inside, t.rotation() * n};
    }
    Vector3 centre, axis(0.0f);
    float radius, half = 0.0f;
    if (auto* sp = dynamic_cast<const SphereCollider*>(&c)) {
        centre = t.position() + t.rotation() * (sp->center() * s);
        radius = sp->radius() * std::max({s.x, s.y, s.z});
    } else {
        auto& cap = dynamic_cast<const CapsuleCollider&>(c);
        const int a = cap.direction();
        centre = t.position() + t.rotation() * (cap.center() * s);
        axis[a] = 1.0f;
        axis = t.rotation() * axis;
        radius = cap.radius() * std::max(s[(a + 1) % 3], s[(a + 2) % 3]);
        half = std::max(0.5f * cap.height() * s[a] - radius, 0.0f);
    }
    const Vector3 nearest = centre + axis * glm::clamp(glm::dot(point - centre, axis), -half, half);
    return {glm::length(point - nearest) - radius, glm::normalize(point - nearest)};
}

}  // namespace

// World rays answer spheres, boxes and capsules exactly, without Bullet's convex cast; a
// collider's own ray test still goes through Bullet, which stops once it is within about a
// centimetre of the surface (a squared distance of 1e-4), so its hits lie just short of ours.
TEST_F(PhysicsScene, WorldRaysHitSpheresBoxesAndCapsulesExactly) {
    std::vector<Collider*> shapes;
    auto place = [&](Collider* c, const Vector3& eulerDegrees, const Vector3& scale) {
        c->transform().setEulerAngles(eulerDegrees);
        c->transform().setLocalScale(scale);
        shapes.push_back(c);
    };
    place(sphere("ball", {0, 2, 0}, 0.7f), {0, 0, 0}, {1.5f, 1, 1});
    place(box("crate", {20, 2, 0}, {1.0f, 2.0f, 0.6f}), {30, 45, 10}, {1, 1, 1});
    place(box("thin plank", {40, 2, 0}, {2.0f, 0.05f, 0.4f}), {0, 20, 0}, {1, 1.5f, 1});
    for (int axis = 0; axis < 3; ++axis) {
        GameObject* o = object("capsule " + std::to_string(axis), {20.0f * float(axis), 2, 20});
        auto* c = o->addComponent<CapsuleCollider>();
        c->setDirection(axis);
        c->setRadius(0.3f);
        c->setHeight(1.6f);
        c->setCenter({0.1f, 0.2f, -0.1f});
        place(c, {10, 25, 40}, {1, 1.2f, 1});
    }
    // A kinematic body of two colliders on children: one compound shape in Bullet.
    GameObject* carrier = object("carrier", {0, 2, 40});
    carrier->transform().setEulerAngles({0, 30, 0});
    carrier->addComponent<Rigidbody>()->setIsKinematic(true);
    for (int i = 0; i < 2; ++i) {
        GameObject* part = world.createGameObject("carried " + std::to_string(i), &carrier->transform());
        part->transform().setLocalPosition({i == 0 ? -0.6f : 0.6f, 0, 0});
        part->transform().setLocalEulerAngles({0, 0, 35.0f * float(i)});
        if (i == 0) {
            part->addComponent<BoxCollider>()->setSize({0.8f, 0.8f, 0.8f});
        } else {
            auto* c = part->addComponent<CapsuleCollider>();
            c->setRadius(0.25f);
            c->setHeight(1.2f);
        }
        shapes.push_back(part->getComponent<Collider>());
    }
    steps(1);

    std::mt19937 rng(5);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    int hits = 0, rays = 0, agreed = 0;
    for (Collider* c : shapes) {
        SCOPED_TRACE(c->gameObject().name());
        const Vector3 centre = c->transform().position();
        for (int i = 0; i < 200; ++i) {
            const Vector3 origin = centre + 3.0f * glm::normalize(Vector3(unit(rng), unit(rng), unit(rng)) + Vector3(0, 0, 1e-3f));
            // Most rays aim into the shape's neighbourhood, some straight away from it.
            const Vector3 target = centre + 0.8f * Vector3(unit(rng), unit(rng), unit(rng));
            const Vector3 dir = i % 10 == 0 ? origin - centre : target - origin;
            RaycastHit exact, bullet;
            const bool found = physics->raycast(origin, dir, exact, 6.0f);
            const bool bulletFound = c->raycast(origin, dir, bullet, 6.0f);
            // The world may find a neighbour first (the carrier's other part); compare on ours.
            if (found && exact.collider != c) continue;
            agreed += found == bulletFound;
            ++rays;
            // The ray stays outside up to the hit, or all along when it misses.
            const Vector3 unitDir = glm::normalize(dir);
            const float clear = found ? exact.distance : 6.0f;
            float nearest = math::kInfinity;
            for (int k = 0; k < 3000; ++k) nearest = std::min(nearest, surfaceAt(*c, origin + unitDir * (clear * float(k) / 3000.0f)).distance);
            EXPECT_GT(nearest, -2e-4f) << "ray " << i;
            if (!found) continue;
            ++hits;
            const Surface at = surfaceAt(*c, exact.point);
            EXPECT_NEAR(at.distance, 0.0f, 2e-4f) << "ray " << i;
            EXPECT_GT(glm::dot(exact.normal, at.normal), 0.999f) << "ray " << i;
            ASSERT_TRUE(bulletFound) << "ray " << i;
            EXPECT_GE(exact.distance, bullet.distance - 1e-3f) << "ray " << i;
        }
    }
    // Bullet stops short within about a centimetre, and for some rays passing close by it
    // reports a hit that is not there; otherwise the two agree.
    EXPECT_GT(agreed, rays * 95 / 100);
    EXPECT_GT(hits, 600);
}

// A ray starting inside one collider of a body made of several still meets the others.
TEST_F(PhysicsScene, RayFromInsideOnePartOfABodyMeetsItsOtherParts) {
    GameObject* carrier = object("carrier", {0, 1, 0});
    carrier->addComponent<Rigidbody>()->setIsKinematic(true);
    GameObject* a = world.createGameObject("inner", &carrier->transform());
    a->addComponent<BoxCollider>()->setSize({1, 1, 1});
    GameObject* b = world.createGameObject("outer", &carrier->transform());
    b->transform().setLocalPosition({0, 0, 3});
    b->addComponent<SphereCollider>()->setRadius(0.5f);
    steps(1);
    RaycastHit hit;
    ASSERT_TRUE(physics->raycast({0, 1, 0}, {0, 0, 1}, hit, 10.0f));
    EXPECT_EQ(hit.collider, b->getComponent<Collider>());
    EXPECT_NEAR(hit.distance, 2.5f, 1e-4f);
    const auto all = physics->raycastAll({0, 1, 0}, {0, 0, 1}, 10.0f);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].collider, b->getComponent<Collider>());
    // From outside, both parts are met, nearest first.
    const auto both = physics->raycastAll({0, 1, -3}, {0, 0, 1}, 10.0f);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].collider, a->getComponent<Collider>());
    EXPECT_NEAR(both[0].distance, 2.5f, 1e-4f);
    EXPECT_NEAR(both[1].distance, 5.5f, 1e-4f);
}
