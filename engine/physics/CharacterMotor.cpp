#include "engine/physics/CharacterMotor.h"
#include <algorithm>
#include <cmath>

namespace zz {

namespace {

constexpr int kMaxSlides = 5;
constexpr int kMaxPushes = 4;
constexpr float kTiny = 1e-5f;
constexpr Vector3 kUp{0.0f, 1.0f, 0.0f};
constexpr float kProbeInset = 0.02f;   // how far beyond a contact the ground is probed
constexpr float kProbeHeight = 0.05f;  // and from how high above it

enum class Pass { Up, Across, Down };

// One way of carrying out part of a move; only the accepted attempt counts.
struct Attempt {
    explicit Attempt(const Vector3& start) : centre(start) {}
    Vector3 centre{0.0f};
    uint32_t flags = CollisionNone;
    std::vector<MotorTouch> touches;
    bool blocked = false;  // something too steep to walk on stopped the motion
};

class Mover {
public:
    Mover(const MotorSettings& s, MotorWorld& world, bool canStep)
        : _s(s),
          _canStep(canStep),
          _world(world),
          _gap(std::max(s.skinWidth, 1e-4f)),
          _minWalkableY(std::cos(std::clamp(s.slopeLimit, 0.0f, 90.0f) * math::kDegToRad) - 1e-4f),
          _halfSegment(std::max(s.height * 0.5f - s.radius, 0.0f)) {}

    bool walkable(const Vector3& normal) const { return normal.y >= _minWalkableY; }

    // Whether the capsule can stand where `hit` touches it from below. Resting on the edge of
    // a ledge gives a slanted contact normal; the surface just beyond the contact tells an
    // edge (flat on top) from a steep slope.
    bool standable(const MotorSweep& hit, const Vector3& centre) {
        if (walkable(hit.normal)) return true;
        if (hit.point.y > centre.y - _halfSegment) return false;  // not under the capsule
        Vector3 out(hit.point.x - centre.x, 0.0f, hit.point.z - centre.z);
        if (glm::length(out) < kTiny) return false;
        const Vector3 probe = hit.point + glm::normalize(out) * kProbeInset;
        MotorSweep ground;
        if (!_world.ray(probe + kUp * kProbeHeight, probe - kUp * kProbeHeight, ground)) return false;
        return walkable(ground.normal);
    }

    Vector3 depenetrate(Vector3 centre) {
        std::vector<MotorPush> pushes;
        for (int i = 0; i < kMaxPushes; ++i) {
            pushes.clear();
            _world.penetrations(centre, pushes);
            auto deepest = std::max_element(pushes.begin(), pushes.end(),
                                            [](const MotorPush& a, const MotorPush& b) { return a.depth < b.depth; });
            if (deepest == pushes.end() || deepest->depth < 1e-4f) break;
            centre += math::normalized(deepest->direction) * (deepest->depth + _gap * 0.5f);
        }
        return centre;
    }

    // Sweeps by `offset` and stops a skin width short; returns the distance travelled.
    float advance(Vector3& centre, const Vector3& offset, MotorSweep& hit) {
        const float length = glm::length(offset);
        if (length < kTiny) {
            hit = {};
            return 0.0f;
        }
        const Vector3 dir = offset / length;
        hit = _world.sweep(centre, centre + dir * (length + _gap));
        const float travel = hit.hit ? std::clamp(hit.fraction * (length + _gap) - _gap, 0.0f, length) : length;
        centre += dir * travel;
        return travel;
    }

    void record(Attempt& a, const MotorSweep& hit, const Vector3& centre) const {
        const float along = hit.point.y - centre.y;
        if (along <= -_halfSegment + 1e-3f && hit.normal.y > 1e-3f)
            a.flags |= CollisionBelow;
        else if (along >= _halfSegment - 1e-3f && hit.normal.y < -1e-3f)
            a.flags |= CollisionAbove;
        else
            a.flags |= CollisionSides;
        addTouch(a.touches, {hit.collider, hit.point, hit.normal});
    }

    static void addTouch(std::vector<MotorTouch>& touches, const MotorTouch& t) {
        for (const MotorTouch& seen : touches)
            if (seen.collider == t.collider) return;
        touches.push_back(t);
    }

