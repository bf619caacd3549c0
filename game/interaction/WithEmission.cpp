/*
 * Picks one of two shared materials every frame. RaycastController sets rayed on the object it
 * strikes, and update clears it once raycasted_obj refers to something else.
 */
#include "game/interaction/WithEmission.h"
#include "engine/core/Fields.h"
#include "engine/core/World.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "game/interaction/RaycastController.h"

namespace game {

ZZ_DEFINE_COMPONENT(WithEmission) {
    type.field("rayed", &WithEmission::rayed);
    type.field("normal_mat", &WithEmission::normal_mat);
    type.field("raycasted_mat", &WithEmission::raycasted_mat);
}

void WithEmission::start() {
    _mesh = getComponent<zz::Renderer>();
    findController();
}

void WithEmission::findController() {
    zz::GameObject* player = world().find("Player");
    _rayScript = player ? player->getComponentInChildren<RaycastController>(true) : nullptr;
}

void WithEmission::update() {
    // Retries the lookup while the handle is empty, so the controller may appear after this object
    // has started.
    if (!_rayScript.get()) findController();
    const RaycastController* controller = _rayScript.get();
    if (!controller || controller->raycasted_obj.get() != &gameObject()) rayed = false;
    zz::Renderer* mesh = _mesh.get();
    const std::shared_ptr<zz::Material>& wanted = rayed ? raycasted_mat : normal_mat;
    // An unset material leaves the current one in place, and the comparison avoids assigning the
    // same one every frame.
    if (mesh && wanted && mesh->sharedMaterial() != wanted) mesh->setSharedMaterial(wanted);
}

}  // namespace game
