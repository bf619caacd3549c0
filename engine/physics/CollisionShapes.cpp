/*
 * Builds Bullet shapes from a ShapeDesc and a scale, and answers point, ray and texture-coordinate
 * queries by direct calculation. buildShape picks a maker by kind and returns the shape with its
 * offset, plus the buffers a mesh shape keeps reading. The point and ray tests work in the shape's
 * own space, so callers transform their inputs first. Spheres, boxes and capsules have exact ray
 * tests; other types come back as Unsupported.
 */
#include "engine/physics/CollisionShapes.h"
#include "engine/physics/BulletMath.h"
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
#include <algorithm>
#include <cmath>

namespace zz {

BuiltShape::BuiltShape() = default;
BuiltShape::BuiltShape(BuiltShape&&) noexcept = default;
BuiltShape& BuiltShape::operator=(BuiltShape&&) noexcept = default;
BuiltShape::~BuiltShape() = default;

namespace {

constexpr float kMinExtent = 1e-4f;
constexpr float kDefaultMargin = 0.04f;

Vector3 absScale(const Vector3& s) { return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)}; }

std::unique_ptr<btCollisionShape> makeBox(const ShapeDesc& d, const Vector3& scale) {
    // Absolute values let a mirrored scale still give positive extents, and the floor keeps a flat
    // box from vanishing: size (2, 0, 2) at scale 1 gives half extents (1, 0.0001, 1).
    Vector3 half = glm::max(absScale(d.size) * absScale(scale) * 0.5f, Vector3(kMinExtent));
    auto box = std::make_unique<btBoxShape>(bt::toBt(half));
    // Bullet's box keeps its margin inside the extents; small boxes need a smaller margin.
    float smallest = std::min({half.x, half.y, half.z});
    // A box 0.04 thick has a smallest half extent of 0.02, so its margin becomes 0.01 instead of
    // 0.04.
    box->setMargin(std::min(kDefaultMargin, smallest * 0.5f));
    return box;
}

std::unique_ptr<btCollisionShape> makeSphere(const ShapeDesc& d, const Vector3& scale) {
    // A sphere cannot stretch, so the largest axis wins: radius 0.5 at scale (1, 3, 2) becomes
    // 1.5.
    return std::make_unique<btSphereShape>(std::max(std::fabs(d.radius) * math::largestComponent(absScale(scale)), kMinExtent));
}

std::unique_ptr<btCollisionShape> makeCapsule(const ShapeDesc& d, const Vector3& scale) {
    const int axis = std::clamp(d.axis, 0, 2);
    const Vector3 s = absScale(scale);
    const float along = s[axis];
    // The two axes across the capsule, wrapping round: for axis 1 these are 2 and 0. The larger
    // one scales the radius, which keeps the caps round.
    const float across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
    const float radius = std::max(std::fabs(d.radius) * across, kMinExtent);
    // The description's height runs end to end, while Bullet wants only the part between the cap
    // centres. Height 2 with radius 0.5 leaves 1; height 0.5 with the same radius is clamped to 0,
    // a sphere that is taller than asked.
    const float cylinder = std::max(std::fabs(d.height) * along - 2.0f * radius, 0.0f);
    switch (axis) {
        case 0: return std::make_unique<btCapsuleShapeX>(radius, cylinder);
        case 2: return std::make_unique<btCapsuleShapeZ>(radius, cylinder);
        default: return std::make_unique<btCapsuleShape>(radius, cylinder);
    }
}

// Bullet reads vertices and indices in place and copies neither. The scaled vertices therefore
// live in `out`, while the indices stay in the source mesh, which must outlive the shape without
// its index storage moving. The vertex list has to be complete before its address is taken.
void makeMesh(const ShapeDesc& d, const Vector3& scale, BuiltShape& out) {
    const TriangleMesh& mesh = *d.mesh;
    out.scaledVertices.reserve(mesh.vertices.size());
    for (const Vector3& v : mesh.vertices) out.scaledVertices.push_back(v * scale);
    btIndexedMesh part;
    part.m_numTriangles = mesh.triangleCount();
    part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(mesh.indices.data());
    part.m_triangleIndexStride = 3 * sizeof(uint32_t);
    part.m_indexType = PHY_INTEGER;
    part.m_numVertices = static_cast<int>(out.scaledVertices.size());
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(out.scaledVertices.data());
    part.m_vertexStride = sizeof(Vector3);
    part.m_vertexType = PHY_FLOAT;
    auto array = std::make_unique<btTriangleIndexVertexArray>();
    array->addIndexedMesh(part, PHY_INTEGER);
    // The flags ask for quantized bounds and for the tree to be built at once, so the array must
    // already be filled.
    out.shape = std::make_unique<btBvhTriangleMeshShape>(array.get(), true, true);
    // The shape keeps a plain pointer to this array, so both travel together in the result.
    out.meshInterface = std::move(array);
}

