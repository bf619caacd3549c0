/*
 * Turns a scene's lights into what one camera view needs on the GPU. selectViewLights drops lights
 * that are out of sight and fixes the row order, planShadows gives atlas tiles to the most
 * important rows, and buildLightTable packs rows, tiles and depth clusters into flat arrays. They
 * must run in that order on the same table, because the shadow plan and the cluster indices name
 * lights by row number. Culling, clusters and per-object lists use the same bounding sphere for a
 * light, so they agree on how far it reaches.
 */
#include "engine/render/ViewLights.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace zz {
namespace {

constexpr float kClusterFar = 200.0f;  // the last depth slice reaches on to the far plane

// A sphere around what a light can reach: the range for points, the cone for spots.
struct Reach {
    Vector3 centre{0.0f};
    float radius = 0.0f;
};

// A narrow cone gets the sphere through its apex and the rim of its base: with a 60 degree spot
// and range 10, cos² is 0.75, so the radius and the distance of the centre are both 10 / 1.5 =
// 6.67. Past a half angle of 45 degrees the sphere sits on the base's centre instead; both
// formulas give a radius equal to the range at 45, so there is no jump.
Reach reachOf(const LightData& l) {
    float range = std::max(l.range, 0.0f);
    if (l.type != LightType::Spot) return {l.position, range};
    float half = glm::radians(std::clamp(l.spotAngle, 1.0f, 179.0f) * 0.5f);
    Vector3 dir = math::normalized(l.direction);
    // The cap of 1.5 radians limits the radius to about 14 times the range. That still holds every
    // point within range of the light, as none is more than twice the range from this centre.
    if (half > glm::radians(45.0f)) return {l.position + dir * range, range * std::tan(std::min(half, 1.5f))};
    float c = std::cos(half);
    float r = range / (2.0f * c * c);
    return {l.position + dir * r, r};
}

// Camera space: x right, y up, z forward (the camera's own axes, unscaled).
struct CameraSpace {
    Matrix4 worldToCamera{1.0f};
    bool ortho = false;
    float tanX = 1.0f, tanY = 1.0f;  // perspective: half extents per unit of depth
    float halfW = 1.0f, halfH = 1.0f;  // orthographic: half extents
    float nearClip = 0.3f, farClip = 1000.0f;

    CameraSpace(const ViewSettings& v, float aspect)
        : worldToCamera(glm::inverse(v.cameraToWorld)), ortho(v.orthographic), nearClip(v.nearClip), farClip(v.farClip) {
        // The clamp keeps the tangent positive and finite. A field of view of 60 degrees gives
        // tanY 0.577, and an aspect of 2 then gives tanX 1.155.
        tanY = std::tan(glm::radians(std::clamp(v.fieldOfView, 0.01f, 179.0f)) * 0.5f);
        tanX = tanY * aspect;
        halfH = v.orthographicSize;
        halfW = halfH * aspect;
    }
    Vector3 toCamera(const Vector3& p) const { return Vector3(worldToCamera * Vector4(p, 1.0f)); }

    // Conservative: a sphere that only touches a plane counts as visible, and one near a corner of
    // the view can pass every plane without being inside. It may let through too much but does not
    // drop a light that reaches the view.
    bool sphereVisible(const Vector3& c, float r) const {
        if (c.z + r < nearClip || c.z - r > farClip) return false;
        if (ortho) return std::abs(c.x) - r <= halfW && std::abs(c.y) - r <= halfH;
        // Side planes through the eye, normals pointing inwards.
        float lx = 1.0f / std::sqrt(1.0f + tanX * tanX), ly = 1.0f / std::sqrt(1.0f + tanY * tanY);
        // lx and ly scale the plane normals to unit length, so the left side is a true distance
        // and can be compared with the radius.
        if ((c.x + c.z * tanX) * lx < -r || (-c.x + c.z * tanX) * lx < -r) return false;
        if ((c.y + c.z * tanY) * ly < -r || (-c.y + c.z * tanY) * ly < -r) return false;
        return true;
    }

