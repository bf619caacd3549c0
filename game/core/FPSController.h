#pragma once
// The main player's movement: walking, running, crouching and jumping a character
// controller under gravity, turning body and camera with the look axes, bobbing the camera
// in step with the stride, and on every footstep and every jump switching on a short-lived
// noise sphere that zombies can hear. It also toggles the flashlight object and, at
// start-up, places the player at the stored checkpoint.
#include "engine/core/Behaviour.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "game/core/CurveControlledBob.h"
#include "game/core/MouseLook.h"
#include <vector>

namespace zz {
class Animator;
class AudioSource;
class Camera;
class CharacterController;
class Component;
class GameObject;
class PhysicsWorld;
}  // namespace zz

namespace game {

enum class PlayerMoveStatus : int32_t {
    NotMoving = 0,
    Crouching = 1,
    Walking = 2,
    Running = 3,
    NotGrounded = 4,
    Landing = 5,
};

class FPSController : public zz::Behaviour {
    ZZ_COMPONENT(FPSController, zz::Behaviour)

    PlayerMoveStatus movementStatus() const { return _movementStatus; }
    float walkSpeed() const { return _walkSpeed; }
    float runSpeed() const { return _runSpeed; }
    bool canClimb() const { return _canClimb; }
    void setCanClimb(bool v) { _canClimb = v; }

    // Moves the player's root to the stored checkpoint, when there is one.
    void LoadSave();
    // The footstep callback of the head bob.
    void PlayFootStepSound();
    // Switches a footstep source's noise sphere on for half a second.
    zz::Routine EmitterAudio(int index);

    // Read-outs for the HUD, tests and the runner's dump.
    bool isCrouching() const { return _isCrouching; }
    bool isJumping() const { return _isJumping; }
    bool jumpButtonPressed() const { return _jumpButtonPressed; }
    zz::Vector2 inputVector() const { return _inputVector; }
    zz::Vector3 moveDirection() const { return _moveDirection; }
    float fallingTimer() const { return _fallingTimer; }
    int audioToUse() const { return _audioToUse; }
    const CurveControlledBob& headBob() const { return _headBob; }
    const MouseLook& mouseLook() const { return _mouseLook; }

    std::vector<zz::Handle<zz::AudioSource>> AudioSources;

protected:
    void start() override;
    void update() override;
    void fixedUpdate() override;

private:
    void toggleFlashlight();
    // The noise sphere of source `index`, on for half a second with this radius.
    zz::Routine noiseSphere(int index, float radius);
    void updateMovementStatus(bool grounded);

    int _audioToUse = 0;
    zz::Handle<zz::Animator> _handAnimator;
    float _walkSpeed = 2.0f;
    float _runSpeed = 4.5f;
    float _jumpSpeed = 7.5f;
    float _crouchSpeed = 1.0f;
    float _stickToGroundForce = 5.0f;
    float _gravityMultiplier = 2.5f;
    float _runStepLengthen = 0.65f;
    CurveControlledBob _headBob;
    zz::Handle<zz::GameObject> _flashLight;
    MouseLook _mouseLook;
    zz::Handle<zz::Camera> _camera;
    bool _jumpButtonPressed = false;
    bool _wasRunning = true;  // time ran in the previous frame
    zz::Vector2 _inputVector{0.0f};
    zz::Vector3 _moveDirection{0.0f};
    bool _previouslyGrounded = false;
    bool _isWalking = true;
    bool _isJumping = false;
    bool _isCrouching = false;
    zz::Vector3 _localSpaceCameraPos{0.0f};
    float _controllerHeight = 0.0f;
    int _hashFlash = -1;
    int _hashShoot = -1;
    bool _canClimb = false;
    float _fallingTimer = 0.0f;
    zz::Handle<zz::CharacterController> _characterController;
    zz::PhysicsWorld* _physics = nullptr;  // the world's, looked up once
    PlayerMoveStatus _movementStatus = PlayerMoveStatus::NotMoving;
};

}  // namespace game
