#pragma once
// A threat or target record: what it is, the collider behind it, where and how far away it
// was, and when it was recorded. Copied by value; the collider reads as null once destroyed.
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/physics/Collider.h"
#include "game/ai/AITypes.h"

namespace zz {
template <class T>
class RecordBuilder;
}

namespace game {

class AITarget {
public:
    AITargetType type() const { return _type; }
    zz::Collider* collider() const { return _collider.get(); }
    zz::Vector3 position() const { return _position; }
    float distance() const { return _distance; }
    void setDistance(float d) { _distance = d; }
    float time() const { return _time; }

    // Stores the four values and the current game time.
    void Set(AITargetType t, zz::Collider* c, const zz::Vector3& p, float d);
    // Type None, no collider, position zero, infinite distance, time 0.
    void Clear();

    static void declareRecord(zz::RecordBuilder<AITarget>& r);

private:
    // A record that was never set or cleared holds zeros (distance 0, not infinity).
    AITargetType _type = AITargetType::None;
    zz::Handle<zz::Collider> _collider;
    zz::Vector3 _position{0.0f};
    float _distance = 0.0f;
    float _time = 0.0f;
};

}  // namespace game
