#pragma once
#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/navigation/NavAgentCore.h"

namespace zz {

class NavigationSystem;

// Walks its object over the scene's navigation mesh. The agent keeps its own position on the
// mesh; with updatePosition on it copies that position (raised by baseOffset) to the object
// every frame, with it off the object stays where game code puts it while the agent's position
// still advances. With updateRotation on it turns the object towards its motion.
// While disabled or off the mesh every call does nothing and every reading is neutral
// (no path, zero vectors, infinite remaining distance).
class NavMeshAgent : public Behaviour {
    ZZ_COMPONENT(NavMeshAgent, Behaviour)

    NavMeshAgent();
    ~NavMeshAgent() override;

    // --- path ---
    // Asks for a path to target, computed at the agent's next update. False when it cannot.
    bool setDestination(const Vector3& target);
    Vector3 destination() const;
    void resetPath();
    bool pathPending() const;
    bool hasPath() const;
    bool isPathStale() const;
    NavPathStatus pathStatus() const;
    float remainingDistance() const;
    Vector3 steeringTarget() const;
    std::vector<Vector3> pathCorners() const;

    // --- movement ---
    bool isStopped() const { return live() && _core.isStopped(); }
    void setIsStopped(bool stopped);
    void stop() { setIsStopped(true); }
    void resume() { setIsStopped(false); }
    Vector3 desiredVelocity() const;
    Vector3 velocity() const;
    // Root motion writes this every frame: its length is the speed of the next move.
    void setVelocity(const Vector3& v);
    // The agent's own simulated position, raised by baseOffset.
    Vector3 nextPosition() const;
    bool isOnNavMesh() const;
    // Moves the agent to the mesh point nearest to position; clears the path. False off the mesh.
    bool warp(const Vector3& position);

    // --- settings ---
    float speed() const { return _speed; }
    void setSpeed(float v) { _speed = v; }
    float acceleration() const { return _acceleration; }
    void setAcceleration(float v) { _acceleration = v; }
    float angularSpeed() const { return _angularSpeed; }
    void setAngularSpeed(float v) { _angularSpeed = v; }
    float stoppingDistance() const { return _stoppingDistance; }
    void setStoppingDistance(float v) { _stoppingDistance = v; }
    bool autoBraking() const { return _autoBraking; }
    void setAutoBraking(bool v) { _autoBraking = v; }
    float radius() const { return _radius; }
    void setRadius(float v) { _radius = v; }
    float height() const { return _height; }
    void setHeight(float v) { _height = v; }
    // Height of the object above the mesh surface.
    float baseOffset() const { return _baseOffset; }
    void setBaseOffset(float v) { _baseOffset = v; }
    bool updatePosition() const { return _updatePosition; }
    void setUpdatePosition(bool v);
    bool updateRotation() const { return _updateRotation; }
    void setUpdateRotation(bool v) { _updateRotation = v; }

    // --- driven by NavigationSystem ---
    NavAgentCore& core() { return _core; }
    void beforeStep(NavMesh* mesh);
    void afterStep(float dt);

protected:
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    bool live() const { return isActiveAndEnabled() && _core.isOnNavMesh(); }
    Vector3 feet() const;
    bool movedSinceWritten() const;
    void tryPlace(NavMesh* mesh);

    // Designer fields; defaults are those of a human-sized walker.
    float _radius = 0.5f;
    float _height = 2.0f;
    float _baseOffset = 0.0f;
    float _speed = 3.5f;
    float _acceleration = 8.0f;
    float _angularSpeed = 120.0f;
    float _stoppingDistance = 0.0f;
    bool _autoBraking = true;
    bool _updatePosition = true;
    bool _updateRotation = true;

    void syncParams();
    NavAgentCore _core;
    bool _registered = false;
    bool _mover = false;
    uint64_t _triedMesh = 0;     // serial of the mesh placement was last tried on
    Vector3 _written{0.0f};      // the object position the agent last wrote
    bool _hasWritten = false;
    NavigationSystem* _system = nullptr;
};

}  // namespace zz
