/*
 * Breaks an object on a hard collision or on a DestroyIt message, putting the optional replacement
 * at its pose before destroying it.
 */
#include "game/weapons/Hit.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Prefab.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsTypes.h"

namespace game {

ZZ_DEFINE_COMPONENT(Hit) {
    type.field("DestroyedObject", &Hit::DestroyedObject);
    type.message("DestroyIt", &Hit::DestroyIt);
}

void Hit::onCollisionEnter(const zz::Collision& collision) {
    // The whole relative velocity counts: (5, 5, 0) has length 7.07 and breaks it, exactly 7 does
    // not.
    if (glm::length(collision.relativeVelocity) > kBreakingSpeed) DestroyIt();
}

void Hit::DestroyIt() {
    if (DestroyedObject)
        DestroyedObject->instantiate(world(), transform().position(), transform().rotation());
    world().destroy(&gameObject());
}

}  // namespace game
