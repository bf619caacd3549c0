/*
 * Supplies the component definitions for the three callback recorders, with empty bodies.
 */
#include "PhysicsTestScene.h"
#include "engine/core/Fields.h"

namespace zz::phystest {

ZZ_DEFINE_COMPONENT(TriggerLog) {}
ZZ_DEFINE_COMPONENT(CollisionLog) {}
ZZ_DEFINE_COMPONENT(ControllerHitLog) {}

}  // namespace zz::phystest
