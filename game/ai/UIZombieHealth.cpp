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
#include "engine/ui/UiSystem.h"
#include "engine/core/MainView.h"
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

zz::Canvas* UIZombieHealth::canvas() {
    if (zz::Canvas* c = _canvas.get()) return c;
    zz::Canvas* c = getComponent<zz::Canvas>();
    _canvas = c;
    if (c) c->setInViewCheck(*this, [this] { return showInView(); });
    return c;
}

void UIZombieHealth::update() {
    AIZombieStateMachine* zombie = _stateMachine.get();
    if (!zombie || zombie->health() <= 0) {
        world().destroy(&gameObject());
        return;
    }
    zz::Canvas* panel = canvas();
    // The world's systems stay as long as its objects, once there.
    if (panel && !_ui) _ui = world().findSystem<zz::UiSystem>();
    if (panel && !_view) _view = world().findSystem<zz::MainView>();
    const zz::UiSystem* ui = panel ? _ui : nullptr;
    const zz::MainView* view = ui ? _view : nullptr;
    if (!view || !view->viewProjection()) {
        // Nothing draws the bar in view to hand it the work: as it comes.
        if (zz::Camera* main = zz::Camera::main()) {
            const zz::Vector3 camera = main->transform().position();
            transform().lookAt(camera, zz::math::kUp);
            if (panel) hideBehindWalls(*panel, camera, false);
            nearLastFrame();  // looked, as good as near
        }
    } else if (!panel->enabled() && ui->mayBeSeen(*panel)) {
        // Hidden behind a wall, the UI pass passes it over: look again from here, at once
        // when it has just come near the view.
        if (zz::Camera* main = zz::Camera::main())
            hideBehindWalls(*panel, main->transform().position(), !nearLastFrame());
    }
    if (zz::Slider* bar = healthSlider.get()) bar->setValue(static_cast<float>(zombie->health()));
}

bool UIZombieHealth::nearLastFrame() {
    const int64_t now = zz::Time::frameCount();
    const bool near = _nearFrame == now - 1 || _nearFrame == now;
    _nearFrame = now;
    return near;
}

bool UIZombieHealth::showInView() {
    zz::Canvas* panel = _canvas.get();
    zz::Camera* main = zz::Camera::main();
    if (!panel || !main || !isActiveAndEnabled()) return true;
    const zz::Vector3 camera = main->transform().position();
    transform().lookAt(camera, zz::math::kUp);
    // Back in view after a while out of it, the last look for walls is stale.
    hideBehindWalls(*panel, camera, !nearLastFrame());
    return panel->enabled();
}

namespace {

// Bodies, characters and zombies move about: only what stands still counts as a wall.
bool isWall(const zz::Collider& c) {
    return !c.attachedRigidbody() && !c.is<zz::CharacterController>() && !c.getComponentInParent<AIStateMachine>();
}

}  // namespace

void UIZombieHealth::hideBehindWalls(zz::Canvas& canvas, const zz::Vector3& camera, bool now) {
    const auto spread = static_cast<int64_t>(instanceId() & 0x7fffffff);
    if (!now && _lookedForWalls && (zz::Time::frameCount() + spread) % occlusionCheckFrames != 0) return;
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
    if (canvas.enabled() == hidden) canvas.setEnabled(!hidden);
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
