#pragma once
// The main camera's view, for the passes that draw after the cameras with it (world-space
// canvases such as the zombies' health bars): the renderer sets it every frame and the UI
// reads it, so neither module needs the other.
//
// The renderer also leaves the camera's projection and transform here, so that a pass which
// runs before this frame's rendering (the animator's level of detail) can ask what the camera
// sees now, after the per-frame callbacks have moved and turned it, rather than what it saw in
// the last frame: a quick turn of the head must not show a zombie in a stale pose.
#include "engine/core/Handle.h"
#include "engine/core/Transform.h"
#include "engine/core/WorldSystem.h"
#include <glm/mat4x4.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <optional>

namespace zz {

class MainView : public WorldSystem {
public:
    using WorldSystem::WorldSystem;

    // World to GL clip space; unset while there is no main camera. A view set this way has no
    // camera behind it: viewProjectionNow() is this view.
    void setViewProjection(const glm::mat4& viewProjection) {
        _viewProjection = viewProjection;
        _camera.reset();
        _now.reset();
    }
    // The view of a camera (GL convention: it looks down its +z, which becomes the view's -z),
    // with the camera's projection, to work the view out again from where the camera is later.
    void setCameraView(const glm::mat4& viewProjection, const glm::mat4& projection, Transform& camera) {
        _viewProjection = viewProjection;
        _projection = projection;
        _camera.reset(&camera);
        _now.reset();
    }
    void clear() {
        _viewProjection.reset();
        _camera.reset();
        _now.reset();
    }
    const std::optional<glm::mat4>& viewProjection() const { return _viewProjection; }

    // The latest view with the camera where it stands now (the latest view itself when it came
    // without a camera, or the camera is gone); null while there is no view. Valid until the
    // next call or change of view.
    const glm::mat4* viewProjectionNow() const {
        if (!_viewProjection) return nullptr;
        const Transform* camera = _camera.get();
        if (!camera) return &*_viewProjection;
        // Many animators ask in one pass: work it out once per change of the camera's place.
        if (_nowFor != camera || _nowVersion != camera->version() || !_now) {
            const glm::mat4 cameraToWorld =
                glm::translate(glm::mat4(1.0f), camera->position()) * glm::mat4_cast(camera->rotation());
            _now = _projection * (glm::scale(glm::mat4(1.0f), glm::vec3(1, 1, -1)) * glm::inverse(cameraToWorld));
            _nowFor = camera;
            _nowVersion = camera->version();
        }
        return &*_now;
    }

private:
    std::optional<glm::mat4> _viewProjection;
    glm::mat4 _projection{1.0f};
    Handle<Transform> _camera;
    mutable std::optional<glm::mat4> _now;
    mutable const Transform* _nowFor = nullptr;
    mutable uint32_t _nowVersion = 0;
};

}  // namespace zz
