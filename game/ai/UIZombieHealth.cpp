#include "game/ai/UIZombieHealth.h"
#include "engine/core/Fields.h"
#include "engine/core/Transform.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/core/Time.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/ai/AIZombieStateMachine.h"
#include <cmath>
#include <cstdio>

namespace game {

ZZ_DEFINE_COMPONENT(UIZombieHealth) {
    type.field("healthSlider", &UIZombieHealth::healthSlider);
    type.field("damageDelay", &UIZombieHealth::damageDelay);
    type.field("smoothDamageDelay", &UIZombieHealth::smoothDamageDelay);
    type.field("damageCounter", &UIZombieHealth::damageCounter);
    type.field("damageCounterTimer", &UIZombieHealth::damageCounterTimer);
    type.field("occluders", &UIZombieHealth::occluders);
    type.field("occlusionCheckFrames", &UIZombieHealth::occlusionCheckFrames).range(1, 1000);
    type.state("inDelay", &UIZombieHealth::inDelay);
    type.state("_stateMachine", &UIZombieHealth::_stateMachine);
    // The zombie calls this through its receiver, before a hit is applied.
    type.message("Damage", &UIZombieHealth::Damage);
    type.routine("DamageDelay", &UIZombieHealth::DamageDelay);
}

std::string UIZombieHealth::CounterText(float value) {
    const long rounded = std::lround(value);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%02ld", rounded < 0 ? "-" : "", rounded < 0 ? -rounded : rounded);
    return buf;
}

void UIZombieHealth::start() {
    _stateMachine = getComponentInParent<AIZombieStateMachine>();
    AIZombieStateMachine* zombie = _stateMachine.get();
    if (!zombie) {
        zz::log("Cannot find AIZombieStateMachine");
        world().destroy(&gameObject());
        return;
    }
    const float maxHealth = static_cast<float>(zombie->maxHealth());
    if (zz::Slider* bar = healthSlider.get()) {
        bar->setMaxValue(maxHealth);
        bar->setValue(bar->maxValue());
    }
    if (zz::Slider* trailing = damageDelay.get()) {
        trailing->setMaxValue(maxHealth);
        trailing->setValue(healthSlider ? healthSlider->maxValue() : maxHealth);
    }
    if (zz::Text* counter = damageCounter.get()) counter->setText("");
}

void UIZombieHealth::update() {
    AIZombieStateMachine* zombie = _stateMachine.get();
    if (!zombie || zombie->health() <= 0) {
        world().destroy(&gameObject());
        return;
    }
    if (zz::Camera* main = zz::Camera::main()) {
        const zz::Vector3 camera = main->transform().position();
        transform().lookAt(camera, zz::math::kUp);
        hideBehindWalls(camera);
    }
    if (zz::Slider* bar = healthSlider.get()) bar->setValue(static_cast<float>(zombie->health()));
}

namespace {

// Bodies, characters and zombies move about: only what stands still counts as a wall.
bool isWall(const zz::Collider& c) {
    return !c.attachedRigidbody() && !c.is<zz::CharacterController>() && !c.getComponentInParent<AIStateMachine>();
}

}  // namespace

void UIZombieHealth::hideBehindWalls(const zz::Vector3& camera) {
    const auto spread = static_cast<int64_t>(instanceId() & 0x7fffffff);
    if (_lookedForWalls && (zz::Time::frameCount() + spread) % occlusionCheckFrames != 0) return;
    zz::Canvas* canvas = getComponent<zz::Canvas>();
    if (!canvas) return;
    _lookedForWalls = true;
    const zz::Vector3 toBar = transform().position() - camera;
    const float distance = glm::length(toBar);
    bool hidden = false;
    if (occluders.value != 0 && distance > 1e-3f) {
        auto& physics = world().system<zz::PhysicsWorld>();
        for (const zz::RaycastHit& hit : physics.raycastAll(camera, toBar / distance, distance, occluders))
            if (hit.collider && isWall(*hit.collider)) {
                hidden = true;
                break;
            }
    }
    if (canvas->enabled() == hidden) canvas->setEnabled(!hidden);
}

void UIZombieHealth::Damage(float value) {
    AIZombieStateMachine* zombie = _stateMachine.get();
    zz::Slider* bar = healthSlider.get();
    zz::Text* counter = damageCounter.get();
    // A bar that lost its widgets or its zombie, or that is on its way out after the zombie's
    // death, takes itself away; later hits on the zombie then find no bar.
    if (!zombie || !bar || !counter || !damageDelay || gameObject().destroyRequested()) {
        world().destroy(this);
        return;
    }
    bar->setValue(bar->value() - value);
    counter->setText(CounterText(static_cast<float>(zombie->health()) - value));
    if (!inDelay) startRoutine(DamageDelay(), "DamageDelay");
}

zz::Routine UIZombieHealth::DamageDelay() {
    inDelay = true;
    for (;;) {
        zz::Slider* trailing = damageDelay.get();
        zz::Slider* bar = healthSlider.get();
        if (!trailing || !bar || trailing->value() <= bar->value()) break;
        trailing->setValue(trailing->value() - smoothDamageDelay);
        co_await zz::nextFrame();
    }
    inDelay = false;
    co_await zz::waitForSeconds(damageCounterTimer);
    if (zz::Text* counter = damageCounter.get()) counter->setText("");
}

}  // namespace game
