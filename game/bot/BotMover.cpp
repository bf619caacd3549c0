#include "game/bot/BotMover.h"
#include "engine/core/World.h"
#include "engine/navigation/NavigationSystem.h"
#include <cmath>

namespace game {

namespace {

constexpr float kCornerReached = 0.35f;  // m: a corner this near is passed
constexpr double kRepath = 1.0;          // s between fresh paths to the same goal
constexpr float kStraightReach = 4.0f;   // m: a goal off the mesh this near is walked to straight
constexpr float kFloorGap = 1.6f;        // m: feet this far above or below stand on another floor
constexpr double kStuckAfter = 1.5;      // s without headway
constexpr double kSidestep = 0.7;        // s of sidestepping
constexpr float kHeadway = 0.4;          // m that count as moving on

}  // namespace

bool BotMover::near(const zz::Vector3& feet, const zz::Vector3& goal, float radius) {
    return glm::length(flat(goal - feet)) <= radius && std::fabs(goal.y - feet.y) < kFloorGap;
}

void BotMover::reset() {
    _path = {};
    _pathGoal = zz::Vector3(1e9f);
    _walking = false;
}

float BotMover::pathLength(zz::World& world, const zz::Vector3& feet, const zz::Vector3& goal) {
    const zz::NavPath path = world.system<zz::NavigationSystem>().calculatePath(feet, goal);
    if (path.status != zz::NavPathStatus::Complete || path.corners.empty()) return -1.0f;
    if (!near(path.corners.back(), goal, 0.8f)) return -1.0f;
    return path.length();
}

void BotMover::refreshPath(zz::World& world, const zz::Vector3& feet, const zz::Vector3& goal, double now) {
    if (glm::distance(goal, _pathGoal) < 0.5f && now - _pathTime < kRepath) return;
    auto& nav = world.system<zz::NavigationSystem>();
    // A goal off the mesh (the lift's floor): the way leads to the nearest point on it.
    const auto onMesh = nav.samplePosition(goal, kStraightReach);
    _pathTarget = onMesh ? onMesh->position : goal;
    _path = nav.calculatePath(feet, _pathTarget);
    _pathGoal = goal;
    _pathTime = now;
}

zz::Vector3 BotMover::nextCorner(const zz::Vector3& feet, const zz::Vector3& goal) {
    const bool usable = _path.status != zz::NavPathStatus::Invalid && _path.corners.size() >= 2;
    const bool endsThere = usable && near(_path.corners.back(), _pathTarget, 0.8f);
    if (endsThere) _lastGood = feet;
    // At the edge of the mesh nearest to a goal off it: the rest of the way is straight on.
    const bool offMesh = glm::length(flat(goal - _pathTarget)) > 0.3f;
    if (offMesh && near(feet, _pathTarget, 1.2f)) return goal;
    if (!endsThere && near(feet, goal, kStraightReach)) return goal;
    // A way that ends where it starts, or none, far from the goal: the feet stand on a scrap of
    // mesh cut off by furniture; back to where a whole way was last found.
    const bool goesNowhere = !usable || near(_path.corners.back(), feet, 0.6f);
    if (!endsThere && goesNowhere && _lastGood.x < 1e8f && !near(feet, _lastGood, 0.3f)) return _lastGood;
    if (!usable) return goal;
    for (size_t i = 1; i < _path.corners.size(); ++i)
        if (glm::length(flat(_path.corners[i] - feet)) > kCornerReached) return _path.corners[i];
    // Past the last corner: straight on to the goal, off the mesh when it is.
    return endsThere ? goal : _path.corners.back();
}

void BotMover::trackProgress(const zz::Vector3& feet, double now) {
    if (!_walking || glm::length(flat(feet - _progressAt)) > kHeadway) {
        _progressAt = feet;
        _lastProgress = now;
    }
}

zz::Vector3 BotMover::unstick(const zz::Vector3& direction, double now) {
    if (now < _sidestepUntil) {
        const float side = (_sidesteps % 2) ? 1.0f : -1.0f;
        const zz::Vector3 across(-direction.z * side, 0.0f, direction.x * side);
        return zz::math::normalized(across - direction * 0.5f);
    }
    if (now - _lastProgress > kStuckAfter) {
        ++_sidesteps;
        _sidestepUntil = now + kSidestep;
        _lastProgress = now;
    }
    return direction;
}

zz::Vector3 BotMover::steer(zz::World& world, const zz::Vector3& feet, const zz::Vector3& goal, double now) {
    trackProgress(feet, now);
    if (near(feet, goal, 0.2f)) {
        _walking = false;
        return zz::Vector3(0.0f);
    }
    refreshPath(world, feet, goal, now);
    const zz::Vector3 direction = zz::math::normalized(flat(nextCorner(feet, goal) - feet));
    _walking = true;
    return unstick(direction, now);
}

}  // namespace game
