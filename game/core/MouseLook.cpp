#include "game/core/MouseLook.h"
#include "engine/core/Fields.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include <cmath>
#include <cstring>

namespace game {

void MouseLook::declareRecord(zz::RecordBuilder<MouseLook>& r) {
    r.field("XSensitivity", &MouseLook::XSensitivity);
    r.field("YSensitivity", &MouseLook::YSensitivity);
    r.field("clampVerticalRotation", &MouseLook::clampVerticalRotation);
    r.field("MinimumX", &MouseLook::MinimumX);
    r.field("MaximumX", &MouseLook::MaximumX);
    r.field("smooth", &MouseLook::smooth);
    r.field("smoothTime", &MouseLook::smoothTime);
    r.field("lockCursor", &MouseLook::lockCursor);
}

namespace {
// Setting a rotation marks everything below as moved (the hands, the weapons, the colliders
// the physics must place again), so a frame without a look leaves the transform alone when
// the rotation it would store is the one it has, bit for bit.
void turn(zz::Transform& t, const zz::Quaternion& q) {
    const zz::Quaternion stored = glm::normalize(q);  // what setLocalRotation() would keep
    const zz::Quaternion now = t.localRotation();
    if (std::memcmp(&stored, &now, sizeof stored) == 0) return;
    t.setLocalRotation(q);
}
}  // namespace

void MouseLook::Init(const zz::Transform& character, const zz::Transform& camera) {
    _characterTargetRot = character.localRotation();
    _cameraTargetRot = camera.localRotation();
}

void MouseLook::LookRotation(zz::Transform& character, zz::Transform& camera) {
    LookRotation(character, camera, zz::Input::getAxis("Mouse X"), zz::Input::getAxis("Mouse Y"));
}

void MouseLook::LookRotation(zz::Transform& character, zz::Transform& camera, float mouseX, float mouseY) {
    _characterTargetRot = _characterTargetRot * zz::math::euler(0.0f, mouseX * XSensitivity, 0.0f);
    _cameraTargetRot = _cameraTargetRot * zz::math::euler(-mouseY * YSensitivity, 0.0f, 0.0f);
    if (clampVerticalRotation) _cameraTargetRot = clampRotationAroundXAxis(_cameraTargetRot);

    if (smooth) {
        const float t = smoothTime * zz::Time::deltaTime();
        turn(character, zz::math::slerp(character.localRotation(), _characterTargetRot, t));
        turn(camera, zz::math::slerp(camera.localRotation(), _cameraTargetRot, t));
    } else {
        turn(character, _characterTargetRot);
        turn(camera, _cameraTargetRot);
    }
    UpdateCursorLock();
}

void MouseLook::UpdateCursorLock() {
    if (!lockCursor) return;
    zz::Cursor::setLocked(true);
    zz::Cursor::setVisible(false);
}

void MouseLook::ReleaseCursor() {
    zz::Cursor::setLocked(false);
    zz::Cursor::setVisible(true);
}

zz::Quaternion MouseLook::clampRotationAroundXAxis(zz::Quaternion q) const {
    // The camera only ever turns about its own x axis, so its rotation is (w, x, 0, 0):
    // the pitch is twice the half-angle held in x / w.
    if (std::fabs(q.w) < 1e-12f) return q;
    q.x /= q.w;
    q.y /= q.w;
    q.z /= q.w;
    q.w = 1.0f;
    float pitch = 2.0f * zz::math::kRadToDeg * std::atan(q.x);
    pitch = std::fmin(std::fmax(pitch, MinimumX), MaximumX);
    q.x = std::tan(0.5f * zz::math::kDegToRad * pitch);
    return glm::normalize(q);
}

}  // namespace game
