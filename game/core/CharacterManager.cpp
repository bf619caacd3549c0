/*
 * Keeps the player's health as one number that damage, regeneration and refills change from
 * several places, while update brings it back into 0 to 100 each frame, shows it and calls Die at
 * zero. Attacks run the other way: each DoDamage form finds a struck rigid body and passes it to
 * hitZombieBodyPart, which looks up the zombie in the scene registry and calls its TakeDamage.
 * start must have run first, since it caches the registry and the body part layer and registers
 * the player under its collider's id.
 */
#include "game/core/CharacterManager.h"
#include "engine/animation/Animator.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Fields.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/ui/BulletBar.h"
#include "engine/ui/ProgressBar.h"
#include "engine/ui/Text.h"
#include "game/core/AIDamageable.h"
#include "game/core/CameraBloodEffect.h"
#include "game/core/FPSController.h"
#include "game/core/GameSceneManager.h"
#include "game/core/MyUIManager.h"
#include "game/core/PercentText.h"
#include <algorithm>

namespace game {

ZZ_DEFINE_COMPONENT(CharacterManager) {
    type.field("_gunSoundTrigger", &CharacterManager::_gunSoundTrigger);
    type.field("_meleeTrigger", &CharacterManager::_meleeTrigger);
    type.field("_targetTrigger", &CharacterManager::_targetTrigger);
    type.field("_cursor", &CharacterManager::_cursor);
    type.field("_cameraBloodEffect", &CharacterManager::_cameraBloodEffect);
    type.field("_camera", &CharacterManager::_camera);
    type.field("_health", &CharacterManager::_health);
    type.field("_regeneration", &CharacterManager::_regeneration);
    type.field("_regenerationSpeed", &CharacterManager::_regenerationSpeed);
    type.field("_audioSource", &CharacterManager::_audioSource);
    type.field("_healthBar", &CharacterManager::_healthBar);
    type.field("_healthFillBar", &CharacterManager::_healthFillBar);
    type.field("_healthAnim", &CharacterManager::_healthAnim);
    type.field("HeartSound", &CharacterManager::HeartSound);
    type.field("Heart_audioSource", &CharacterManager::Heart_audioSource);
    type.field("HurtsSounds", &CharacterManager::HurtsSounds);
    type.field("Hurts_audioSource", &CharacterManager::Hurts_audioSource);
    type.field("Hurts_volume", &CharacterManager::Hurts_volume);
    type.state("_collider", &CharacterManager::_collider);
    type.state("_fpsController", &CharacterManager::_fpsController);
    type.state("_characterController", &CharacterManager::_characterController);
    type.state("_aiBodyPartLayer", &CharacterManager::_aiBodyPartLayer);
    type.state("_playerStatus", &CharacterManager::_playerStatus);
    type.state("_isFilling", &CharacterManager::_isFilling);
    // Entries for controls, animation events and the look-and-use controller.
    type.message("DoDamage", static_cast<void (CharacterManager::*)(int)>(&CharacterManager::DoDamage));
    type.message("Attack", &CharacterManager::Attack);
    type.message("Die", &CharacterManager::Die);
    type.message("TakeDamage", &CharacterManager::TakeDamage);
    type.message("StartFillHealth", &CharacterManager::StartFillHealth);
    type.message("StopFillHealth", &CharacterManager::StopFillHealth);
}

namespace {
// A handle rather than a raw pointer: it reads null once the manager is destroyed, and instance()
// then searches again.
zz::Handle<CharacterManager> s_instance;
}

CharacterManager* CharacterManager::instance() {
    if (CharacterManager* cached = s_instance.get()) return cached;
    zz::World* world = zz::World::current();
    if (!world) return nullptr;
    s_instance = world->findObjectOfType<CharacterManager>();
    return s_instance.get();
}

zz::SphereCollider* CharacterManager::gunSoundTrigger() const { return _gunSoundTrigger.get(); }

zz::AudioSource* CharacterManager::audioSource() const { return _audioSource.get(); }

// The bands leave out their own limits: 80 gives 1.5, while exactly 70, or 95, gives -1, on which
// update leaves the icon's speed alone.
float CharacterManager::HeartPulseSpeed(float health) {
    if (health == 100.0f) return 1.0f;
    if (health > 70.0f && health < 90.0f) return 1.5f;
    if (health > 50.0f && health < 70.0f) return 2.0f;
    if (health > 25.0f && health < 50.0f) return 2.5f;
    if (health > 0.0f && health < 25.0f) return 3.0f;
    return -1.0f;
}

void CharacterManager::start() {
    _collider = getComponent<zz::Collider>();
    _fpsController = getComponent<FPSController>();
    _characterController = getComponent<zz::CharacterController>();
    _gameSceneManager = GameSceneManager::instance();
    _aiBodyPartLayer = zz::Layers::nameToLayer("AI Body Part");

    if (zz::AudioSource* heart = Heart_audioSource.get()) {
        heart->setClip(HeartSound);
        heart->play();
    }

    GameSceneManager* registry = _gameSceneManager.get();
    zz::Collider* collider = _collider.get();
    // Without a collider there is no key the zombies' triggers could find the player under.
    if (registry && collider) {
        PlayerInfo info;
        info.camera = _camera;
        info.characterManager = this;
        info.collider = _collider;
        info.meleeTrigger = _meleeTrigger;
        registry->RegisterPlayerInfo(collider->instanceId(), info);
    }
}

// At 30 damage per second a frame of 0.02 seconds takes 0.6 points. Health stops at zero here, but
// death is left to the next update.
void CharacterManager::TakeDamage(float amount) {
    _health = std::max(_health - zz::Time::deltaTime() * amount, 0.0f);
    CameraBloodEffect* blood = _cameraBloodEffect.get();
    // The health is already lowered at this point; without an overlay both the cry and the blood
    // are skipped.
    if (!blood) return;
    zz::AudioSource* hurts = Hurts_audioSource.get();
    // A zombie's hand hurts in every physics step of its blow: a cry already playing is let
    // finish rather than started over fifty times a second.
    if (hurts && !HurtsSounds.empty() && !hurts->isPlaying()) {
        hurts->setClip(HurtsSounds[static_cast<size_t>(zz::Random::range(0, static_cast<int>(HurtsSounds.size())))]);
        hurts->play();
    }
    // The floor serves as a scratch value here. At health 80 it becomes 0.2 and the amount 0.35;
    // from health 65 downwards the amount is held at 0.5. The floor then returns to 0 so that the
    // blood can fade away completely.
    blood->setMinBloodAmount(1.0f - _health / 100.0f);
    blood->setBloodAmount(std::min(blood->minBloodAmount() + 0.15f, 0.5f));
    blood->setMinBloodAmount(0.0f);
}

// Zombies are registered under the ids of their rigid bodies, so the struck body alone leads to
// its owner. The registry hands back a plain behaviour, and the dynamic cast yields null for one
// that takes no damage. The final 0 lets the zombie work out the side of the hit from geometry.
void CharacterManager::hitZombieBodyPart(zz::Rigidbody* body, const zz::Vector3& position, const zz::Vector3& force,
                                         int damage) {
    GameSceneManager* registry = _gameSceneManager.get();
    if (!registry || !body) return;
    // Null also for a zombie that has been destroyed: handles read null.
    auto* zombie = dynamic_cast<AIDamageable*>(registry->GetAIStateMachine<zz::Behaviour>(body->instanceId()));
    if (!zombie) return;
    zombie->TakeDamage(position, force, damage, body, this, 0);
}

namespace {
zz::Vector3 mainCameraForward() {
    zz::Camera* main = zz::Camera::main();
    return main ? main->transform().forward() : zz::Vector3(0.0f);
}
}  // namespace

// The hit's rigid body may be null, as for a wall; hitZombieBodyPart then does nothing. The push
// has length 1 along the main camera's view, or is zero without a main camera.
void CharacterManager::DoDamage(const zz::RaycastHit& hit, int dame) {
    if (!_camera || !_gameSceneManager) return;
    hitZombieBodyPart(hit.rigidbody, hit.point, mainCameraForward() * 1.0f, dame);
}

// No hit point is known in this form, so the target's own position stands in for it. The rigid
// body is looked for on the target itself, so callers must pass the body part and not the zombie's
// root.
void CharacterManager::DoDamage(zz::GameObject* target, int dame) {
    if (!_camera || !_gameSceneManager || !target) return;
    zz::Rigidbody* body = target->getComponent<zz::Rigidbody>();
    hitZombieBodyPart(body, target->transform().position(), mainCameraForward() * 1.0f, dame);
}

// Casts its own ray through the middle of the screen, up to 1000 units, and deals a fixed 95
// points without any push.
void CharacterManager::DoDamage(int /*hitDirection*/) {
    zz::Camera* camera = _camera.get();
    if (!camera || !_gameSceneManager) return;
    const zz::Vector3 centre(static_cast<float>(zz::Screen::width() / 2), static_cast<float>(zz::Screen::height() / 2),
                             0.0f);
    const zz::Ray ray = camera->screenPointToRay(centre);
    // The mask has one bit per layer, so layer 9 becomes 512. A negative index cannot be shifted;
    // the empty mask used instead selects no layer.
    const zz::LayerMask mask = _aiBodyPartLayer >= 0 ? zz::LayerMask(1u << _aiBodyPartLayer) : zz::LayerMask(0u);
    zz::RaycastHit hit;
    if (!world().system<zz::PhysicsWorld>().raycast(ray.origin, ray.direction, hit, 1000.0f, mask)) return;
    hitZombieBodyPart(hit.rigidbody, hit.point, zz::Vector3(0.0f), 95);
}

void CharacterManager::update() {
    if (zz::Animator* icon = _healthAnim.get()) {
        const float speed = HeartPulseSpeed(_health);
        // A negative speed means that no band matched, and must not reach the animator.
        if (speed > 0.0f) icon->setSpeed(speed);
    }
    if (_regeneration) _health += zz::Time::deltaTime() * _regenerationSpeed;
    // The heartbeat grows louder as health falls: 0 at full health, 0.5 at 75, 1 at 50, and values
    // above 1 below that.
    if (zz::AudioSource* heart = Heart_audioSource.get()) heart->setVolume((100.0f - _health) / 50.0f);

    // Regeneration, refills and setHealth may have left the value out of range; it is clamped
    // before the bar is drawn from it.
    if (_health >= 100.0f) {
        _health = 100.0f;
    } else if (_health <= 0.0f) {
        _health = 0.0f;
        // Called again in every frame that finds health at zero or less, so whatever Die does must
        // bear repeating.
        Die();
    }
    updateHealthBar();
}

void CharacterManager::updateHealthBar() {
    zz::ProgressBar* bar = _healthBar.get();
    if (!bar) return;
    const float fill = _health / 100.0f;
    bar->setFillAmount(fill);
    // The text is taken from the bar after it has been set, so that both show the same value.
    if (zz::Text* text = bar->text()) text->setText(PercentText(bar->fillAmount()));
}

void CharacterManager::Die() {
    if (CameraBloodEffect* blood = _cameraBloodEffect.get()) {
        // The floor is raised along with the amount; otherwise the overlay's own fade would start
        // to take the blood away again.
        blood->setMinBloodAmount(1.0f);
        blood->setBloodAmount(1.0f);
    }
    if (MyUIManager* hud = MyUIManager::Instance()) hud->ShowGameOver();
}

void CharacterManager::StartFillHealth() {
    // Must be set before the routine starts, because FillHealth checks it first and would end at
    // once.
    _isFilling = true;
    if (zz::BulletBar* bar = _healthFillBar.get()) bar->gameObject().setActive(true);
    startRoutine(FillHealth(), "FillHealth");
}

void CharacterManager::StopFillHealth() {
    if (zz::BulletBar* bar = _healthFillBar.get()) bar->gameObject().setActive(false);
    // Nothing stops the routine directly: it sees the cleared flag on its next pass and ends
    // itself.
    _isFilling = false;
}

// Adds one point per pass until health is full or the flag is cleared. A pass from 99.5 leaves
// 100.5, which the next update cuts back to 100. Reaching full health clears the flag but leaves
// the fill bar active until StopFillHealth hides it.
zz::Routine CharacterManager::FillHealth() {
    for (;;) {
        if (!_isFilling) co_return;
        if (_health >= 100.0f) {
            _isFilling = false;
            co_return;
        }
        _health += 1.0f;
        if (zz::BulletBar* bar = _healthFillBar.get()) bar->setFillAmount(_health / 100.0f);
        // Gives control back between points; without the wait the loop would fill all the health
        // in one go.
        co_await zz::waitForSeconds(zz::Time::deltaTime() * 0.5f);
    }
}

}  // namespace game
