#pragma once
#include "engine/navigation/NavCornerFinder.h"
#include "engine/navigation/NavCorridor.h"
#include "engine/navigation/NavMesh.h"
#include <glm/glm.hpp>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace zz {

// Movement settings of one agent. Defaults are the usual ones for a human-sized walker.
struct NavAgentParams {
    float radius = 0.5f;            // [Units: m] kept between agents
    float height = 2.0f;            // [Units: m] agents further apart vertically ignore each other
    float speed = 3.5f;             // [Units: m/s] top speed along the path
    float acceleration = 8.0f;      // [Units: m/s^2] how fast the velocity follows the path
    float angularSpeed = 120.0f;    // [Units: degrees/s] turn rate when the agent turns its object
    float stoppingDistance = 0.0f;  // [Units: m] the agent stops this far before the destination
    bool autoBraking = true;        // slow down so as to stop at the destination
};

// One agent's position on a navigation mesh and its path, followed through a path corridor.
// The agent owns its position; whoever shows it (an object's transform) copies it. Everything
// here is neutral while the agent is off the mesh: no path, zero vectors, infinite remaining
// distance.
class NavAgentCore {
public:
    NavAgentParams params;

    NavAgentCore();
    ~NavAgentCore();
    NavAgentCore(const NavAgentCore&) = delete;
    NavAgentCore& operator=(const NavAgentCore&) = delete;

    // Puts the agent on the mesh at the point nearest to feet; false (and off the mesh) if none.
    // Clears the path and the velocity.
    bool place(NavMesh& mesh, const glm::vec3& feet);
    void removeFromMesh();
    // The mesh under the agent was replaced (a rebake) or removed (null): the path is stale
    // until the agent's next step puts it on the new mesh and asks for its path again.
    void meshReplaced(NavMesh* mesh);
    // Moves the agent to feet along the mesh surface (someone moved its object a little), or
    // places it anew when the jump is long. Keeps the path.
    void follow(const glm::vec3& feet);

    // Asks for a path; it is computed in the agent's next step. False when off the mesh.
    bool setDestination(const glm::vec3& target);
    void resetPath();
    void setStopped(bool stopped) { _stopped = stopped; }
    bool isStopped() const { return _stopped; }
    // Overrides the velocity of the next step: its length becomes the speed, the path still
    // gives the direction. Without a path to follow it moves the agent as given.
    void setVelocity(const glm::vec3& v);

    bool isOnNavMesh() const { return _mesh != nullptr; }
    NavMesh* mesh() const { return _mesh; }
    bool pathPending() const { return _pending.has_value(); }
    bool hasPath() const { return isOnNavMesh() && _hasPath; }
    bool isPathStale() const;
    NavPathStatus pathStatus() const;
    glm::vec3 position() const { return isOnNavMesh() ? _pos : glm::vec3(0.0f); }
    glm::vec3 velocity() const { return isOnNavMesh() ? _vel : glm::vec3(0.0f); }
    glm::vec3 desiredVelocity() const { return isOnNavMesh() ? _desired : glm::vec3(0.0f); }
    glm::vec3 steeringTarget() const;
    glm::vec3 destination() const { return isOnNavMesh() ? _destination : glm::vec3(0.0f); }
    // Length of the rest of the path along its corners; infinite without a path.
    float remainingDistance() const;
    // The path's corners from the agent's position to its end.
    std::vector<glm::vec3> pathCorners() const;

    // Stepping, driven by stepNavAgents: steer, then (after separation) move.
    void steer(float dt);
    void move(float dt);
    void endFrame() { _velocityOverride.reset(); }
    // Asks the processor for what this agent's next steer, or its next move, reads (a hint only).
    void prefetchForSteer() const;
    void prefetchForMove() const;
    glm::vec3& candidate() { return _candidate; }

private:
    void computePath(const glm::vec3& target);
    void refreshCorners();
    void relocateAfterMeshChange();

    // What every step reads comes first, the corridor next, the corner finder's keepings last.
    NavMesh* _mesh = nullptr;
    glm::vec3 _pos{0.0f}, _vel{0.0f}, _desired{0.0f}, _candidate{0.0f}, _destination{0.0f};
    bool _hasPath = false, _stopped = false, _arrived = false, _stale = false;
    NavPathStatus _status = NavPathStatus::Invalid;
    static constexpr int kMaxCorners = 4;
    float _corners[kMaxCorners * 3] = {};
    unsigned char _cornerFlags[kMaxCorners] = {};
    int _cornerCount = 0;
    float _optimizeTimer = 0.0f;
    mutable float _remainingCache = -1.0f;
    uint64_t _doorwaySerial = 0;  // of the mesh when the path was computed
    std::optional<glm::vec3> _pending;
    std::optional<glm::vec3> _velocityOverride;
    NavCorridor _corridor;
    mutable NavCornerFinder _cornerFinder;
};

// Reused buffers for stepping many agents.
struct NavAgentScratch {
    struct Body {
        glm::vec3 position;  // the candidate of this step
        float radius, height;
        const NavMesh* mesh;  // null off the mesh
    };
    std::vector<Body> bodies;
    std::vector<glm::vec3> displacement;
    std::vector<int> neighbourStart;  // agent i's neighbours: neighbourList[start[i], start[i + 1])
    std::vector<int> neighbourList;
    // For each entry of neighbourList (agent i's neighbour j), the entry of j's list that names
    // i, or -1: the two see one push, mirrored.
    std::vector<int> mirror;
    std::vector<glm::vec2> push;  // each entry's push in the present round, x and z
    std::vector<unsigned char> pushes;  // whether it pushes at all
    // The agents sorted by grid cell: a plain grid over the cells they occupy, or (spread far)
    // a hashed one.
    bool dense = true;
    int gridX = 0, gridZ = 0, gridWidth = 0, gridDepth = 0;
    std::vector<std::pair<int, int>> bodyCells;  // each agent's cell (x, z)
    std::vector<int> bodyCellIds;                // and its index in the grid
    std::vector<int64_t> cellKeys;               // hashed grid: the cells by index
    std::vector<int> cellSlots;                  // hashed grid: open-addressed table of the cells
    size_t cellMask = 0;
    std::vector<int> cellStart, cellFill;
    std::vector<int> order;    // agent indices by cell
    // Their bodies in the same order, one array per field (and a few far-away ones past the
    // end), so the neighbour search tests several at once.
    std::vector<float> sortedX, sortedY, sortedZ, sortedRadius, sortedHeight;
    std::vector<const NavMesh*> sortedMesh;
};

// Pushes overlapping agents' candidates apart (the part of a step between steering and
// moving): a few relaxation rounds, each agent pushed by at most 12 neighbours, the nearest
// cells first.
void separateNavAgents(std::span<NavAgentCore* const> agents, NavAgentScratch& scratch);

// Advances every agent by dt: path requests, steering, separation from each other, movement
// along the mesh surface. Long frames are cut into steps of at most 50 ms.
void stepNavAgents(std::span<NavAgentCore* const> agents, float dt, NavAgentScratch& scratch);

}  // namespace zz
