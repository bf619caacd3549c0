#pragma once
#include "engine/render/Mesh.h"
#include "engine/render/RenderTypes.h"

#include <cstdint>
#include <vector>

namespace zz {

// Sizes shared with the lit shaders (kLighting in BuiltinShaders.cpp).
inline constexpr int kMaxViewLights = 128;  // rows of the light table per view
inline constexpr int kMaxShadowTiles = 32;  // spot maps and point-light faces in the atlas per view
inline constexpr int kLightVectors = 4;     // vectors per light in the light block
inline constexpr int kTileVectors = 6;      // vectors per shadow tile
inline constexpr int kClusterX = 16, kClusterY = 8, kClusterZ = 16;
inline constexpr int kClusterCount = kClusterX * kClusterY * kClusterZ;
inline constexpr int kClusterIndexWidth = 1024;
inline constexpr int kMaxCookies = 4;
inline constexpr int kLightBlockVectors = kMaxViewLights * kLightVectors + kMaxShadowTiles * kTileVectors + kMaxCookies * 4;
inline constexpr int kShadowAtlasSize = 2048;

// A tile of the shadow atlas: one spot light's map or one face of a point light's.
struct ShadowTile {
    Matrix4 viewProj{1.0f};
    int x = 0, y = 0, size = 0;  // pixels in the atlas
    float normalOffset = 0.0f;   // world offset along the normal per metre from the light
    Bounds reach{};              // world box around what the tile's view covers
};

// The shadows of spot and point lights for one view: which lights, and where their maps go.
struct ShadowPlan {
    std::vector<ShadowTile> tiles;
    std::vector<int> firstTile;  // per light of the view list: first tile, -1 without
    int shadowedLights = 0;
};

// One camera's lights, ready for the GPU.
struct ViewLightTable {
    std::vector<LightData> lights;  // directional first, then local ones; at most kMaxViewLights
    int globalCount = 0;            // how many of them are directional
    int culled = 0;                 // enabled lights left out: out of view, or over the cap
    // The uniform block of the lit shaders: kMaxViewLights lights of kLightVectors, then
    // kMaxShadowTiles tiles of kTileVectors, then a matrix per cookie (see kLighting).
    std::vector<Vector4> block;
    std::vector<uint32_t> clusters;  // (first index, count) per cluster
    std::vector<uint32_t> indices;   // light rows, cluster after cluster
    std::vector<const Texture*> cookies;
    float clusterNear = 0.3f, clusterScale = 1.0f;
};

// The lights whose reach touches the view (directional ones always), nearest first when more
// than the table holds.
void selectViewLights(const ViewSettings& view, float aspect, const std::vector<LightData>& lights,
                      ViewLightTable& out);

// Picks the spot and point lights of the table that get a shadow map (most important first:
// bright, wide-reaching and near the camera), at most `maxLights`, and packs their tiles into
// the atlas, halving a light's resolution when it does not fit.
ShadowPlan planShadows(const ViewSettings& view, const ViewLightTable& table, int maxLights);

// The view-projection a spot light sees through (shadow map and cookie), and a point light's
// face (0 +x, 1 -x, 2 +y, 3 -y, 4 +z, 5 -z).
Matrix4 spotViewProjection(const LightData& light);
Matrix4 pointFaceViewProjection(const LightData& light, int face);

// The local lights (table rows) whose reach touches a box, for a draw's own light list: the
// count, or -1 when more than kObjectLights do (the draw then uses the clusters).
inline constexpr int kObjectLights = 4;
int lightsTouching(const ViewLightTable& table, const Bounds& box, int rows[kObjectLights]);

// Fills the light block and the clusters. `cascadeLight` is the table row of the directional light
// that has cascades this frame (-1 none).
void buildLightTable(const ViewSettings& view, float aspect, const ShadowPlan& shadows, int cascadeLight,
                     ViewLightTable& table);

}  // namespace zz
