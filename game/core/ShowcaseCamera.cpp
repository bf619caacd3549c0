/*
 * The camera's place depends on elapsed time alone: start() places it at time 0, and update() adds
 * the frame time before placing it again.
 */
#include "game/core/ShowcaseCamera.h"
#include "engine/core/Fields.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include <cmath>

namespace game {

ZZ_DEFINE_COMPONENT(ShowcaseCamera) {
    type.field("pivot", &ShowcaseCamera::pivot);
    type.field("radius", &ShowcaseCamera::radius).range(0, 1000);
    type.field("height", &ShowcaseCamera::height);
    type.field("degreesPerSecond", &ShowcaseCamera::degreesPerSecond);
    type.field("startAngle", &ShowcaseCamera::startAngle);
    type.field("swayHeight", &ShowcaseCamera::swayHeight);
    type.field("swayPeriod", &ShowcaseCamera::swayPeriod).range(0.01, 10000);
}

zz::Vector3 ShowcaseCamera::positionAt(float seconds) const {
    const float angle = glm::radians(startAngle + degreesPerSecond * seconds);
    const float sway = swayHeight * std::sin(seconds * 2.0f * glm::pi<float>() / swayPeriod);
    // With the defaults, 22.5 seconds make 90 degrees, so x is 5 and z is 0. The height is a world
    // y, not added to pivot.y.
    return {pivot.x + radius * std::sin(angle), height + sway, pivot.z - radius * std::cos(angle)};
}

void ShowcaseCamera::place() {
    // The position goes first, since lookAt() aims from where the camera stands.
    transform().setPosition(positionAt(_elapsed));
    transform().lookAt(pivot);
}

void ShowcaseCamera::start() { place(); }

void ShowcaseCamera::update() {
    _elapsed += zz::Time::deltaTime();
    place();
}

}  // namespace game
