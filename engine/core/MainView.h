#pragma once
// The main camera's view, for the passes that draw after the cameras with it (world-space
// canvases such as the zombies' health bars): the renderer sets it every frame and the UI
// reads it, so neither module needs the other.
#include "engine/core/WorldSystem.h"
#include <glm/mat4x4.hpp>
#include <optional>

namespace zz {

class MainView : public WorldSystem {
public:
    using WorldSystem::WorldSystem;

    // World to GL clip space; unset while there is no main camera.
    void setViewProjection(const glm::mat4& viewProjection) { _viewProjection = viewProjection; }
    void clear() { _viewProjection.reset(); }
    const std::optional<glm::mat4>& viewProjection() const { return _viewProjection; }

private:
    std::optional<glm::mat4> _viewProjection;
};

}  // namespace zz
