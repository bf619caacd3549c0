#pragma once
#include "engine/core/Behaviour.h"
#include "engine/core/Layers.h"
#include "engine/core/Math.h"
#include "engine/render/RenderTypes.h"

namespace zz {

class World;

// A half-line in world space.
struct Ray {
    Vector3 origin{0.0f};
    Vector3 direction{0, 0, 1};  // unit length
    Vector3 getPoint(float distance) const { return origin + direction * distance; }
};

// A view into the world. Cameras draw in order of depth, later ones over earlier ones (the
// weapon camera with its own field of view over the main view). The scene marks which
// cameras count as "main"; the main camera is the first enabled one of those on an active
// object. The world is left-handed (+z forward); the camera converts for GL and nothing else.
class Camera final : public Behaviour {
    ZZ_COMPONENT(Camera, Behaviour)

    // The main camera of the current world, or null.
    static Camera* main();
    static Camera* main(World& world);

    float fieldOfView() const { return _fieldOfView; }  // vertical, degrees
    void setFieldOfView(float degrees);
    float nearClipPlane() const { return _nearClipPlane; }
    void setNearClipPlane(float d) { _nearClipPlane = d; }
    float farClipPlane() const { return _farClipPlane; }
    void setFarClipPlane(float d) { _farClipPlane = d; }
    float depth() const { return _depth; }
    void setDepth(float depth) { _depth = depth; }
    ClearFlags clearFlags() const { return _clearFlags; }
    void setClearFlags(ClearFlags flags) { _clearFlags = flags; }
    Color backgroundColor() const { return _backgroundColor; }
    void setBackgroundColor(const Color& c) { _backgroundColor = c; }
    bool orthographic() const { return _orthographic; }
    void setOrthographic(bool on) { _orthographic = on; }
    float orthographicSize() const { return _orthographicSize; }
    void setOrthographicSize(float size) { _orthographicSize = size; }
    // Normalised viewport (x, y, width, height) from the bottom-left.
    Vector4 rect() const { return _rect; }
    void setRect(const Vector4& r) { _rect = r; }
    LayerMask cullingMask() const { return _cullingMask; }
    void setCullingMask(LayerMask mask) { _cullingMask = mask; }
    bool mainCamera() const { return _mainCamera; }
    void setMainCamera(bool main) { _mainCamera = main; }

    // Size of the camera's part of the screen, in pixels.
    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const;

    // A ray from the camera through a screen point (pixels from the bottom-left; z unused).
    Ray screenPointToRay(const Vector3& screenPoint) const;
    Ray viewportPointToRay(const Vector3& viewportPoint) const;
    // Screen point (pixels from the bottom-left, z = distance along the view) of a world point.
    Vector3 worldToScreenPoint(const Vector3& world) const;
    // The world point at screen point (x, y) and z units in front of the camera.
    Vector3 screenToWorldPoint(const Vector3& screenPoint) const;

    // What the renderer needs of this camera this frame.
    ViewSettings viewSettings() const;

protected:
    void onEnable() override;
    void onDisable() override;

private:
    float _fieldOfView = 60.0f;
    float _nearClipPlane = 0.3f;
    float _farClipPlane = 1000.0f;
    float _depth = 0.0f;
    ClearFlags _clearFlags = ClearFlags::Skybox;
    Color _backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
    bool _orthographic = false;
    float _orthographicSize = 5.0f;
    Vector4 _rect{0, 0, 1, 1};
    LayerMask _cullingMask{~0u};
    bool _mainCamera = false;
};

}  // namespace zz
