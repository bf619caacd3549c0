#pragma once
// Swaps an object's material for its highlighted one while the player's look rests on it.
#include "engine/core/Behaviour.h"
#include "engine/core/Handle.h"
#include <memory>

namespace zz {
class Material;
class Renderer;
}  // namespace zz

namespace game {

class RaycastController;

class WithEmission : public zz::Behaviour {
    ZZ_COMPONENT(WithEmission, zz::Behaviour)

    bool rayed = false;
    std::shared_ptr<zz::Material> normal_mat;
    std::shared_ptr<zz::Material> raycasted_mat;

protected:
    void start() override;
    void update() override;

private:
    void findController();

    zz::Handle<zz::Renderer> _mesh;
    zz::Handle<RaycastController> _rayScript;
};

}  // namespace game
