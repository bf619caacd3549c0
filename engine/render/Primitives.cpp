/*
 * Generates the vertices and triangles of the built-in shapes and keeps shared copies by name. A
 * generator fills a Builder with positions, normals and uvs, joins them by index, and ends with
 * build, which hands the arrays to a new Mesh. Vertices must be added before the triangles that
 * use them, because the winding is chosen from their stored positions and normals. A name given to
 * builtinMesh is turned into a PrimitiveType, and createPrimitive then runs that type's generator
 * with its default sizes.
 */
#include "engine/render/Primitives.h"

#include <cmath>
#include <map>
#include <string>

namespace zz {
namespace {

constexpr float kPi = 3.14159265358979f;

// Collects vertices and triangles; every triangle is turned to wind clockwise seen from the
// side its vertex normals point to, so the generators need not get each winding by hand.
struct Builder {
    std::vector<Vector3> positions, normals;
    std::vector<Vector2> uvs;
    std::vector<uint32_t> indices;

    // The three arrays grow together, so the returned index fits a vertex's position, normal and
    // uv alike.
    uint32_t vertex(const Vector3& p, const Vector3& n, const Vector2& uv) {
        positions.push_back(p);
        normals.push_back(n);
        uvs.push_back(uv);
        return static_cast<uint32_t>(positions.size() - 1);
    }
    void triangle(uint32_t a, uint32_t b, uint32_t c) {
        // For a (0,0,0), b (0,1,0), c (1,0,0) this is (0,0,1). With vertex normals along -z the
        // dot product below is negative, so b and c change places.
        Vector3 cw = glm::cross(positions[c] - positions[a], positions[b] - positions[a]);
        // Only the sign of the dot product counts, so the sum need not be averaged or normalised.
        // A triangle without area gives 0 and keeps its order.
        Vector3 n = normals[a] + normals[b] + normals[c];
        if (glm::dot(cw, n) < 0.0f) std::swap(b, c);
        indices.insert(indices.end(), {a, b, c});
    }
    void quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {  // a-b-c-d around the quad
        triangle(a, b, c);
        triangle(a, c, d);
    }
    // Rows of `columns + 1` vertices each, joined into quads.
    void grid(uint32_t first, int rows, int columns) {
        // Needs rows + 1 rows of vertices stored one after another from `first`. With first 0 and
        // 2 columns a row holds 3 vertices, so the first cell joins 0, 1, 4 and 3.
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                uint32_t i0 = first + static_cast<uint32_t>(r * (columns + 1) + c);
                uint32_t i1 = i0 + 1;
                uint32_t i2 = i0 + static_cast<uint32_t>(columns + 1) + 1;
                uint32_t i3 = i0 + static_cast<uint32_t>(columns + 1);
                quad(i0, i1, i2, i3);
            }
        }
    }
    // The arrays are moved into the mesh, so a Builder serves for one mesh only.
    std::shared_ptr<Mesh> build(std::string name) {
        auto mesh = std::make_shared<Mesh>(std::move(name));
        mesh->setVertices(std::move(positions));
        mesh->setNormals(std::move(normals));
        mesh->setUv(std::move(uvs));
        mesh->setTriangles(std::move(indices));
        return mesh;
    }
};

}  // namespace

std::shared_ptr<Mesh> createBox(const Vector3& size) {
    Builder b;
    Vector3 h = size * 0.5f;
    const Vector3 axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    // Each face gets four vertices of its own, 24 in all, because a corner needs a different
    // normal on each of the three faces that meet there.
    for (const Vector3& n : axes) {
        // Two tangents spanning the face.
        Vector3 t = std::abs(n.y) > 0.5f ? Vector3(1, 0, 0) : Vector3(0, 1, 0);
        // The tangent t must not be parallel to n, or this cross product would be zero; that is
        // why the two y faces take x instead of y.
        Vector3 s = glm::cross(n, t);
        uint32_t first = static_cast<uint32_t>(b.positions.size());
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : corners) {
            // The sum is a corner of a cube from -1 to 1, scaled per axis by the half size. For
            // size (2, 4, 6), the +x face and corner (-1, -1), it is (1, -1, -1) * (1, 2, 3) = (1,
            // -2, -3).
            Vector3 p = (n + s * c[0] + t * c[1]) * h;
            b.vertex(p, n, {(c[0] + 1) * 0.5f, (c[1] + 1) * 0.5f});
        }
        b.quad(first, first + 1, first + 2, first + 3);
    }
    return b.build("Box");
}

