#pragma once
#include "engine/core/Math.h"
#include "engine/render/Mesh.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace zz {

class Mesh;
class Material;
class RenderTexture;
class Texture;

enum class LightType { Directional = 0, Point = 1, Spot = 2 };

// A light as the renderer sees it for one frame, in world space.
struct LightData {
    LightType type = LightType::Directional;
    Vector3 position{0.0f};
    Vector3 direction{0, 0, 1};  // the way the light shines (the light object's forward)
    Color color = Color::white();
    float intensity = 1.0f;
    float range = 10.0f;
    float spotAngle = 30.0f;  // full cone angle in degrees
    // Full angle of the spot's bright core; the light fades from it to spotAngle. Negative:
    // 80 % of spotAngle.
    float innerSpotAngle = -1.0f;
    const Texture* cookie = nullptr;  // spot lights: a picture projected through the cone
    bool shadows = false;
    int shadowResolution = 512;  // pixels per side of the spot's map (per cube face for points)
    float shadowStrength = 1.0f;
};

// One mesh drawn with one material; skinned draws carry their bone matrices
// (bone world matrix x bind pose, in the mesh's model space).
struct DrawItem {
    const Mesh* mesh = nullptr;
    const Material* material = nullptr;
    Matrix4 model{1.0f};
    const Matrix4* bones = nullptr;
    int boneCount = 0;
    int layer = 0;
    bool castShadows = true;
    // World box around the draw for culling; when not set it is the mesh's box carried by
    // the model matrix (skinned renderers set it from their bones).
    Bounds bounds{};
    bool hasBounds = false;
    int room = -1;  // index into the view's room list, -1 outside every room (never room-culled)
};

// A billboarded quad of a particle system.
struct ParticleQuad {
    Vector3 position{0.0f};
    float size = 1.0f;
    float rotation = 0.0f;  // degrees about the view axis
    Color color = Color::white();
};

struct ParticleBatch {
    const Material* material = nullptr;
    std::vector<ParticleQuad> quads;
    int layer = 0;
};

enum class ClearFlags { Skybox, SolidColor, Depth, Nothing };

// Normalised viewport rectangle, origin bottom-left like the camera's own.
struct ViewportRect {
    float x = 0, y = 0, width = 1, height = 1;
};

struct ViewSettings {
    Matrix4 cameraToWorld{1.0f};  // the camera's world transform, without scale
    float fieldOfView = 60.0f;    // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    bool orthographic = false;
    float orthographicSize = 5.0f;
    ViewportRect viewport;
    ClearFlags clearFlags = ClearFlags::Skybox;
    Color background{0.19f, 0.30f, 0.47f, 1.0f};
    uint32_t cullingMask = 0xffffffffu;
    // One flag per room of the scene: draws whose room is not marked are left out. Empty:
    // the camera is outside every room and nothing is culled by rooms.
    std::vector<uint8_t> visibleRooms;
    // Per room, the part of the view it is seen through (normalised device x0, y0, x1, y1):
    // a draw in a room that shows nowhere inside its window is left out too.
    std::vector<Vector4> roomWindows;
};

enum class FogMode { Linear = 1, Exponential = 2, ExponentialSquared = 3 };

struct Environment {
    Color ambient{0.2f, 0.2f, 0.22f, 1.0f};
    bool fog = false;
    FogMode fogMode = FogMode::ExponentialSquared;
    Color fogColor{0.5f, 0.5f, 0.5f, 1.0f};
    float fogDensity = 0.01f;
    float fogStart = 0.0f;
    float fogEnd = 300.0f;
    float time = 0.0f;
};

// An image effect step: draws `source` into `destination`.
using ImageEffectStep = std::function<void(RenderTexture& source, RenderTexture& destination)>;

// Projection and the world-to-eye conversion of a camera. The world is left-handed with +z
// forward; GL's eye space looks down -z, so the z axis is mirrored here and nowhere else.
Matrix4 viewMatrix(const ViewSettings& view);
Matrix4 projectionMatrix(const ViewSettings& view, float aspect);

}  // namespace zz
