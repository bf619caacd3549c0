// Reads the static physics colliders of a world into bake input.
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshObstacle.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace zz {

namespace {

// Whether a collider belongs to the level rather than to something that moves.
bool isStatic(const Collider& c) {
    if (!c.isActiveAndEnabled() || c.isTrigger()) return false;
    // Asked of the hierarchy, not of physics, which links bodies only at its next step.
    if (c.getComponentInParent<Rigidbody>()) return false;
    // An agent's own body walks on the mesh; it must not cut a hole into it.
    if (c.getComponentInParent<NavMeshAgent>()) return false;
    return true;
}

void addCollider(NavBuildInput& in, const Collider& c) {
    const Matrix4& world = c.transform().localToWorldMatrix();
    if (auto* box = dynamic_cast<const BoxCollider*>(&c)) {
        in.addBox(world, box->center(), box->size() * 0.5f);
    } else if (auto* sphere = dynamic_cast<const SphereCollider*>(&c)) {
        in.addSphere(sphere->worldCenter(), sphere->worldRadius());
    } else if (auto* capsule = dynamic_cast<const CapsuleCollider*>(&c)) {
        // Scale as the physics shape does: the axis scale stretches the height, the largest
        // other scale widens the radius. The rotation and position come from the object.
        const Vector3 s = glm::abs(c.transform().lossyScale());
        const int axis = std::clamp(capsule->direction(), 0, 2);
        float across = 0.0f;
        for (int i = 0; i < 3; ++i)
            if (i != axis) across = std::max(across, s[i]);
        const Matrix4 placed = glm::translate(Matrix4(1.0f), c.transform().position()) *
                               glm::mat4_cast(c.transform().rotation());
        in.addCapsule(placed, capsule->center() * s, capsule->radius() * across, capsule->height() * s[axis],
                      axis);
    } else if (auto* mesh = dynamic_cast<const MeshCollider*>(&c)) {
        if (const auto& tri = mesh->sharedMesh()) in.addMesh(tri->vertices, tri->indices, world, false);
    }
}

}  // namespace

NavBuildInput collectStaticGeometry(World& world) {
    NavBuildInput in;
    for (Collider* c : world.findObjectsOfType<Collider>())
        if (isStatic(*c)) addCollider(in, *c);
    // Shut or open now, every door keeps polygons of its own.
    for (NavMeshObstacle* o : world.findObjectsOfType<NavMeshObstacle>(true)) in.doorways.push_back(o->doorway());
    return in;
}

}  // namespace zz
