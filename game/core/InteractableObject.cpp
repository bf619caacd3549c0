/*
 * Binds the fields that usable objects share to their names and adds no behaviour of its own.
 */
#include "game/core/InteractableObject.h"
#include "engine/core/Fields.h"

namespace game {

ZZ_DEFINE_COMPONENT(InteractableObject) {
    type.field("ItemName", &InteractableObject::ItemName);
    type.field("Examined", &InteractableObject::Examined);
    type.field("Interactable", &InteractableObject::Interactable);
    type.field("ExaminableObject", &InteractableObject::ExaminableObject);
}

}  // namespace game
