#pragma once
// The character controller's movement as a pure function of the capsule's state, the
// requested displacement and a world that answers sweeps. It knows nothing of Bullet or of
// game objects, so it can be driven by the physics world or by a test world alike.
#include "engine/core/Math.h"
#include <cstdint>
#include <vector>

namespace zz {

enum CollisionFlags : uint32_t {
    CollisionNone = 0,
    CollisionSides = 1u << 0,
    CollisionAbove = 1u << 1,
    CollisionBelow = 1u << 2,
};

struct MotorSettings {
    float radius = 0.5f;
    float height = 2.0f;        // end to end, including the caps
    float stepOffset = 0.3f;    // highest ledge climbed without jumping
    float slopeLimit = 45.0f;   // steepest walkable ground, degrees
    float skinWidth = 0.02f;    // gap kept between the capsule and what it touches
    float minMoveDistance = 0.0f;
};

// What the world reports for a sweep of the capsule from one centre to another.
struct MotorSweep {
    bool hit = false;
    float fraction = 1.0f;  // along the sweep, 0..1
    Vector3 point{0.0f};
    Vector3 normal{0.0f};
    const void* collider = nullptr;
};

struct MotorPush {
    Vector3 direction{0.0f};  // away from the touched thing
    float depth = 0.0f;
};

class MotorWorld {
public:
    virtual ~MotorWorld() = default;
    // Sweeps the capsule (as currently sized) from centre `from` to centre `to`.
    virtual MotorSweep sweep(const Vector3& from, const Vector3& to) = 0;
    // Where the capsule at `centre` overlaps something, how to get out of it.
    virtual void penetrations(const Vector3& centre, std::vector<MotorPush>& out) = 0;
    // A thin ray, for reading the surface just beyond a contact.
    virtual bool ray(const Vector3& from, const Vector3& to, MotorSweep& out) = 0;
};

struct MotorTouch {
    const void* collider = nullptr;
    Vector3 point{0.0f};
    Vector3 normal{0.0f};
};

struct MotorResult {
    Vector3 centre{0.0f};
    uint32_t flags = CollisionNone;
    std::vector<MotorTouch> touches;  // each touched collider once, in the order first touched

    bool grounded() const { return (flags & CollisionBelow) != 0; }
};

// Moves the capsule whose centre is at `centre` by `motion`: pushes it out of anything it
// overlaps, slides along what it meets, climbs ledges up to the step offset when it started
// on the ground, refuses ground
// steeper than the slope limit, and when it started on the ground follows the ground down
// by up to the step offset.
MotorResult moveCharacter(const Vector3& centre, const Vector3& motion, const MotorSettings& settings,
                          bool wasGrounded, MotorWorld& world);

}  // namespace zz