    // The range of normalised view coordinates (-1..1) a box of camera space covers, between
    // depths z0 and z1 (both in front of the near plane).
    void ndcRange(float lo, float hi, float z0, float z1, float tanHalf, float halfSize, float& outLo,
                  float& outHi) const {
        if (ortho) {
            outLo = lo / halfSize;
            outHi = hi / halfSize;
            return;
        }
        // Which depth gives the extreme depends on the sign: with depths 2 and 4, lo = 1 is lowest
        // at the far one (0.25), lo = -1 at the near one (-0.5). Both depths must be above zero.
        outLo = std::min(lo / z0, lo / z1) / tanHalf;
        outHi = std::max(hi / z0, hi / z1) / tanHalf;
    }
};

// Maps -1..1 to a tile index: with 16 tiles, 0 gives 8, and 1 gives 16, which the clamp brings
// back to 15. Values outside the view land in the edge tiles, so callers reject boxes wholly
// outside first.
int tileOf(float ndc, int count) {
    return std::clamp(static_cast<int>(std::floor((ndc * 0.5f + 0.5f) * static_cast<float>(count))), 0, count - 1);
}

void putMatrix(Vector4* row, const Matrix4& m) {
    for (int c = 0; c < 4; ++c) row[c] = m[c];
}

// Half the range is taken off the distance, with a floor of 0.5, so lights around the camera all
// count as very near without a division by zero. A point light of intensity 1 and range 10 scores
// 10 / 100 = 0.1 from 15 away, and 10 / 0.25 = 40 from 3 away.
float importance(const LightData& l, const Vector3& eye) {
    float d = std::max(glm::length(l.position - eye) - l.range * 0.5f, 0.5f);
    float spread = l.type == LightType::Point ? 1.0f : 1.5f;  // a spot's map covers its cone more sharply
    return std::max(l.intensity, 0.0f) * l.range * spread / (d * d);
}

// The world box around the corners of a view-projection's volume.
Bounds viewBox(const Matrix4& viewProj) {
    Matrix4 inv = glm::inverse(viewProj);
    Vector3 lo(1e30f), hi(-1e30f);
    for (int i = 0; i < 8; ++i) {
        // The three low bits of i pick the sign on each axis, which visits all eight corners of
        // the clip cube.
        Vector4 p = inv * Vector4(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f, 1.0f);
        // The inverse of a perspective matrix yields homogeneous points; without this division the
        // corners would not be world positions.
        Vector3 w = Vector3(p) / p.w;
        lo = glm::min(lo, w);
        hi = glm::max(hi, w);
    }
    return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

}  // namespace

Matrix4 spotViewProjection(const LightData& l) {
    Vector3 dir = math::normalized(l.direction);
    // A direction without length cannot be normalised, and lookAt needs a target apart from the
    // eye, so such a light looks along +z.
    if (glm::length(dir) < 0.5f) dir = Vector3(0, 0, 1);
    // lookAt breaks down when up is parallel to the view direction, so nearly vertical lights use
    // z as up.
    Vector3 up = std::abs(dir.y) > 0.99f ? Vector3(0, 0, 1) : Vector3(0, 1, 0);
    float range = std::max(l.range, 0.1f);
    // The near plane follows the range to keep depth precision: range 10 gives 0.05, and the
    // limits take over below range 4 and above range 40.
    float nearD = std::clamp(range * 0.005f, 0.02f, 0.2f);
    float fov = glm::radians(std::clamp(l.spotAngle, 1.0f, 170.0f));
    return glm::perspective(fov, 1.0f, nearD, range) * glm::lookAt(l.position, l.position + dir, up);
}

// Six square views of 90 degrees meet edge to edge and cover every direction around the light
// once.
Matrix4 pointFaceViewProjection(const LightData& l, int face) {
    static const Vector3 axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    Vector3 dir = axes[std::clamp(face, 0, 5)];
    Vector3 up = face == 2 || face == 3 ? Vector3(0, 0, 1) : Vector3(0, 1, 0);
    float range = std::max(l.range, 0.1f);
    float nearD = std::clamp(range * 0.005f, 0.02f, 0.2f);
    return glm::perspective(glm::radians(90.0f), 1.0f, nearD, range) * glm::lookAt(l.position, l.position + dir, up);
}

// `lights` must not be the table's own list, which is cleared first. Lights without intensity are
// skipped and not counted as culled.
void selectViewLights(const ViewSettings& view, float aspect, const std::vector<LightData>& lights,
                      ViewLightTable& out) {
    out.lights.clear();
    out.culled = 0;
    CameraSpace cam(view, aspect);
    std::vector<std::pair<float, const LightData*>> local;
    for (const LightData& l : lights) {
        if (l.intensity <= 0.0f) continue;
        if (l.type == LightType::Directional) {
            // At most four directional lights are kept, in input order; further ones count as
            // culled.
            if (out.lights.size() < 4) out.lights.push_back(l);
            else ++out.culled;
            continue;
        }
        Reach r = reachOf(l);
        Vector3 c = cam.toCamera(r.centre);
        if (r.radius <= 0.0f || !cam.sphereVisible(c, r.radius)) {
            ++out.culled;
            continue;
        }
        // The sort key is the distance to the surface of the light's sphere, negative when the
        // camera is inside it, so a large light far away can beat a small one nearby.
        local.emplace_back(glm::length(c) - r.radius, &l);
    }
    out.globalCount = static_cast<int>(out.lights.size());
    size_t room = static_cast<size_t>(kMaxViewLights - out.globalCount);
    if (local.size() > room) {
        // Sorting happens only when lights must be dropped; otherwise the input order stays. Being
        // stable, it settles equal distances by input order.
        std::stable_sort(local.begin(), local.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        out.culled += static_cast<int>(local.size() - room);
        local.resize(room);
    }
    for (const auto& [d, l] : local) out.lights.push_back(*l);
}

// Rows that get no tiles keep -1 in firstTile. Directional lights are passed over here, as are
// lights whose shadows are off or have no strength.
ShadowPlan planShadows(const ViewSettings& view, const ViewLightTable& table, int maxLights) {
    ShadowPlan plan;
    plan.firstTile.assign(table.lights.size(), -1);
    Vector3 eye(view.cameraToWorld[3]);
    std::vector<std::pair<float, int>> wanted;
    for (size_t i = 0; i < table.lights.size(); ++i) {
        const LightData& l = table.lights[i];
        if (l.type == LightType::Directional || !l.shadows || l.shadowStrength <= 0.0f) continue;
        wanted.emplace_back(importance(l, eye), static_cast<int>(i));
    }
    std::stable_sort(wanted.begin(), wanted.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    if (static_cast<int>(wanted.size()) > maxLights) wanted.resize(static_cast<size_t>(std::max(maxLights, 0)));

    // Square tiles of power-of-two sizes, split from the free blocks like a quadtree. Lights
    // are placed most important first, so a full atlas costs the least important ones their
    // resolution, then their shadow.
    struct Block {
        int x, y, size;
    };
    std::vector<Block> free{{0, 0, kShadowAtlasSize}};
    // Takes the smallest free block that is large enough, which saves big blocks for later lights.
    // Returns false and leaves the free list alone when none fits.
    auto place = [&](int size, int& px, int& py) {
        int best = -1;
        for (size_t i = 0; i < free.size(); ++i)
            if (free[i].size >= size && (best < 0 || free[i].size < free[static_cast<size_t>(best)].size))
                best = static_cast<int>(i);
        if (best < 0) return false;
        Block b = free[static_cast<size_t>(best)];
        free.erase(free.begin() + best);
        // Keeps the quarter at the block's origin and frees the other three until the size
        // matches: 512 out of 2048 leaves three blocks of 1024 and three of 512.
        while (b.size > size) {
            int h = b.size / 2;
            free.push_back({b.x + h, b.y, h});
            free.push_back({b.x, b.y + h, h});
            free.push_back({b.x + h, b.y + h, h});
            b.size = h;
        }
        px = b.x;
        py = b.y;
        return true;
    };
    for (const auto& [score, index] : wanted) {
        const LightData& l = table.lights[static_cast<size_t>(index)];
        int faces = l.type == LightType::Point ? 6 : 1;
        // Ends the whole loop, not just this light's turn. Five point lights use 30 of the 32
        // tiles, so a sixth stops the placing.
        if (static_cast<int>(plan.tiles.size()) + faces > kMaxShadowTiles) break;
        // Rounds the wanted resolution down to a power of two from 128 to 1024, as the quadtree
        // splits need: 700 becomes 512.
        int size = 128;
        while (size * 2 <= std::clamp(l.shadowResolution, 128, 1024)) size *= 2;
        for (; size >= 128; size /= 2) {
            // A point light needs all six faces at one size, so the free list is copied first and
            // put back if any face fails. When even 128 fails, the light goes without a shadow.
            std::vector<Block> before = free;
            std::vector<ShadowTile> tiles;
            bool fits = true;
            for (int f = 0; f < faces && fits; ++f) {
                ShadowTile t;
                t.size = size;
                fits = place(size, t.x, t.y);
                float fov = l.type == LightType::Point ? 90.0f : std::clamp(l.spotAngle, 1.0f, 170.0f);
                // The width of one texel at distance 1, times 1.5: a 90 degree face of 512 pixels
                // gives 2 / 512 * 1.5 = 0.0059. The angle must be clamped as in spotViewProjection
                // to describe the same map.
                t.normalOffset = 2.0f * std::tan(glm::radians(fov) * 0.5f) / static_cast<float>(size) * 1.5f;
                t.viewProj = l.type == LightType::Point ? pointFaceViewProjection(l, f) : spotViewProjection(l);
                t.reach = viewBox(t.viewProj);
                tiles.push_back(t);
            }
            if (fits) {
                // Read before the insert, so it is the index of face 0; face f of a point light is
                // at this value plus f.
                plan.firstTile[static_cast<size_t>(index)] = static_cast<int>(plan.tiles.size());
                plan.tiles.insert(plan.tiles.end(), tiles.begin(), tiles.end());
                ++plan.shadowedLights;
                break;
            }
            free = before;  // take the partial placement back, try smaller
        }
    }
    return plan;
}

int lightsTouching(const ViewLightTable& table, const Bounds& box, int rows[kObjectLights]) {
    int count = 0;
    for (size_t i = static_cast<size_t>(table.globalCount); i < table.lights.size(); ++i) {
        Reach r = reachOf(table.lights[i]);
        // Per axis, how far the sphere's centre lies outside the box, zero when within it. For a
        // box of half size 1 at the origin and a centre at x = 4 this is 3, so a radius of 3 just
        // touches.
        Vector3 d = glm::max(glm::abs(r.centre - box.center) - box.extents, Vector3(0.0f));
        if (glm::dot(d, d) > r.radius * r.radius) continue;
        // Reached only when a fifth light touches; rows is already full then, but the caller must
        // go by the -1.
        if (count == kObjectLights) return -1;
        rows[count++] = static_cast<int>(i);
    }
    return count;
}

// Expects the table as selectViewLights left it and a plan made from that same table. It fills
// only the block, cookies, clusters and indices and leaves the light list unchanged.
void buildLightTable(const ViewSettings& view, float aspect, const ShadowPlan& shadows, int cascadeLight,
                     ViewLightTable& t) {
    t.block.assign(static_cast<size_t>(kLightBlockVectors), Vector4(0.0f));
    Vector4* tiles = &t.block[static_cast<size_t>(kMaxViewLights * kLightVectors)];
    Vector4* cookies = tiles + kMaxShadowTiles * kTileVectors;
    t.cookies.clear();
    for (size_t i = 0; i < t.lights.size(); ++i) {
        const LightData& l = t.lights[i];
        Vector4* row = &t.block[i * kLightVectors];
        float outer = glm::radians(std::clamp(l.spotAngle, 1.0f, 179.0f) * 0.5f);
        // A negative inner angle means unset and becomes 80 percent of the outer half angle.
        float inner = l.innerSpotAngle >= 0.0f ? glm::radians(std::min(l.innerSpotAngle, l.spotAngle) * 0.5f)
                                               : outer * 0.8f;
        // Keeps the two cosines at least 0.0001 apart even when both angles are equal, so their
        // difference never reaches zero.
        float cosOuter = std::cos(outer), cosInner = std::max(std::cos(inner), cosOuter + 1e-4f);
        row[0] = Vector4(l.position, static_cast<float>(static_cast<int>(l.type)));
        row[1] = Vector4(math::normalized(l.direction), cosOuter);
        row[2] = Vector4(Vector3(l.color.r, l.color.g, l.color.b) * std::max(l.intensity, 0.0f), std::max(l.range, 0.0f));
        // The tile field has three meanings: -1 no shadow, -2 the light with cascades, and from 0
        // up the first atlas tile.
        float tile = static_cast<int>(i) == cascadeLight ? -2.0f : -1.0f;
        if (i < shadows.firstTile.size() && shadows.firstTile[i] >= 0) tile = static_cast<float>(shadows.firstTile[i]);
        float cookie = -1.0f;
        if (l.type == LightType::Spot && l.cookie) {
            auto it = std::find(t.cookies.begin(), t.cookies.end(), l.cookie);
            if (it != t.cookies.end()) {
                cookie = static_cast<float>(it - t.cookies.begin());
            } else if (static_cast<int>(t.cookies.size()) < kMaxCookies) {
                cookie = static_cast<float>(t.cookies.size());
                t.cookies.push_back(l.cookie);
            }
            if (cookie >= 0.0f) putMatrix(cookies + static_cast<int>(cookie) * 4, spotViewProjection(l));
        }
        row[3] = Vector4(cosInner, tile, std::clamp(l.shadowStrength, 0.0f, 1.0f), cookie);
    }
    for (size_t k = 0; k < shadows.tiles.size() && k < static_cast<size_t>(kMaxShadowTiles); ++k) {
        const ShadowTile& s = shadows.tiles[k];
        Vector4* row = tiles + k * kTileVectors;
        putMatrix(row, s.viewProj);
        float scale = static_cast<float>(s.size) / static_cast<float>(kShadowAtlasSize);
        // Scale and offset as fractions of the atlas: a 512 tile at x = 1024 gets scale 0.25 and
        // offset 0.5.
        row[4] = Vector4(scale, scale, static_cast<float>(s.x) / kShadowAtlasSize, static_cast<float>(s.y) / kShadowAtlasSize);
        row[5] = Vector4(s.normalOffset, 1.0f / static_cast<float>(s.size), 0.0f, 0.0f);
    }

    // Clusters: exponential depth slices from the near plane to kClusterFar.
    CameraSpace cam(view, aspect);
    float nearD = std::max(view.nearClip, 0.01f);
    // At least twice the near distance, so the logarithm below stays positive even when the clip
    // planes nearly meet.
    float farD = std::max(std::min(view.farClip, kClusterFar), nearD * 2.0f);
    t.clusterNear = nearD;
    // With near 0.3 and far 200 this is 16 / ln(667) = 2.46. Depth 10 then falls in slice 8, as
    // ln(33.3) * 2.46 = 8.6.
    t.clusterScale = static_cast<float>(kClusterZ) / std::log(farD / nearD);
    auto sliceOf = [&](float z) {
        if (z <= nearD) return 0;
        return std::clamp(static_cast<int>(std::log(z / nearD) * t.clusterScale), 0, kClusterZ - 1);
    };
    // The inverse of sliceOf; both must use the same near distance and scale or lights land in the
    // wrong slices.
    auto sliceStart = [&](int s) { return nearD * std::exp(static_cast<float>(s) / t.clusterScale); };

    // (cluster, light row) pairs, then sorted into runs by a counting pass.
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    pairs.reserve(t.lights.size() * 32);
    for (size_t i = static_cast<size_t>(t.globalCount); i < t.lights.size(); ++i) {
        Reach r = reachOf(t.lights[i]);
        Vector3 c = cam.toCamera(r.centre);
        int s0 = sliceOf(c.z - r.radius), s1 = sliceOf(c.z + r.radius);
        for (int s = s0; s <= s1; ++s) {
            // Cuts the slice down to the depths the sphere really spans. The last slice has no far
            // limit of its own, since sliceOf puts everything deeper into it.
            float z0 = std::max({sliceStart(s), c.z - r.radius, nearD});
            float z1 = s == kClusterZ - 1 ? std::max(c.z + r.radius, z0) : std::min(sliceStart(s + 1), c.z + r.radius);
            z1 = std::max(z1, z0);
            float x0, x1, y0, y1;
            // Uses the sphere's full width in every slice, not its narrower cross-section, so a
            // light may be listed in a few clusters it misses.
            cam.ndcRange(c.x - r.radius, c.x + r.radius, z0, z1, cam.tanX, cam.halfW, x0, x1);
            cam.ndcRange(c.y - r.radius, c.y + r.radius, z0, z1, cam.tanY, cam.halfH, y0, y1);
            // Must come before tileOf, whose clamp would put a light beside the view into the edge
            // tiles.
            if (x1 < -1.0f || x0 > 1.0f || y1 < -1.0f || y0 > 1.0f) continue;
            int tx0 = tileOf(x0, kClusterX), tx1 = tileOf(x1, kClusterX);
            int ty0 = tileOf(y0, kClusterY), ty1 = tileOf(y1, kClusterY);
            // The cluster number runs over x, then y, then depth: tile 3, 2 in slice 1 is 3 + 2 *
            // 16 + 1 * 128 = 163.
            for (int ty = ty0; ty <= ty1; ++ty)
                for (int tx = tx0; tx <= tx1; ++tx)
                    pairs.emplace_back(static_cast<uint32_t>(tx + ty * kClusterX + s * kClusterX * kClusterY),
                                       static_cast<uint32_t>(i));
        }
    }
    t.clusters.assign(static_cast<size_t>(kClusterCount) * 2, 0u);
    for (const auto& p : pairs) ++t.clusters[p.first * 2 + 1];
    uint32_t next = 0;
    // Running sum of the counts: 2, 0, 3 give the starts 0, 2, 2. An empty cluster shares its
    // start with the next one.
    for (size_t k = 0; k < static_cast<size_t>(kClusterCount); ++k) {
        t.clusters[k * 2] = next;
        next += t.clusters[k * 2 + 1];
    }
    t.indices.assign(pairs.size(), 0u);
    std::vector<uint32_t> fill(static_cast<size_t>(kClusterCount), 0u);
    // fill counts what each run already holds. The pairs were made in row order, so every cluster
    // lists its lights by ascending row.
    for (const auto& p : pairs) t.indices[t.clusters[p.first * 2] + fill[p.first]++] = p.second;
}

}  // namespace zz
