/*
 * Moves a capsule character by sweeping it through the Bullet world instead of letting forces
 * drive it. move() carries the character along with the ground it stood on, runs moveCharacter()
 * against the ControllerWorld adapter, writes the result to the transform, and then reports the
 * touched colliders to the object's components. The ground and its pose link one move to the next:
 * findGround() records them at the end of a move, and rideGround() compares against them at the
 * start of the following one.
 */
#include "engine/physics/CharacterController.h"
#include "engine/core/Fields.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/PhysicsInternals.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <algorithm>
#include <cmath>

namespace zz {

ZZ_DEFINE_COMPONENT(CharacterController) {
    type.field("height", &CharacterController::_height).range(0.0f, 1e4f);
    type.field("radius", &CharacterController::_radius).range(0.0f, 1e4f);
    type.field("center", &CharacterController::_center);
    type.field("slopeLimit", &CharacterController::_slopeLimit).range(0.0f, 90.0f);
    type.field("stepOffset", &CharacterController::_stepOffset).range(0.0f, 1e4f);
    type.field("skinWidth", &CharacterController::_skinWidth).range(1e-4f, 1e4f);
    type.field("minMoveDistance", &CharacterController::_minMoveDistance).range(0.0f, 1e4f);
    type.field("detectCollisions", &CharacterController::_detectCollisions);
    type.state("isGrounded", &CharacterController::_isGrounded);
    type.state("velocity", &CharacterController::_velocity);
}

namespace {

// True leaves the part out of the query. A part without an owner gives false and so still blocks.
bool underOwnObject(const ShapePart& part, const void* context) {
    const auto* self = static_cast<const Transform*>(context);
    const auto* c = static_cast<const Collider*>(part.owner);
    return c && c->transform().isChildOf(*self);
}

// Sweeps and overlaps of our capsule against the Bullet world.
class ControllerWorld final : public MotorWorld {
public:
    // Only references are kept, so the shape and the filter must outlive this object; move()
    // declares both before it.
    ControllerWorld(BulletWorld& bullet, btConvexShape& shape, const QueryFilter& filter)
        : _bullet(bullet), _shape(shape), _filter(filter) {}

    MotorSweep sweep(const Vector3& from, const Vector3& to) override {
        MotorSweep out;
        // The rotation stays identity, so the capsule is swept upright however the character is
        // turned.
        btTransform a = btTransform::getIdentity(), b = btTransform::getIdentity();
        a.setOrigin(bt::toBt(from));
        b.setOrigin(bt::toBt(to));
        RawHit raw;
        if (!_bullet.sweep(_shape, a, b, _filter, raw)) return out;
        out.hit = true;
        out.fraction = raw.fraction;
        out.point = bt::toGlm(raw.point);
        out.normal = math::normalized(bt::toGlm(raw.normal));
        out.collider = raw.part ? raw.part->owner : nullptr;
        return out;
    }

    // On a miss `out` is left untouched, so callers must test the return value before reading it.
    bool ray(const Vector3& from, const Vector3& to, MotorSweep& out) override {
        RawHit raw;
        if (!_bullet.rayClosest(bt::toBt(from), bt::toBt(to), _filter, raw)) return false;
        out.hit = true;
        out.fraction = raw.fraction;
        out.point = bt::toGlm(raw.point);
        out.normal = math::normalized(bt::toGlm(raw.normal));
        out.collider = raw.part ? raw.part->owner : nullptr;
        return true;
    }

