/*
 * Registers the test components with the engine, so that scene JSON can add them by type name.
 */
#include "engine/core/Fields.h"
#include "tests/game/ai/ZombieTestWorld.h"

namespace aitest {

ZZ_DEFINE_COMPONENT(TestZombieState) {
    type.field("stateType", &TestZombieState::stateType);
    type.field("next", &TestZombieState::next);
}

ZZ_DEFINE_COMPONENT(TestBaseState) {
    type.field("stateType", &TestBaseState::stateType);
    type.field("next", &TestBaseState::next);
}

ZZ_DEFINE_COMPONENT(TestZombieSubclass) {}

// Binds "OnDead" by name, which lets the tests count each repeat.
ZZ_DEFINE_COMPONENT(DeathListener) { type.message("OnDead", &DeathListener::OnDead); }

}  // namespace aitest
