#pragma once
// The player's health and everything that follows from it: damage at a rate from zombie
// attacks, regeneration, health-box refills, the health bar and the pulsing heart icon, the
// heartbeat and hurt sounds, the blood overlay, and the game-over screen at zero health. It
// is also the player's attack side: its DoDamage forms turn a struck zombie body part into
// that zombie's TakeDamage through the scene registry. At start-up it registers the player
// with the registry, which is how the zombies' damage triggers find it.
#include "engine/core/Behaviour.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include <memory>
#include <vector>

namespace zz {
class Animator;
class AudioClip;
class AudioSource;
class Camera;
class CapsuleCollider;
class CharacterController;
class Collider;
class GameObject;
class BulletBar;
class ProgressBar;
class Rigidbody;
class SphereCollider;
struct RaycastHit;
}  // namespace zz

namespace game {

class AIStateMachine;
class CameraBloodEffect;
class FPSController;
class GameSceneManager;

enum class PlayerActionStatus : int32_t { Idle = 0, Attack = 1 };

class CharacterManager : public zz::Behaviour {
    ZZ_COMPONENT(CharacterManager, zz::Behaviour)

    // The scene's manager: the cached one while it exists, else the first active one found.
    static CharacterManager* instance();

    float Health() const { return _health; }
    // No clamping here; the next frame clamps.
    void setHealth(float health) { _health = health; }
    PlayerActionStatus PlayerStatus() const { return _playerStatus; }
    zz::SphereCollider* gunSoundTrigger() const;
    zz::AudioSource* audioSource() const;
    bool isFilling() const { return _isFilling; }

    // `amount` is damage per second, applied over the current frame time.
    void TakeDamage(float amount);
    // A firearm's ray struck something.
    void DoDamage(const zz::RaycastHit& hit, int dame);
    // A weapon reports a struck object.
    void DoDamage(zz::GameObject* target, int dame);
    // A blow at whatever body part lies at the centre of the screen, for controls and
    // animation events; the argument is not used.
    void DoDamage(int hitDirection);
    void Die();
    void Attack() { _playerStatus = PlayerActionStatus::Attack; }
    void StartFillHealth();
    void StopFillHealth();

    // The heart icon's playback speed for a health value, or a negative number when that
    // health lies in none of the bands and the speed stays as it was.
    static float HeartPulseSpeed(float health);

protected:
    void start() override;
    void update() override;

private:
    zz::Routine FillHealth();
    // Calls the zombie registered under a struck rigid body's id.
    void hitZombieBodyPart(zz::Rigidbody* body, const zz::Vector3& position, const zz::Vector3& force, int damage);
    void updateHealthBar();

    zz::Handle<zz::SphereCollider> _gunSoundTrigger;
    zz::Handle<zz::CapsuleCollider> _meleeTrigger;
    zz::Handle<zz::SphereCollider> _targetTrigger;
    zz::Handle<zz::GameObject> _cursor;
    zz::Handle<CameraBloodEffect> _cameraBloodEffect;
    zz::Handle<zz::Camera> _camera;
    float _health = 100.0f;
    bool _regeneration = false;
    float _regenerationSpeed = 1.0f;
    zz::Handle<zz::AudioSource> _audioSource;
    zz::Handle<zz::ProgressBar> _healthBar;
    zz::Handle<zz::BulletBar> _healthFillBar;
    zz::Handle<zz::Animator> _healthAnim;
    zz::Handle<zz::Collider> _collider;
    zz::Handle<FPSController> _fpsController;
    zz::Handle<zz::CharacterController> _characterController;
    zz::Handle<GameSceneManager> _gameSceneManager;
    int _aiBodyPartLayer = -1;
    PlayerActionStatus _playerStatus = PlayerActionStatus::Idle;

public:
    std::shared_ptr<zz::AudioClip> HeartSound;
    zz::Handle<zz::AudioSource> Heart_audioSource;
    std::vector<std::shared_ptr<zz::AudioClip>> HurtsSounds;
    zz::Handle<zz::AudioSource> Hurts_audioSource;
    float Hurts_volume = 0.0f;

private:
    bool _isFilling = false;
};

}  // namespace game