// Bullet does not check indices, so one bad index rejects the whole mesh: with 3 vertices, an
// index of 3 would read past the end.
bool meshUsable(const ShapeDesc& d) {
    if (!d.mesh || d.mesh->triangleCount() == 0) return false;
    const auto count = static_cast<uint32_t>(d.mesh->vertices.size());
    return std::all_of(d.mesh->indices.begin(), d.mesh->indices.end(), [count](uint32_t i) { return i < count; });
}

}  // namespace

BuiltShape buildShape(const ShapeDesc& desc, const Vector3& scale) {
    BuiltShape out;
    // Unlike the extents, the centre keeps the sign of the scale: x = 1 at scale -2 lands at -2.
    out.offset.setOrigin(bt::toBt(desc.centre * scale));
    switch (desc.kind) {
        case ShapeKind::Box: out.shape = makeBox(desc, scale); break;
        case ShapeKind::Sphere: out.shape = makeSphere(desc, scale); break;
        case ShapeKind::Capsule: out.shape = makeCapsule(desc, scale); break;
        case ShapeKind::Mesh:
            out.offset.setIdentity();  // triangles are already in object space
            // An unusable mesh leaves `shape` null, which callers have to check for.
            if (meshUsable(desc)) makeMesh(desc, scale, out);
            break;
    }
    return out;
}

// The comparisons are strict, so a point exactly on the surface counts as outside. Types without a
// case here, triangle meshes among them, contain no point.
bool shapeContainsPoint(const btCollisionShape& shape, const btVector3& p) {
    switch (shape.getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE: {
            const float r = static_cast<const btSphereShape&>(shape).getRadius();
            return p.length2() < r * r;
        }
        case BOX_SHAPE_PROXYTYPE: {
            const btVector3 h = static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin();
            return std::fabs(p.x()) < h.x() && std::fabs(p.y()) < h.y() && std::fabs(p.z()) < h.z();
        }
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto& capsule = static_cast<const btCapsuleShape&>(shape);
            const int axis = capsule.getUpAxis();
            btVector3 nearest(0, 0, 0);
            // Nearest point on the segment between the cap centres. With half height 0.5 and
            // radius 0.5, a point on the axis at 0.9 is measured from 0.5; the distance 0.4 puts
            // it inside.
            nearest[axis] = btClamped(p[axis], -capsule.getHalfHeight(), capsule.getHalfHeight());
            return (p - nearest).length2() < capsule.getRadius() * capsule.getRadius();
        }
        case COMPOUND_SHAPE_PROXYTYPE: {
            const auto& compound = static_cast<const btCompoundShape&>(shape);
            for (int i = 0; i < compound.getNumChildShapes(); ++i) {
                // Each child is tested in its own space, so nested compounds work by recursion.
                const btVector3 local = compound.getChildTransform(i).invXform(p);
                if (shapeContainsPoint(*compound.getChildShape(i), local)) return true;
            }
            return false;
        }
        default: return false;
    }
}