    void penetrations(const Vector3& centre, std::vector<MotorPush>& out) override {
        btTransform where = btTransform::getIdentity();
        where.setOrigin(bt::toBt(centre));
        // The member is cleared and refilled to reuse its storage between calls, while `out` is
        // only appended to.
        _contacts.clear();
        _bullet.contacts(_shape, where, _filter, _contacts);
        for (const RawContact& c : _contacts) out.push_back({bt::toGlm(c.normal), c.depth});
    }

private:
    BulletWorld& _bullet;
    btConvexShape& _shape;
    const QueryFilter& _filter;
    std::vector<RawContact> _contacts;
};

}  // namespace

// Sizes in world units for the motor. The wider of the x and z scales sets the radius, and the
// height never drops below two radii: radius 0.5 and height 2 under scale (3, 1, 1) give radius
// 1.5 and height 3, a sphere. Step offset and skin width are not scaled.
MotorSettings CharacterController::settings() const {
    const Vector3 s = glm::abs(transform().lossyScale());
    MotorSettings m;
    m.radius = std::max(_radius * std::max(s.x, s.z), 1e-3f);
    m.height = std::max(_height * s.y, 2.0f * m.radius);
    m.stepOffset = std::max(_stepOffset, 0.0f);
    m.slopeLimit = _slopeLimit;
    m.skinWidth = _skinWidth;
    m.minMoveDistance = _minMoveDistance;
    return m;
}

ShapeDesc CharacterController::shapeDesc() const {
    ShapeDesc d;
    d.kind = ShapeKind::Capsule;
    d.centre = _center;
    d.radius = _radius;
    d.height = _height;
    d.axis = 1;
    return d;
}

void CharacterController::setHeight(float h) {
    _height = std::max(h, 0.0f);
    shapeChanged();
}

void CharacterController::setRadius(float r) {
    _radius = std::max(r, 0.0f);
    shapeChanged();
}

void CharacterController::setCenter(const Vector3& c) {
    _center = c;
    shapeChanged();
}

void CharacterController::setDetectCollisions(bool on) {
    if (_detectCollisions == on) return;
    _detectCollisions = on;
    shapeChanged();
}

// The ground's movement since it was last seen, applied to the capsule as a rigid carry: the
// capsule keeps its place on the ground instead of sweeping there, so a rising floor never
// pushes it through, and a falling one never leaves it behind in the air.
void CharacterController::rideGround() {
    Collider* ground = _ground.get();
    if (!ground || !_isGrounded || !ground->isActiveAndEnabled()) return;
    const Matrix4 now = ground->transform().localToWorldMatrix();
    // The exact comparison leaves a character on still ground untouched, without the rounding a
    // matrix times its own inverse would bring in.
    if (now == _groundPose) return;
    // Takes a world point from where it was on the old ground pose to the same place on the new
    // one: a floor that slid from x = 0 to x = 2 takes a character at x = 1 to x = 3.
    const Matrix4 carry = now * glm::inverse(_groundPose);
    Transform& t = transform();
    t.setPosition(Vector3(carry * glm::vec4(t.position(), 1.0f)));
    // Only the heading is taken from the ground, so a tilting floor does not lean the character. A
    // quarter turn about y sends +z to +x, and atan2(1, 0) gives 90 degrees.
    const Vector3 forward = glm::mat3(carry) * Vector3(0.0f, 0.0f, 1.0f);
    const float yaw = glm::degrees(std::atan2(forward.x, forward.z));
    if (std::abs(yaw) > 1e-4f) t.setRotation(math::euler({0.0f, yaw, 0.0f}) * t.rotation());
    _groundPose = now;
}

void CharacterController::findGround(MotorWorld& motorWorld, const Vector3& centre, const MotorSettings& s) {
    // Cleared first, so being airborne or finding nothing below leaves no ground to ride.
    _ground = nullptr;
    if (!_isGrounded) return;
    MotorSweep below;
    // From the centre down past the capsule's bottom: height 2, skin 0.1 and step 0.3 give a ray
    // of 1.4. The 0.05 floor keeps some reach when the step offset is zero.
    const Vector3 reach(0.0f, s.height * 0.5f + s.skinWidth + std::max(s.stepOffset, 0.05f), 0.0f);
    if (!motorWorld.ray(centre, centre - reach, below) || !below.collider) return;
    auto* ground = static_cast<Collider*>(const_cast<void*>(below.collider));
    _ground = ground;
    _groundPose = ground->transform().localToWorldMatrix();
}

uint32_t CharacterController::move(const Vector3& motion) {
    // A disabled controller keeps the velocity, flags and grounded state of its last move.
    if (!isActiveAndEnabled()) return CollisionNone;
    PhysicsWorld& physics = world().system<PhysicsWorld>();
    // Must come before the start position is read below, so that the sweep begins where the ground
    // has carried the character.
    rideGround();
    physics.synchronize();
    physics.placeStandalone(*this);  // code may have set our position since the last move

    const MotorSettings s = settings();
    // Bullet wants the length between the cap centres, not the full height: radius 0.5 and height
    // 2 give 1.
    btCapsuleShape capsule(s.radius, std::max(s.height - 2.0f * s.radius, 0.0f));
    QueryFilter filter;
    filter.mask = physics.bullet().layers().row(gameObject().layer());
    filter.triggers = false;
    // The capsule may start out touching or inside something, and those colliders must still be
    // seen.
    filter.ignoreContaining = false;
    filter.ignore = _body->inWorld ? _body->object.get() : nullptr;
    // With collision detection off, things that never move still block the character.
    filter.staticOnly = !_detectCollisions;
    filter.ignorePart = &underOwnObject;
    filter.ignoreContext = &transform();
    ControllerWorld motorWorld(physics.bullet(), capsule, filter);

    const Vector3 base = transform().position();
    const Vector3 centre = base + transform().rotation() * (_center * transform().lossyScale());
    MotorResult result = moveCharacter(centre, motion, s, _isGrounded, motorWorld);
    const Vector3 moved = result.centre - centre;
    transform().setPosition(base + moved);
    physics.placeStandalone(*this);

    const float dt = world().clock().deltaTime;
    // This is the distance really covered, so walking into a wall gives less than was asked for.
    // The ride on the ground is not counted, because `base` was read after it.
    _velocity = dt > 0.0f ? moved / dt : Vector3(0.0f);
    _collisionFlags = result.flags;
    _isGrounded = result.grounded();
    findGround(motorWorld, result.centre, s);

    // Report the touches now, still inside the move; handlers may disable or destroy anything.
    std::vector<Handle<Collider>> touched;
    // Kept index for index with result.touches, which is why a collider that has died is skipped
    // below and not erased.
    for (const MotorTouch& t : result.touches) touched.emplace_back(static_cast<Collider*>(const_cast<void*>(t.collider)));
    const Vector3 direction = math::normalized(motion);
    const float length = glm::length(motion);
    Handle<CharacterController> self(this);
    for (size_t i = 0; i < touched.size() && self; ++i) {
        Collider* other = touched[i].get();
        if (!other) continue;
        ControllerColliderHit hit;
        hit.controller = this;
        hit.collider = other;
        hit.rigidbody = other->attachedRigidbody();
        hit.gameObject = &other->gameObject();
        hit.transform = &other->transform();
        hit.point = result.touches[i].point;
        hit.normal = result.touches[i].normal;
        hit.moveDirection = direction;
        hit.moveLength = length;
        GameObject& own = gameObject();
        if (!own.activeInHierarchy()) break;
        // Receivers are gathered before any is called, since a handler may change the component
        // list. Each is looked up and checked again just before its call.
        std::vector<Handle<Component>> receivers;
        for (const auto& c : own.components())
            if (c->type().hasPhase(PhaseControllerHit) && c->isActiveAndEnabled()) receivers.emplace_back(c.get());
        for (auto& h : receivers)
            if (Component* c = h.get(); c && c->isActiveAndEnabled())
                static_cast<Behaviour*>(c)->onControllerColliderHit(hit);
    }
    return _collisionFlags;
}

}  // namespace zz
