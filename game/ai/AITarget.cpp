/*
 * Stamps stimulus records with the current game time and resets them to an empty state.
 */
#include "game/ai/AITarget.h"
#include "engine/core/Fields.h"
#include "engine/core/Time.h"

namespace game {

void AITarget::Set(AITargetType t, zz::Collider* c, const zz::Vector3& p, float d) {
    _type = t;
    _collider = c;
    _position = p;
    _distance = d;
    _time = zz::Time::time();
}

void AITarget::Clear() {
    _type = AITargetType::None;
    _collider = nullptr;
    _position = zz::Vector3(0.0f);
    // Infinity lets the first noise or food at any finite distance count as nearer than the empty
    // record; zero would shut them out.
    _distance = zz::math::kInfinity;
    _time = 0.0f;
}

void AITarget::declareRecord(zz::RecordBuilder<AITarget>& r) {
    r.field("_type", &AITarget::_type)
        .field("_collider", &AITarget::_collider)
        .field("_position", &AITarget::_position)
        .field("_distance", &AITarget::_distance)
        .field("_time", &AITarget::_time);
}

}  // namespace game