    void slide(Attempt& a, const Vector3& motion, Pass pass) {
        Vector3 remaining = motion;
        for (int i = 0; i < kMaxSlides; ++i) {
            const float length = glm::length(remaining);
            if (length < kTiny) break;
            const Vector3 dir = remaining / length;
            MotorSweep hit;
            const float travel = advance(a.centre, remaining, hit);
            if (!hit.hit) break;
            record(a, hit, a.centre);
            remaining = dir * (length - travel);
            Vector3 n = hit.normal;
            if (pass == Pass::Down && standable(hit, a.centre)) break;  // standing: no sliding down walkable ground
            if (pass == Pass::Across && !walkable(n)) {
                // Too steep to climb: treat it as a wall so the slide cannot lift us up it.
                a.blocked = true;
                n.y = 0.0f;
                if (glm::length(n) < kTiny) break;
                n = glm::normalize(n);
            }
            remaining -= n * glm::dot(remaining, n);
            if (glm::dot(remaining, motion) <= 0.0f) break;
        }
    }

    Attempt across(const Attempt& from, const Vector3& horizontal) {
        Attempt plain(from.centre);
        slide(plain, horizontal, Pass::Across);
        if (!plain.blocked || !_canStep || _s.stepOffset <= 0.0f) return plain;

        // Blocked by something steep: try again a step higher and settle onto what is there.
        Attempt stepped(from.centre);
        MotorSweep hit;
        const float lift = advance(stepped.centre, kUp * _s.stepOffset, hit);

        if (lift < kTiny) return plain;
        slide(stepped, horizontal, Pass::Across);
        advance(stepped.centre, -kUp * lift, hit);
        // Only ground within the step offset of where the feet started counts as a step.
        const float footStart = from.centre.y - _s.height * 0.5f;
        if (!hit.hit || hit.point.y > footStart + _s.stepOffset + 1e-3f || !standable(hit, stepped.centre)) return plain;
        record(stepped, hit, stepped.centre);
        const Vector3 dir = glm::normalize(horizontal);
        const float plainProgress = glm::dot(plain.centre - from.centre, dir);
        const float steppedProgress = glm::dot(stepped.centre - from.centre, dir);
        return steppedProgress > plainProgress + 1e-4f ? stepped : plain;
    }

    void merge(Attempt& total, const Attempt& part) const {
        total.centre = part.centre;
        total.flags |= part.flags;
        for (const MotorTouch& t : part.touches) addTouch(total.touches, t);
    }

    void snapDown(Attempt& total) {
        Vector3 probe = total.centre;
        MotorSweep hit;
        advance(probe, -kUp * _s.stepOffset, hit);
        if (!hit.hit || !standable(hit, probe)) return;
        total.centre = probe;
        record(total, hit, total.centre);
    }

private:
    const MotorSettings& _s;
    bool _canStep;  // only a character standing on something climbs ledges
    MotorWorld& _world;
    float _gap;
    float _minWalkableY;
    float _halfSegment;
};

}  // namespace

MotorResult moveCharacter(const Vector3& centre, const Vector3& motion, const MotorSettings& settings,
                          bool wasGrounded, MotorWorld& world) {
    MotorResult result;
    result.centre = centre;
    const float length = glm::length(motion);
    if (length > 0.0f && length < settings.minMoveDistance) return result;

    Mover mover(settings, world, wasGrounded);
    Attempt total(mover.depenetrate(centre));
    const float vertical = motion.y;
    const Vector3 horizontal(motion.x, 0.0f, motion.z);

    if (vertical > 0.0f) mover.slide(total, kUp * vertical, Pass::Up);
    if (glm::length(horizontal) > kTiny) mover.merge(total, mover.across(total, horizontal));
    if (vertical < 0.0f) mover.slide(total, kUp * vertical, Pass::Down);
    if (wasGrounded && vertical <= 0.0f && !(total.flags & CollisionBelow) && settings.stepOffset > 0.0f)
        mover.snapDown(total);

    result.centre = total.centre;
    result.flags = total.flags;
    result.touches = std::move(total.touches);
    return result;
}

}  // namespace zz