std::shared_ptr<Mesh> createSphere(float radius, int segments, int rings) {
    Builder b;
    // Row 0 is the top pole and row `rings` the bottom one. Both counts are divisors, so they must
    // be at least 1.
    for (int r = 0; r <= rings; ++r) {
        float theta = kPi * static_cast<float>(r) / static_cast<float>(rings);
        // The last column repeats the position of the first with u = 1 instead of 0, so the
        // texture closes at the seam rather than running backwards across one cell.
        for (int s = 0; s <= segments; ++s) {
            float phi = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
            Vector3 n(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
            b.vertex(n * radius, n,
                     {static_cast<float>(s) / static_cast<float>(segments), 1.0f - static_cast<float>(r) / static_cast<float>(rings)});
        }
    }
    b.grid(0, rings, segments);
    return b.build("Sphere");
}

std::shared_ptr<Mesh> createCapsule(float height, float radius, int segments, int rings) {
    Builder b;
    // Height 2 and radius 0.5 leave 0.5 on each side of the middle. A height below two radii
    // leaves 0, and the shape becomes a sphere of that radius.
    float half = std::max(height * 0.5f - radius, 0.0f);
    if (rings % 2) ++rings;  // an equator row on each hemisphere
    // Rows 0..rings/2 form the top cap, the rest the bottom cap; the band between the two
    // equator rows is the cylindrical body, drawn by the grid like any other band.
    const uint32_t first = 0;
    for (int r = 0; r <= rings + 1; ++r) {
        // The equator is used twice. With 16 rings, rows 8 and 9 both take latitude row 8, one
        // lifted by +half and the other by -half, and later rows lag by one. That makes 18 rows
        // and 17 bands, hence rings + 1 in the grid call.
        int latitudeRow = r <= rings / 2 ? r : r - 1;
        float theta = kPi * static_cast<float>(latitudeRow) / static_cast<float>(rings);
        float lift = r <= rings / 2 ? half : -half;
        for (int s = 0; s <= segments; ++s) {
            float phi = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
            Vector3 n(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
            Vector3 p = n * radius + Vector3(0, lift, 0);
            // v follows the height rather than the angle, so the texture is spread evenly along
            // the body; the lower limit keeps a zero height from dividing by zero.
            float v = (p.y + height * 0.5f) / std::max(height, 1e-6f);
            b.vertex(p, n, {static_cast<float>(s) / static_cast<float>(segments), v});
        }
    }
    b.grid(first, rings + 1, segments);
    return b.build("Capsule");
}

std::shared_ptr<Mesh> createCylinder(float height, float radius, int segments, int rings) {
    Builder b;
    float h = height * 0.5f;
    // `rings` divides below, so 0 or less is raised to one row of side quads.
    rings = std::max(rings, 1);
    uint32_t first = static_cast<uint32_t>(b.positions.size());
    for (int row = 0; row <= rings; ++row) {
        float v = static_cast<float>(row) / static_cast<float>(rings);
        float y = -h + height * v;
        for (int s = 0; s <= segments; ++s) {
            float phi = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
            Vector3 n(std::cos(phi), 0, std::sin(phi));
            b.vertex(n * radius + Vector3(0, y, 0), n, {static_cast<float>(s) / static_cast<float>(segments), v});
        }
    }
    b.grid(first, rings, segments);
    // The caps repeat the rim positions with normals along y; sharing the side's vertices would
    // give the caps the outward normals of the wall.
    for (float side : {1.0f, -1.0f}) {
        Vector3 n(0, side, 0);
        uint32_t centre = b.vertex({0, side * h, 0}, n, {0.5f, 0.5f});
        uint32_t ring = static_cast<uint32_t>(b.positions.size());
        for (int s = 0; s <= segments; ++s) {
            float phi = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
            Vector3 d(std::cos(phi), 0, std::sin(phi));
            b.vertex(d * radius + Vector3(0, side * h, 0), n, {0.5f + d.x * 0.5f, 0.5f + d.z * 0.5f});
        }
        // A fan round the centre. The same order serves both caps because triangle turns whichever
        // one faces the other way.
        for (int s = 0; s < segments; ++s)
            b.triangle(centre, ring + static_cast<uint32_t>(s), ring + static_cast<uint32_t>(s + 1));
    }
    return b.build("Cylinder");
}

std::shared_ptr<Mesh> createPlane(float size, int cells) {
    Builder b;
    // A side of n cells needs n + 1 vertices, so the default 10 cells make 121 vertices, with x
    // and z running from -5 to 5.
    for (int z = 0; z <= cells; ++z) {
        for (int x = 0; x <= cells; ++x) {
            float u = static_cast<float>(x) / static_cast<float>(cells);
            float v = static_cast<float>(z) / static_cast<float>(cells);
            b.vertex({(u - 0.5f) * size, 0, (v - 0.5f) * size}, {0, 1, 0}, {u, v});
        }
    }
    b.grid(0, cells, cells);
    return b.build("Plane");
}

std::shared_ptr<Mesh> createQuad(float size) {
    Builder b;
    float h = size * 0.5f;
    Vector3 n(0, 0, -1);
    b.vertex({-h, -h, 0}, n, {0, 0});
    b.vertex({h, -h, 0}, n, {1, 0});
    b.vertex({h, h, 0}, n, {1, 1});
    b.vertex({-h, h, 0}, n, {0, 1});
    b.quad(0, 1, 2, 3);
    return b.build("Quad");
}

std::shared_ptr<Mesh> createPrimitive(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::Box: return createBox();
        case PrimitiveType::Sphere: return createSphere();
        case PrimitiveType::Capsule: return createCapsule();
        case PrimitiveType::Plane: return createPlane();
        case PrimitiveType::Cylinder: return createCylinder();
        case PrimitiveType::Quad: return createQuad();
    }
    // Reached only by a value outside the enumeration.
    return nullptr;
}

std::shared_ptr<Mesh> builtinMesh(std::string_view name) {
    // Entries stay for the whole run and callers share them, so changing a returned mesh changes
    // it for every holder. "Box" and "Cube" are separate keys and get separate meshes. The
    // transparent comparison lets a string_view be looked up without building a string.
    static std::map<std::string, std::shared_ptr<Mesh>, std::less<>> cache;
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    static const std::map<std::string, PrimitiveType, std::less<>> names = {
        {"Box", PrimitiveType::Box},         {"Cube", PrimitiveType::Box},   {"Sphere", PrimitiveType::Sphere},
        {"Capsule", PrimitiveType::Capsule}, {"Plane", PrimitiveType::Plane}, {"Cylinder", PrimitiveType::Cylinder},
        {"Quad", PrimitiveType::Quad}};
    auto type = names.find(name);
    if (type == names.end()) return nullptr;
    auto mesh = createPrimitive(type->second);
    cache.emplace(std::string(name), mesh);
    return mesh;
}

}  // namespace zz