namespace {

// Entry of the ray from + t d, t in [0, maxT], into a sphere at the origin; the start is outside.
bool raySphere(const btVector3& from, const btVector3& d, float r, float maxT, float& t) {
    // Solves a t² + 2b t + c = 0 for the smaller root; halving b removes the usual factors 4 and
    // 2. From (-3, 0, 0) along (6, 0, 0) with r = 1: a = 36, b = -18, c = 8, disc = 36, so t = (18
    // - 6) / 36 = 1/3, which is x = -1.
    const float a = d.length2();
    const float b = from.dot(d);
    const float c = from.length2() - r * r;
    if (a <= 0.0f || b >= 0.0f) return false;  // still, or heading away
    const float disc = b * b - a * c;
    if (disc < 0.0f) return false;
    t = (-b - std::sqrt(disc)) / a;
    return t >= 0.0f && t <= maxT;
}

// Narrows [enter, exit] by the pair of faces on each axis; the ray hits if the interval survives
// all three. The axis that last raised `enter` is the face struck.
bool rayBox(const btVector3& from, const btVector3& d, const btVector3& h, float maxT, float& t, btVector3& n) {
    float enter = 0.0f, exit = maxT;
    int axis = -1;
    for (int i = 0; i < 3; ++i) {
        // Parallel to these faces: dividing by zero is avoided, and the axis either rules the ray
        // out or sets no limit.
        if (d[i] == 0.0f) {
            if (std::fabs(from[i]) > h[i]) return false;
            continue;
        }
        const float inv = 1.0f / d[i];
        float t0 = (-h[i] - from[i]) * inv, t1 = (h[i] - from[i]) * inv;
        // A negative direction meets the far face first, so the two are put in order.
        if (t0 > t1) std::swap(t0, t1);
        if (t0 > enter) enter = t0, axis = i;
        exit = std::min(exit, t1);
        if (enter > exit) return false;
    }
    if (axis < 0) return false;  // no face crossed: the start is inside
    t = enter;
    n.setValue(0, 0, 0);
    // The normal faces against the ray.
    n[axis] = d[axis] > 0.0f ? -1.0f : 1.0f;
    return true;
}

bool rayCapsule(const btVector3& from, const btVector3& d, const btCapsuleShape& capsule, float maxT, float& t,
                btVector3& n) {
    const int up = capsule.getUpAxis();
    const float r = capsule.getRadius(), h = capsule.getHalfHeight();
    bool hit = false;
    // The side: an infinite cylinder about the axis, kept where it lies between the caps.
    btVector3 fp = from, dp = d;
    // Dropping the axial part reduces the cylinder to a circle without changing what t means. A
    // ray parallel to the axis is left with zero direction, which raySphere refuses, so only the
    // caps can be hit.
    fp[up] = 0.0f;
    dp[up] = 0.0f;
    float ts;
    if (raySphere(fp, dp, r, maxT, ts) && std::fabs(from[up] + d[up] * ts) <= h) {
        t = ts;
        n = (fp + dp * ts) / r;
        hit = true;
    }
    // The caps: whole spheres, since the part of them inside the cylinder is never entered first.
    for (float side : {-h, h}) {
        btVector3 centre(0, 0, 0);
        centre[up] = side;
        // A cap replaces an earlier hit only when it is entered sooner. A start beyond the cap but
        // within the infinite cylinder gave a negative t above, so it is settled here.
        if (raySphere(from - centre, d, r, hit ? t : maxT, ts) && (!hit || ts < t)) {
            t = ts;
            n = (from + d * ts - centre) / r;
            hit = true;
        }
    }
    return hit;
}

RayShapeResult rayConvex(const btCollisionShape& shape, const btVector3& from, const btVector3& d, float maxT, float& t,
                         btVector3& n) {
    switch (shape.getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE: {
            const float r = static_cast<const btSphereShape&>(shape).getRadius();
            // Checked first because raySphere assumes an outside start; t and n stay unset for
            // Inside.
            if (from.length2() < r * r) return RayShapeResult::Inside;
            if (!raySphere(from, d, r, maxT, t)) return RayShapeResult::Miss;
            n = (from + d * t) / r;
            return RayShapeResult::Hit;
        }
        case BOX_SHAPE_PROXYTYPE: {
            const btVector3 h = static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin();
            if (std::fabs(from.x()) < h.x() && std::fabs(from.y()) < h.y() && std::fabs(from.z()) < h.z())
                return RayShapeResult::Inside;
            return rayBox(from, d, h, maxT, t, n) ? RayShapeResult::Hit : RayShapeResult::Miss;
        }
        case CAPSULE_SHAPE_PROXYTYPE:
            if (shapeContainsPoint(shape, from)) return RayShapeResult::Inside;
            return rayCapsule(from, d, static_cast<const btCapsuleShape&>(shape), maxT, t, n) ? RayShapeResult::Hit
                                                                                            : RayShapeResult::Miss;
        default: return RayShapeResult::Unsupported;
    }
}

}  // namespace

// The direction is not normalized, so `fraction` is a share of the way from `from` to `to`, and a
// maxFraction of 1 covers the whole segment. The normal is in the shape's space.
RayShapeResult rayShape(const btCollisionShape& shape, const btVector3& from, const btVector3& to, float maxFraction,
                        float& fraction, btVector3& normal) {
    return rayConvex(shape, from, to - from, maxFraction, fraction, normal);
}

Vector2 triangleUv(const TriangleMesh& mesh, int triangle, const Vector3& p) {
    // A mesh without one uv per vertex, or a triangle number out of range, gives (0, 0).
    if (mesh.uvs.size() != mesh.vertices.size() || triangle < 0 || triangle >= mesh.triangleCount()) return Vector2(0.0f);
    const uint32_t i0 = mesh.indices[3 * triangle], i1 = mesh.indices[3 * triangle + 1], i2 = mesh.indices[3 * triangle + 2];
    const Vector3 a = mesh.vertices[i0], b = mesh.vertices[i1], c = mesh.vertices[i2];
    const Vector3 e0 = b - a, e1 = c - a, ep = p - a;
    const float d00 = glm::dot(e0, e0), d01 = glm::dot(e0, e1), d11 = glm::dot(e1, e1);
    const float d20 = glm::dot(ep, e0), d21 = glm::dot(ep, e1);
    const float denom = d00 * d11 - d01 * d01;
    // A triangle with almost no area has no usable weights, so its first corner stands in.
    if (std::fabs(denom) < 1e-12f) return mesh.uvs[i0];
    // Barycentric weights of corners b and c; a gets the rest. For corners (0,0,0), (1,0,0),
    // (0,1,0) and p = (0.25, 0.5, 0), v = 0.25, w = 0.5 and u = 0.25. `p` must be in the space of
    // the mesh's unscaled vertices.
    const float v = (d11 * d20 - d01 * d21) / denom;
    const float w = (d00 * d21 - d01 * d20) / denom;
    const float u = 1.0f - v - w;
    return mesh.uvs[i0] * u + mesh.uvs[i1] * v + mesh.uvs[i2] * w;
}

}  // namespace zz
