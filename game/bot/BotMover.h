#pragma once
// Finding the way for the bot: a navigation-mesh path from the feet to a goal, kept while the
// goal stays put and refreshed now and then (doors open, the lift arrives), and the direction
// to walk in along it. The last metres to a goal off the mesh (inside the lift's car) are
// walked straight. A body that stops moving while it should walk sidesteps for a moment.
#include "engine/core/Math.h"
#include "engine/navigation/NavMesh.h"

namespace zz {
class World;
}

namespace game {

class BotMover {
public:
    // The horizontal unit direction to walk in from `feet` towards `goal` (zero when there).
    zz::Vector3 steer(zz::World& world, const zz::Vector3& feet, const zz::Vector3& goal, double now);
    // `v` laid on the floor's plane (its height dropped).
    static zz::Vector3 flat(zz::Vector3 v) {
        v.y = 0.0f;
        return v;
    }
    // Whether `feet` stands within `radius` of `goal` on the floor's plane and on its floor.
    static bool near(const zz::Vector3& feet, const zz::Vector3& goal, float radius);
    // The walking length of the way to `goal`, or a negative number when there is none.
    static float pathLength(zz::World& world, const zz::Vector3& feet, const zz::Vector3& goal);
    // Forget the path (a new goal, a new scene).
    void reset();

private:
    void refreshPath(zz::World& world, const zz::Vector3& feet, const zz::Vector3& goal, double now);
    zz::Vector3 nextCorner(const zz::Vector3& feet, const zz::Vector3& goal);
    zz::Vector3 unstick(const zz::Vector3& direction, double now);
    void trackProgress(const zz::Vector3& feet, double now);

    zz::NavPath _path;
    zz::Vector3 _pathGoal{1e9f};
    zz::Vector3 _pathTarget{1e9f};  // the goal, or the nearest point on the mesh to it
    double _pathTime = -1e9;
    bool _walking = false;
    zz::Vector3 _progressAt{1e9f};
    double _lastProgress = 0.0;
    zz::Vector3 _lastGood{1e9f};  // where the feet last had a whole way to their goal
    double _sidestepUntil = -1.0;
    int _sidesteps = 0;
};

}  // namespace game
