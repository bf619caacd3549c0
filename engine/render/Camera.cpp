/*
 * Turns a camera component's settings and its object's transform into the ViewSettings the
 * renderer draws from, and converts points between screen, viewport and world space. Cameras join
 * the world's RenderSystem when enabled and leave it when disabled, and the static lookups search
 * that list. The conversions work straight from field of view, aspect and rect instead of a
 * matrix, so they have to agree with viewMatrix and projectionMatrix in FrameRenderer.cpp.
 */
#include "engine/render/Camera.h"

#include "engine/core/Fields.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/platform/Screen.h"
#include "engine/render/RenderSystem.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace zz {

ZZ_DEFINE_COMPONENT(Camera) {
    type.field("fieldOfView", &Camera::_fieldOfView).range(0.01f, 179.0f);
    type.field("nearClipPlane", &Camera::_nearClipPlane).range(0.001f, 1e6f);
    type.field("farClipPlane", &Camera::_farClipPlane).range(0.01f, 1e7f);
    type.field("depth", &Camera::_depth);
    type.field("clearFlags", &Camera::_clearFlags);
    type.field("backgroundColor", &Camera::_backgroundColor);
    type.field("orthographic", &Camera::_orthographic);
    type.field("orthographicSize", &Camera::_orthographicSize);
    type.field("rect", &Camera::_rect);
    type.field("cullingMask", &Camera::_cullingMask);
    type.field("mainCamera", &Camera::_mainCamera);
}

Camera* Camera::main() {
    World* w = World::current();
    return w ? main(*w) : nullptr;
}

// Takes the first marked camera in the order RenderSystem keeps them; null when there is no render
// system or no marked camera.
Camera* Camera::main(World& world) {
    RenderSystem* rs = world.findSystem<RenderSystem>();
    if (!rs) return nullptr;
    for (Camera* c : rs->cameras())
        if (c->_mainCamera) return c;
    return nullptr;
}

void Camera::setFieldOfView(float degrees) { _fieldOfView = std::clamp(degrees, 0.01f, 179.0f); }

void Camera::onEnable() { world().system<RenderSystem>().add(this); }

void Camera::onDisable() {
    if (auto* rs = world().findSystem<RenderSystem>()) rs->remove(this);
}

// At least 1, so aspect() never divides by zero: a 1920 pixel screen with rect.z 0.5 gives 960,
// and a width of 0 gives 1.
int Camera::pixelWidth() const {
    return std::max(1, static_cast<int>(std::lround(static_cast<float>(Screen::width()) * std::clamp(_rect.z, 0.0f, 1.0f))));
}

int Camera::pixelHeight() const {
    return std::max(1, static_cast<int>(std::lround(static_cast<float>(Screen::height()) * std::clamp(_rect.w, 0.0f, 1.0f))));
}

float Camera::aspect() const { return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight()); }

ViewSettings Camera::viewSettings() const {
    ViewSettings v;
    v.cameraToWorld = glm::translate(Matrix4(1.0f), transform().position()) * glm::mat4_cast(transform().rotation());
    v.fieldOfView = _fieldOfView;
    v.nearClip = _nearClipPlane;
    // Equal planes would make the projection divide by zero, so far is kept beyond near: near 0.3
    // with far 0.1 gives 0.301.
    v.farClip = std::max(_farClipPlane, _nearClipPlane + 0.001f);
    v.orthographic = _orthographic;
    v.orthographicSize = _orthographicSize;
    v.viewport = {_rect.x, _rect.y, _rect.z, _rect.w};
    v.clearFlags = _clearFlags;
    v.background = _backgroundColor;
    v.cullingMask = _cullingMask.value;
    return v;
}

Ray Camera::viewportPointToRay(const Vector3& p) const {
    // Viewport coordinates run 0..1 over the camera's own rectangle.
    float nx = p.x * 2.0f - 1.0f, ny = p.y * 2.0f - 1.0f;
    const Transform& t = transform();
    Ray ray;
    if (_orthographic) {
        ray.direction = t.forward();
        // nx and ny run -1..1, so _orthographicSize is half the view's height: size 5 with aspect
        // 2 puts the right edge 10 units from the axis.
        ray.origin = t.position() + t.right() * (nx * _orthographicSize * aspect()) + t.up() * (ny * _orthographicSize) +
                     ray.direction * _nearClipPlane;
        return ray;
    }
    float tanHalf = std::tan(glm::radians(_fieldOfView) * 0.5f);
    // A point one unit ahead, not yet unit length, so that scaling it by the near distance lands
    // exactly on the near plane.
    Vector3 local(nx * tanHalf * aspect(), ny * tanHalf, 1.0f);
    ray.direction = math::normalized(t.rotation() * local);
    ray.origin = t.position() + t.rotation() * (local * _nearClipPlane);
    return ray;
}

Ray Camera::screenPointToRay(const Vector3& s) const {
    // Undoes the rect: with x 0.5 and width 0.5 on a 1000 pixel wide screen, pixel 750 gives 0.5.
    float vx = (s.x / static_cast<float>(Screen::width()) - _rect.x) / std::max(_rect.z, 1e-6f);
    float vy = (s.y / static_cast<float>(Screen::height()) - _rect.y) / std::max(_rect.w, 1e-6f);
    return viewportPointToRay(Vector3(vx, vy, 0));
}

Vector3 Camera::worldToScreenPoint(const Vector3& world) const {
    const Transform& t = transform();
    Vector3 local = glm::inverse(t.rotation()) * (world - t.position());
    float nx, ny;
    if (_orthographic) {
        nx = local.x / (_orthographicSize * aspect());
        ny = local.y / _orthographicSize;
    } else {
        float tanHalf = std::tan(glm::radians(_fieldOfView) * 0.5f);
        // Avoids dividing by zero in the camera's own plane. Points behind keep a negative z and
        // come out mirrored, so callers have to check the returned z.
        float z = std::abs(local.z) < 1e-6f ? 1e-6f : local.z;
        nx = local.x / (z * tanHalf * aspect());
        ny = local.y / (z * tanHalf);
    }
    float vx = _rect.x + (nx * 0.5f + 0.5f) * _rect.z;
    float vy = _rect.y + (ny * 0.5f + 0.5f) * _rect.w;
    return {vx * static_cast<float>(Screen::width()), vy * static_cast<float>(Screen::height()), local.z};
}

Vector3 Camera::screenToWorldPoint(const Vector3& s) const {
    Ray r = screenPointToRay(s);
    // z is the distance along the view axis, not along the ray.
    float along = glm::dot(r.direction, transform().forward());
    const Vector3 start = transform().position();
    // The orthographic ray starts on the near plane, so that distance comes off. The perspective
    // case measures from the camera and lengthens slanted rays: depth 10 with along 0.5 goes 20
    // units.
    if (_orthographic) return r.origin + r.direction * (s.z - _nearClipPlane);
    return start + r.direction * (s.z / std::max(along, 1e-6f));
}

}  // namespace zz
