#include "game/core/InputButtonCall.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"

namespace game {

ZZ_DEFINE_COMPONENT(InputButtonCall) {
    type.field("button", &InputButtonCall::button);
    type.field("onPress", &InputButtonCall::onPress);
}

void InputButtonCall::update() {
    // A paused or finished game (time stopped by the HUD) takes no actions from the player.
    if (zz::Time::timeScale() <= zz::math::kEpsilon) return;
    if (zz::Input::getButtonDown(button)) zz::invokeAll(onPress);
}

}  // namespace game
