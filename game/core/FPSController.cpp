/*
 * Splits the player's work between two callbacks that share a few flags. update() turns the view,
 * latches button presses and derives the movement status, while fixedUpdate() reads the axes,
 * moves the character controller and spends the latched jump. The speed after the move drives the
 * head bob, whose callback plays the footstep and starts a noise sphere sized by the status
 * update() last set. start() must come first: it looks up the controller and physics world,
 * without which fixedUpdate() returns at once.
 */
#include "game/core/FPSController.h"
#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Fields.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/SphereCollider.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/render/Camera.h"
#include <cmath>

namespace game {

ZZ_DEFINE_COMPONENT(FPSController) {
    type.field("AudioSources", &FPSController::AudioSources);
    type.field("_handAnimator", &FPSController::_handAnimator);
    type.field("_walkSpeed", &FPSController::_walkSpeed);
    type.field("_runSpeed", &FPSController::_runSpeed);
    type.field("_jumpSpeed", &FPSController::_jumpSpeed);
    type.field("_crouchSpeed", &FPSController::_crouchSpeed);
    type.field("_stickToGroundForce", &FPSController::_stickToGroundForce);
    type.field("_gravityMultiplier", &FPSController::_gravityMultiplier);
    type.field("_runStepLengthen", &FPSController::_runStepLengthen);
    type.field("_headBob", &FPSController::_headBob);
    type.field("_flashLight", &FPSController::_flashLight);
    type.field("_mouseLook", &FPSController::_mouseLook);
    type.field("_canClimb", &FPSController::_canClimb);
    type.state("_audioToUse", &FPSController::_audioToUse);
    type.state("_camera", &FPSController::_camera);
    type.state("_jumpButtonPressed", &FPSController::_jumpButtonPressed);
    type.state("_wasRunning", &FPSController::_wasRunning);
    type.state("_inputVector", &FPSController::_inputVector);
    type.state("_moveDirection", &FPSController::_moveDirection);
    type.state("_previouslyGrounded", &FPSController::_previouslyGrounded);
    type.state("_isWalking", &FPSController::_isWalking);
    type.state("_isJumping", &FPSController::_isJumping);
    type.state("_isCrouching", &FPSController::_isCrouching);
    type.state("_localSpaceCameraPos", &FPSController::_localSpaceCameraPos);
    type.state("_controllerHeight", &FPSController::_controllerHeight);
    type.state("_fallingTimer", &FPSController::_fallingTimer);
    type.state("_movementStatus", &FPSController::_movementStatus);
    type.message("LoadSave", &FPSController::LoadSave);
    type.message("PlayFootStepSound", &FPSController::PlayFootStepSound);
    type.routine("EmitterAudio", &FPSController::EmitterAudio);
}

// Each coordinate defaults to infinity, so one missing value is enough to leave the player where
// the level placed him.
void FPSController::LoadSave() {
    const float x = zz::PlayerPrefs::getFloat("Player X", zz::math::kInfinity);
    const float y = zz::PlayerPrefs::getFloat("Player Y", zz::math::kInfinity);
    const float z = zz::PlayerPrefs::getFloat("Player Z", zz::math::kInfinity);
    // Infinity is "no checkpoint"; any value that is not a finite number (a damaged or edited
    // store) is no checkpoint either.
    if (std::isfinite(x) && std::isfinite(y) && std::isfinite(z))
        transform().root()->setPosition(zz::Vector3(x, y, z));
}

void FPSController::start() {
    LoadSave();
    _hashFlash = zz::Animator::stringToHash("Flash");
    _hashShoot = zz::Animator::stringToHash("Shoot");

    _characterController = getComponent<zz::CharacterController>();
    _physics = &world().system<zz::PhysicsWorld>();
    // The standing height is kept because crouching halves it and standing up has to restore it.
    if (zz::CharacterController* cc = _characterController.get()) _controllerHeight = cc->height();
    _camera = zz::Camera::main();
    // The camera's rest position: every bob offset is added to this and not to the current
    // position, so offsets cannot pile up.
    if (zz::Camera* camera = _camera.get()) _localSpaceCameraPos = camera->transform().localPosition();

    _movementStatus = PlayerMoveStatus::NotMoving;
    _fallingTimer = 0.0f;

    if (zz::Camera* camera = _camera.get()) _mouseLook.Init(transform(), camera->transform());
    _headBob.Initialize();
    // The default curve is one sine-like period over 0..2, so 1.5 is three quarters through, at
    // the low point of the bob, where the foot lands. The callback holds a plain this, which is
    // valid because the bob is a member of this controller.
    _headBob.RegisterEventCallback(1.5f, [this] { PlayFootStepSound(); }, CurveControlledBobCallbackType::Vertical);

    if (zz::GameObject* light = _flashLight.get()) light->setActive(false);
}

void FPSController::update() {
    zz::CharacterController* cc = _characterController.get();
    const bool grounded = cc && cc->isGrounded();

    // Without a character controller the player counts as off the ground and the timer keeps
    // running.
    if (!grounded) _fallingTimer += zz::Time::deltaTime();
    else _fallingTimer = 0.0f;

    if (zz::Time::timeScale() > zz::math::kEpsilon) {
        if (zz::Camera* camera = _camera.get()) _mouseLook.LookRotation(transform(), camera->transform());
    } else {
        // Paused, dead or at the end: the HUD's panels need a pointer to be clicked.
        _mouseLook.ReleaseCursor();
    }

    // The player's presses count while the game runs, and not in the frame it resumes: the pad's
    // south button that clicked a panel's Resume is no jump as well.
    const bool running = zz::Time::timeScale() > zz::math::kEpsilon;
    const bool presses = running && _wasRunning;
    _wasRunning = running;
    if (presses && zz::Input::getButtonDown("Flashlight")) toggleFlashlight();

    // The press is latched, since a frame may pass without a fixed step and would lose it.
    // fixedUpdate() clears it only on the ground, so a press made in the air takes effect on
    // landing.
    if (presses && !_jumpButtonPressed && !_isCrouching) _jumpButtonPressed = zz::Input::getButtonDown("Jump");

    if (presses && zz::Input::getButtonDown("Crouch")) {
        _isCrouching = !_isCrouching;
        // Both heights come from the stored standing height, so repeated toggles do not shrink the
        // capsule: 1.8 goes to 0.9 and back to 1.8.
        if (cc) cc->setHeight(_isCrouching ? _controllerHeight / 2.0f : _controllerHeight);
    }

    // The status needs the previous frame's ground contact, so the flag may be overwritten only
    // after this call.
    updateMovementStatus(grounded);
    _previouslyGrounded = grounded;
}

// The first matching case wins, so being airborne hides crouching and standing still hides the
// pace. Landing lasts one frame, because update() records the contact right afterwards.
void FPSController::updateMovementStatus(bool grounded) {
    zz::CharacterController* cc = _characterController.get();
    const zz::Vector3 velocity = cc ? cc->velocity() : zz::Vector3(0.0f);
    if (!_previouslyGrounded && grounded) {
        _moveDirection.y = 0.0f;
        _isJumping = false;
        _movementStatus = PlayerMoveStatus::Landing;
    } else if (!grounded) {
        // The next test compares a squared speed: 0.01 means that anything slower than 0.1 units a
        // second counts as standing still.
        _movementStatus = PlayerMoveStatus::NotGrounded;
    } else if (glm::dot(velocity, velocity) < 0.01f) {
        _movementStatus = PlayerMoveStatus::NotMoving;
    } else if (_isCrouching) {
        _movementStatus = PlayerMoveStatus::Crouching;
    } else if (_isWalking) {
        _movementStatus = PlayerMoveStatus::Walking;
    } else {
        _movementStatus = PlayerMoveStatus::Running;
    }
}

void FPSController::toggleFlashlight() {
    zz::GameObject* light = _flashLight.get();
    if (!light) return;
    // The flashlight manager belongs to the interaction components; it is reached by its type
    // name and its own field list, so movement does not depend on that subsystem.
    const zz::TypeInfo* managerType = zz::TypeInfo::find("FlashlightManager");
    // Without the manager's type or component the light is left as it is.
    if (!managerType) return;
    zz::Component* manager = gameObject().getComponent(*managerType);
    if (!manager) return;
    // Written before the light changes, so both end up with the same value: with the light off,
    // the field gets true and the light is then switched on. After the switch the negation would
    // give the opposite.
    if (const zz::FieldInfo* usingFlashlight = managerType->findField("usingFlashlight")) {
        zz::LoadContext ctx;
        ctx.objectPath = gameObject().path();
        ctx.component = managerType->name();
        ctx.field = usingFlashlight->name;
        usingFlashlight->read(*manager, nlohmann::json(!light->activeSelf()), ctx);
    }
    light->setActive(!light->activeSelf());
}

void FPSController::fixedUpdate() {
    zz::CharacterController* cc = _characterController.get();
    if (!cc || !_physics) return;
    const float step = zz::Time::deltaTime();

    const float horizontal = zz::Input::getAxis("Horizontal");
    const float vertical = zz::Input::getAxis("Vertical");
    _isWalking = !zz::Input::getButton("Run");
    // Crouching overrides the run button. _isWalking only says that the button is up, so it is
    // also true while standing still.
    const float speed = _isCrouching ? _crouchSpeed : (!_isWalking ? _runSpeed : _walkSpeed);

    _inputVector = zz::Vector2(horizontal, vertical);
    // Caps diagonal input: (1, 1) has length 1.41 and becomes (0.71, 0.71). Shorter input keeps
    // its length.
    if (glm::dot(_inputVector, _inputVector) > 1.0f) _inputVector = glm::normalize(_inputVector);

    zz::Vector3 desiredMove = transform().forward() * _inputVector.y + transform().right() * _inputVector.x;

    // Follow the slope under the capsule so walking down a ramp does not launch the player.
    // Standing still there is no move to bend and the ground need not be looked for; the zero
    // (of either sign) becomes the plain zero a bent move would come out as.
    if (desiredMove == zz::Vector3(0.0f)) {
        desiredMove = zz::Vector3(0.0f);
    } else if (zz::RaycastHit ground; _physics->sphereCast(transform().position(), cc->radius(), zz::Vector3(0, -1, 0),
                                                           ground, cc->height() / 2.0f, zz::LayerMask(1u))) {
        // The projection shortens the move, so it is brought back to length one. This also means
        // that a stick pushed halfway gives the full pace whenever the cast finds ground;
        // otherwise the flat move keeps its length.
        desiredMove = zz::math::normalized(zz::math::projectOnPlane(desiredMove, ground.normal));
    }

    // The slope's vertical part is dropped. Straight up a 30-degree ramp the unit move has a
    // horizontal part of 0.87, so a walk at 2 asks for about 1.73. Both axes are set anew on each
    // step, in the air too, so the player can steer while falling.
    _moveDirection.x = desiredMove.x * speed;
    _moveDirection.z = desiredMove.z * speed;

    if (cc->isGrounded()) {
        // Replaces any fall speed with a constant downward push, so gravity does not build up
        // while standing; a jump then overrides it.
        _moveDirection.y = -_stickToGroundForce;
        if (_jumpButtonPressed) {
            _moveDirection.y = _jumpSpeed;
            _jumpButtonPressed = false;
            _isJumping = true;
            // A jump is loud: both noise spheres at once, as far as a running step whatever
            // the pace it was taken from.
            startRoutine(noiseSphere(0, _runSpeed), "EmitterAudio");
            startRoutine(noiseSphere(1, _runSpeed), "EmitterAudio");
        }
    } else {
        // Gravity adds up step by step. With a gravity of -10, the default multiplier and a step
        // of 0.02 it takes 0.5 off per step, so a jump at 7.5 peaks after 15 steps, or 0.3
        // seconds.
        _moveDirection += _physics->gravity() * _gravityMultiplier * step;
    }

    cc->move(_moveDirection * step);

    // Read after the move, with the vertical part removed so that rising or falling does not speed
    // up the stride.
    zz::Vector3 planar = cc->velocity();
    planar.y = 0.0f;
    const float horizontalSpeed = glm::length(planar);
    if (zz::Camera* camera = _camera.get()) {
        if (horizontalSpeed > 0.01f) {
            // Running advances the bob by less than its speed: 4.5 * 0.65 is about 2.9 against 2
            // for walking, so steps come about 1.5 times as often, not 2.25 times.
            const float stride = (_isCrouching || _isWalking) ? 1.0f : _runStepLengthen;
            camera->transform().setLocalPosition(_localSpaceCameraPos +
                                                 _headBob.GetVectorOffset(horizontalSpeed * stride));
        } else {
            // The play heads are not advanced here, so the next stride resumes where the last one
            // stopped.
            camera->transform().setLocalPosition(_localSpaceCameraPos);
        }
    } else if (horizontalSpeed > 0.01f) {
        // No camera to bob, but the stride still keeps the footstep clock running.
        _headBob.GetVectorOffset(horizontalSpeed * ((_isCrouching || _isWalking) ? 1.0f : _runStepLengthen));
    }
}

// Runs inside GetVectorOffset(), hence during the fixed step. Steps alternate between sources 0
// and 1, so the list needs both; an early return leaves the turn unchanged.
void FPSController::PlayFootStepSound() {
    if (_isCrouching) return;  // crouched steps are silent and make no noise
    if (_audioToUse < 0 || static_cast<size_t>(_audioToUse) >= AudioSources.size()) return;
    if (zz::AudioSource* source = AudioSources[static_cast<size_t>(_audioToUse)].get()) source->play();
    startRoutine(EmitterAudio(_audioToUse), "EmitterAudio");
    _audioToUse = _audioToUse == 0 ? 1 : 0;
}

// Not a coroutine itself: the radius is fixed at the call, and a later change of pace does not
// alter it. Every status but Walking gets the running radius.
zz::Routine FPSController::EmitterAudio(int index) {
    return noiseSphere(index, _movementStatus == PlayerMoveStatus::Walking ? _walkSpeed : _runSpeed);
}

// Checks the index itself, because jumps come here without the footstep's check. The sphere is
// held by handle and tested again after the wait, as it may be destroyed meanwhile.
zz::Routine FPSController::noiseSphere(int index, float radius) {
    if (index < 0 || static_cast<size_t>(index) >= AudioSources.size()) co_return;
    zz::AudioSource* source = AudioSources[static_cast<size_t>(index)].get();
    zz::Handle<zz::SphereCollider> sphere = source ? source->getComponent<zz::SphereCollider>() : nullptr;
    if (!sphere) co_return;
    sphere->setEnabled(true);
    sphere->setRadius(radius);
    co_await zz::waitForSeconds(0.5f);
    if (sphere) sphere->setEnabled(false);
}

}  // namespace game
