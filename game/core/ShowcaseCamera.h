#pragma once
// A camera that circles slowly round a point and looks at it, rising and sinking a little as
// it goes: the moving view behind the main menu.
#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"

namespace game {

class ShowcaseCamera : public zz::Behaviour {
    ZZ_COMPONENT(ShowcaseCamera, zz::Behaviour)

    // Where the camera stands after `seconds` of game time.
    zz::Vector3 positionAt(float seconds) const;

protected:
    void start() override;
    void update() override;

private:
    void place();

    zz::Vector3 pivot{0.0f, 1.0f, 0.0f};   // the point looked at (world)
    float radius = 5.0f;                   // units from the pivot, across the floor
    float height = 1.6f;                   // above the pivot's floor height (world y)
    float degreesPerSecond = 4.0f;         // the circling speed
    float startAngle = 0.0f;               // degrees round the pivot at time 0, from -z
    float swayHeight = 0.15f;              // the rise and fall
    float swayPeriod = 11.0f;              // seconds for one rise and fall

    float _elapsed = 0.0f;
};

}  // namespace game
