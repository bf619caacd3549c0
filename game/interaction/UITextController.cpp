/*
 * Registers the message texts as named fields and finds the component that holds them. KeyManager
 * calls ofPlayer once in start, keeps a handle, and reads k_Pickup at each key.
 */
#include "game/interaction/UITextController.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace game {

ZZ_DEFINE_COMPONENT(UITextController) {
    type.field("f_Pickup", &UITextController::f_Pickup);
    type.field("f_NegativeUse", &UITextController::f_NegativeUse);
    type.field("b_Pickup", &UITextController::b_Pickup);
    type.field("b_NegativePickup", &UITextController::b_NegativePickup);
    type.field("b_NegativeUse", &UITextController::b_NegativeUse);
    type.field("k_Pickup", &UITextController::k_Pickup);
    type.field("c_Pickup", &UITextController::c_Pickup);
    type.field("c_NegativeUse", &UITextController::c_NegativeUse);
    type.field("d_NegativeUse", &UITextController::d_NegativeUse);
    type.field("d_ImpossibleUse", &UITextController::d_ImpossibleUse);
}

UITextController* UITextController::ofPlayer(zz::World& world) {
    // Searches by object name, not by tag as RaycastController does, and only on that object, not
    // its children. Callers have to handle null.
    zz::GameObject* player = world.find("Player");
    return player ? player->getComponent<UITextController>() : nullptr;
}

}  // namespace game
