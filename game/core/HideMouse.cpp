/*
 * Hides and locks the cursor once, when the component starts.
 */
#include "game/core/HideMouse.h"
#include "engine/core/Fields.h"
#include "engine/input/Input.h"

namespace game {

ZZ_DEFINE_COMPONENT(HideMouse) {}

void HideMouse::start() {
    zz::Cursor::setVisible(false);
    zz::Cursor::setLocked(true);
}

}  // namespace game
