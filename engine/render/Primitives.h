#pragma once
#include "engine/render/Mesh.h"

#include <memory>
#include <string_view>

namespace zz {

// The built-in shapes, sized like the usual editor primitives so scene data can share them:
// unit box and sphere (radius 0.5), capsule and cylinder 2 high with radius 0.5 along y,
// a 10 x 10 plane facing up and a unit quad facing -z (towards a camera looking along +z).
enum class PrimitiveType { Box, Sphere, Capsule, Plane, Cylinder, Quad };

std::shared_ptr<Mesh> createPrimitive(PrimitiveType type);
// Shared, lazily made instances by name ("Box" or "Cube", "Sphere", "Capsule", "Plane",
// "Cylinder", "Quad"); null for an unknown name.
std::shared_ptr<Mesh> builtinMesh(std::string_view name);

std::shared_ptr<Mesh> createBox(const Vector3& size = Vector3(1.0f));
std::shared_ptr<Mesh> createSphere(float radius = 0.5f, int segments = 24, int rings = 16);
std::shared_ptr<Mesh> createCapsule(float height = 2.0f, float radius = 0.5f, int segments = 24, int rings = 16);
// `rings` rows of side quads from bottom to top (more of them let a skeleton bend it).
std::shared_ptr<Mesh> createCylinder(float height = 2.0f, float radius = 0.5f, int segments = 24, int rings = 1);
std::shared_ptr<Mesh> createPlane(float size = 10.0f, int cells = 10);
std::shared_ptr<Mesh> createQuad(float size = 1.0f);

}  // namespace zz
