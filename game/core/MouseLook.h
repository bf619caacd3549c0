#pragma once
// The first-person look driver: turns the body about the vertical axis with "Mouse X" and the
// camera about its horizontal axis with "Mouse Y", keeping the camera's pitch within limits.
// A plain object owned by the controller, its settings edited as part of the controller.
#include "engine/core/Math.h"

namespace zz {
class Transform;
template <class T>
class RecordBuilder;
}  // namespace zz

namespace game {

class MouseLook {
public:
    // The current local rotations become the targets.
    void Init(const zz::Transform& character, const zz::Transform& camera);
    // One turn from this frame's look axes.
    void LookRotation(zz::Transform& character, zz::Transform& camera);
    // The same turn from given deltas, for callers that read the axes themselves.
    void LookRotation(zz::Transform& character, zz::Transform& camera, float mouseX, float mouseY);
    // Locks and hides the cursor while lockCursor is on.
    void UpdateCursorLock();
    // Frees and shows the cursor, so the panels of a stopped game can be clicked.
    void ReleaseCursor();

    float XSensitivity = 2.0f;
    float YSensitivity = 2.0f;
    bool clampVerticalRotation = true;
    float MinimumX = -90.0f;
    float MaximumX = 90.0f;
    bool smooth = false;
    float smoothTime = 5.0f;
    bool lockCursor = true;

    zz::Quaternion characterTargetRot() const { return _characterTargetRot; }
    zz::Quaternion cameraTargetRot() const { return _cameraTargetRot; }

    static void declareRecord(zz::RecordBuilder<MouseLook>& r);

private:
    zz::Quaternion clampRotationAroundXAxis(zz::Quaternion q) const;

    zz::Quaternion _characterTargetRot{1, 0, 0, 0};
    zz::Quaternion _cameraTargetRot{1, 0, 0, 0};
};

}  // namespace game
