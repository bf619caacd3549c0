#pragma once
// Building Bullet shapes for our collider kinds, with the object's scale baked in.
#include "engine/core/Asset.h"
#include "engine/core/Math.h"
#include <LinearMath/btTransform.h>
#include <cstdint>
#include <memory>
#include <vector>

class btCollisionShape;
class btStridingMeshInterface;

namespace zz {

// Triangles for a mesh collider, in the object's local space. `uvs` is either empty or has
// one entry per vertex; hits on the mesh then report the texture coordinate. Made in code
// (level geometry, baked copies of skinned meshes) and shared by name through Assets.
struct TriangleMesh : Asset {
    std::vector<Vector3> vertices;
    std::vector<uint32_t> indices;  // three per triangle
    std::vector<Vector2> uvs;

    int triangleCount() const { return static_cast<int>(indices.size() / 3); }
};

enum class ShapeKind : uint8_t { Box, Sphere, Capsule, Mesh };

// Everything a collider knows about its shape, in the object's local (unscaled) space.
struct ShapeDesc {
    ShapeKind kind = ShapeKind::Box;
    Vector3 centre{0.0f};
    Vector3 size{1.0f};    // box
    float radius = 0.5f;   // sphere, capsule
    float height = 2.0f;   // capsule, end to end including both caps
    int axis = 1;          // capsule: 0 = x, 1 = y, 2 = z
    std::shared_ptr<const TriangleMesh> mesh;
};

// A shape ready for Bullet: `offset` places it in the object's frame (centre times scale).
struct BuiltShape {
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btStridingMeshInterface> meshInterface;
    std::vector<Vector3> scaledVertices;  // storage the mesh interface points into
    btTransform offset = btTransform::getIdentity();

    BuiltShape();
    BuiltShape(BuiltShape&&) noexcept;
    BuiltShape& operator=(BuiltShape&&) noexcept;
    ~BuiltShape();
};

// Returns an empty shape for a mesh kind without triangles.
BuiltShape buildShape(const ShapeDesc& desc, const Vector3& scale);

// Whether a point given in the shape's own frame lies inside a convex shape (sphere, box,
// capsule, or a compound of those). Triangle meshes are surfaces and contain nothing.
bool shapeContainsPoint(const btCollisionShape& shape, const btVector3& localPoint);

// An exact ray test against a sphere, box or capsule, for a ray from `from` to `to` given in
// the shape's own frame: the first entry as a fraction of the ray (at most `maxFraction`) and
// the outward normal there, in the shape's frame. Bullet's general convex cast iterates and
// costs several times as much. A ray that starts inside gives Inside (the caller decides what
// that means); other shapes give Unsupported, for Bullet to answer.
enum class RayShapeResult : uint8_t { Miss, Hit, Inside, Unsupported };
RayShapeResult rayShape(const btCollisionShape& shape, const btVector3& from, const btVector3& to, float maxFraction,
                        float& fraction, btVector3& normal);

// The texture coordinate at a point of a triangle (local, unscaled mesh space), from the
// barycentric weights of the point projected onto the triangle. Zero without uvs.
Vector2 triangleUv(const TriangleMesh& mesh, int triangle, const Vector3& localPoint);

}  // namespace zz
