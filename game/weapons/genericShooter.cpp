/*
 * Runs one hand-held gun: aiming, firing, reloading, case ejection and brief melee or grenade
 * actions. Each frame the views are eased, updatePose picks position, spread and view targets, and
 * updateFiring shoots or reloads as flags such as _canfire and _canreload allow. Timed work runs
 * in routines that change those flags around their waits. The gun's animation acts as a lock: fire
 * and reload do nothing while a clip plays, and update starts no side action then. A separate
 * raycastfire does the shooting, and the weaponselector receives rounds and crosshair state.
 */
#include "game/weapons/genericShooter.h"
#include "engine/animation/Animation.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Prefab.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "game/core/FPSController.h"
#include "game/weapons/raycastfire.h"
#include "game/weapons/weaponselector.h"
#include <algorithm>

namespace game {

ZZ_DEFINE_COMPONENT(genericShooter) {
    type.field("normalposition", &genericShooter::normalposition);
    type.field("aimposition", &genericShooter::aimposition);
    type.field("retractPos", &genericShooter::retractPos);
    type.field("aimFOV", &genericShooter::aimFOV).range(1.0f, 179.0f);
    type.field("normalFOV", &genericShooter::normalFOV).range(1.0f, 179.0f);
    type.field("weaponnormalFOV", &genericShooter::weaponnormalFOV).range(1.0f, 179.0f);
    type.field("weaponaimFOV", &genericShooter::weaponaimFOV).range(1.0f, 179.0f);
    type.field("speed", &genericShooter::speed);
    type.field("myAudioSource", &genericShooter::myAudioSource);
    type.field("fireAudioSource", &genericShooter::fireAudioSource);
    type.field("emptySound", &genericShooter::emptySound);
    type.field("fireSound", &genericShooter::fireSound);
    type.field("readySound", &genericShooter::readySound);
    type.field("reloadSound", &genericShooter::reloadSound);
    type.field("projectilecount", &genericShooter::projectilecount).range(0.0f, 100.0f);
    type.field("spreadNormal", &genericShooter::spreadNormal);
    type.field("spreadAim", &genericShooter::spreadAim);
    type.field("force", &genericShooter::force);
    type.field("damage", &genericShooter::damage);
    type.field("range", &genericShooter::range).range(0.0f, 100000.0f);
    type.field("fireAnim", &genericShooter::fireAnim);
    type.field("fireAnimSpeed", &genericShooter::fireAnimSpeed).range(0.01f, 100.0f);
    type.field("reloadAnim", &genericShooter::reloadAnim);
    type.field("readyAnim", &genericShooter::readyAnim);
    type.field("hideAnim", &genericShooter::hideAnim);
    type.field("shell", &genericShooter::shell);
    type.field("maxShells", &genericShooter::maxShells).range(0.0f, 1024.0f);
    type.field("shellPos", &genericShooter::shellPos);
    type.field("shellejectdelay", &genericShooter::shellejectdelay);
    type.field("muzzle", &genericShooter::muzzle);
    type.field("muzzlesmoke", &genericShooter::muzzlesmoke);
    type.field("clipShell", &genericShooter::clipShell);
    type.field("weaponcamera", &genericShooter::weaponcamera);
    type.field("runXrotation", &genericShooter::runXrotation);
    type.field("runYrotation", &genericShooter::runYrotation);
    type.field("runposition", &genericShooter::runposition);
    type.field("grenadethrower", &genericShooter::grenadethrower);
    type.field("meleeweapon", &genericShooter::meleeweapon);
    type.field("rayfirer", &genericShooter::rayfirer);
    type.state("inaccuracy", &genericShooter::_inaccuracy);
    type.state("nextField", &genericShooter::nextField);
    type.state("weaponnextfield", &genericShooter::weaponnextfield);
    type.state("canaim", &genericShooter::_canaim);
    type.state("canfire", &genericShooter::_canfire);
    type.state("canreload", &genericShooter::_canreload);
    type.state("retract", &genericShooter::_retract);
    type.state("isreloading", &genericShooter::_isreloading);
    type.message("doRetract", &genericShooter::doRetract);
    type.message("doNormal", &genericShooter::doNormal);
    type.message("pickAmmo", &genericShooter::pickAmmo);
    type.message("fire", &genericShooter::fire);
    type.message("reload", &genericShooter::reload);
    // Clip events start the case ejection by name, with their own delay.
    type.routine("ejectshell", &genericShooter::ejectshell);
    type.message("ejectshell", &genericShooter::startEjectShell);
    type.routine("setreload", &genericShooter::setreload);
    type.routine("deactivateShell", &genericShooter::deactivateShell);
    type.routine("flashthemuzzle", &genericShooter::flashthemuzzle);
    type.routine("setThrowGrenade", &genericShooter::setThrowGrenade);
    type.routine("setMelee", &genericShooter::setMelee);
}

void genericShooter::awake() {
    // The base finds the FPSController that updatePose and setreload rely on.
    WeaponBase::awake();
    if (zz::Transform* firer = rayfirer.get()) weaponfirer = firer->getComponent<raycastfire>();
    myanimation = getComponent<zz::Animation>();
    // play finds clips by name, so each assigned clip must be known to the animation; one already
    // there under that name is not added again.
    if (zz::Animation* animation = myanimation.get())
        for (const auto* clip : {&fireAnim, &reloadAnim, &readyAnim, &hideAnim})
            if (*clip && !animation->state((*clip)->name)) animation->addClip(*clip);
    // Built here from the shell and maxShells fields; with maxShells at 0 the pool returns null
    // and no case appears.
    _shells = EffectPool(shell, maxShells);
}

void genericShooter::start() {
    nextField = normalFOV;
    weaponnextfield = weaponnormalFOV;
    stopAnimations();
    onstart();
}

void genericShooter::onEnable() {
    // Reads the handle instead of calling inventory(), which would fill it and make onstart skip
    // its first-time HUD setup.
    if (weaponselector* selector = _inventory.get()) selector->startRoutine(selector->UpdateClipSize(_clipSize));
}

bool genericShooter::animationPlaying() const {
    const zz::Animation* animation = myanimation.get();
    return animation && animation->isPlaying();
}

void genericShooter::stopAnimations() {
    if (zz::Animation* animation = myanimation.get()) animation->stop();
}

void genericShooter::play(const std::shared_ptr<zz::AnimationClip>& clip, float playSpeed) {
    zz::Animation* animation = myanimation.get();
    if (!animation || !clip) return;
    // The speed is set on the clip's state before it starts, because shotInterval and the rate of
    // fire depend on it.
    if (zz::AnimationState* state = animation->state(clip->name)) state->setSpeed(playSpeed);
    animation->play(clip->name);
}

void genericShooter::playOn(zz::AudioSource* source, const std::shared_ptr<zz::AudioClip>& clip) {
    if (!source || !clip) return;
    source->setLoop(false);
    source->setVolume(1.0f);
    source->setClip(clip);
    source->play();
}

// A 0.5 second clip at speed 2 gives 0.25 seconds between shots. The speed test also keeps the
// division away from zero.
float genericShooter::shotInterval() const {
    return fireAnim && fireAnimSpeed > 0.0f ? fireAnim->length / fireAnimSpeed : 0.0f;
}

// Brings the gun into its ready state: hands its settings to the raycaster, fills the HUD on first
// use, then either resumes a reload or plays the ready clip.
void genericShooter::onstart() {
    if (zz::AudioSource* source = myAudioSource.get()) source->stop();
    if (zz::AudioSource* source = fireAudioSource.get()) source->stop();
    // Tried again in case awake found no raycastfire on the firer.
    if (!weaponfirer)
        if (zz::Transform* firer = rayfirer.get()) weaponfirer = firer->getComponent<raycastfire>();
    if (raycastfire* firer = weaponfirer.get()) {
        // Damage, range, force and projectile count are copied here only, so a later change needs
        // another onstart; the spread is refreshed in update.
        firer->inaccuracy = _inaccuracy;
        firer->damage = damage;
        firer->range = range;
        firer->force = force;
        firer->projectilecount = projectilecount;
    }
    // A null handle marks the first use; inventory() fills it, so this block is not repeated while
    // the selector exists.
    if (!_inventory) {
        if (weaponselector* selector = inventory()) {
            selector->InitCurrentWeaponAmmo(_ammo, _clipSize);
            selector->UpdateIcon(_icon);
        }
    }
    weaponselector* selector = _inventory.get();
    if (selector) selector->showAIM(false);
    stopAnimations();
    // setreload clears this flag at its end, so finding it set means a reload was cut short. The
    // animations are stopped just above because reload refuses to start while one plays.
    if (_isreloading) {
        reload();
        return;
    }
    if (zz::Transform* magazine = clipShell.get()) magazine->gameObject().setActive(true);
    playOn(myAudioSource.get(), readySound);
    play(readyAnim);
    _canaim = _canfire = true;
    if (selector) selector->showAIM(true);
}

void genericShooter::doRetract() { play(hideAnim); }

// updatePose has to run before updateFiring: it grants _canfire anew each frame, and updateFiring
// withdraws it again when no rounds are left.
void genericShooter::update() {
    const float dt = zz::Time::deltaTime();
    // Asks for a reload only when the magazine is not at clip size and the reserve holds at least
    // one round; reload makes its own checks after that.
    if (zz::Input::getButton("Reload") && _currentAmmo != _clipSize && _ammo >= 1) reload();
    const float step = speed * dt;
    if (raycastfire* firer = weaponfirer.get()) firer->inaccuracy = _inaccuracy;
    updateViews(dt);
    weaponselector* selector = _inventory.get();
    if (selector) selector->currentammo = _currentAmmo;

    // The time of the last throw is kept in the selector, so the one-second gap carries over to
    // another weapon using the same selector. A throw at 12.0 allows the next one after 13.0.
    if (selector && grenadethrower && zz::Input::getButton("ThrowGrenade") && !animationPlaying() &&
        selector->grenade > 0 && _canfire && zz::Time::timeSinceLevelLoad() > selector->lastGrenade + 1.0f) {
        // Stamped before the routine starts, so a button still held next frame fails the time
        // test.
        selector->lastGrenade = zz::Time::timeSinceLevelLoad();
        startRoutine(setThrowGrenade(), "setThrowGrenade");
    }
    // A held button can get here again while the arm is out; setMelee then leaves at once.
    if (meleeweapon && zz::Input::getButton("Melee") && !animationPlaying()) startRoutine(setMelee(), "setMelee");

    updatePose(step);
    updateFiring();
}

// Moves each view a share of the remaining way, fast at first and slower near the target. With dt
// 0.02 the share is 0.04, so a view at 60 heading for 40 goes to 59.2.
void genericShooter::updateViews(float dt) {
    if (zz::Camera* main = zz::Camera::main())
        main->setFieldOfView(zz::math::lerp(main->fieldOfView(), nextField, 2.0f * dt));
    if (zz::Camera* weapon = weaponcamera.get())
        weapon->setFieldOfView(zz::math::lerp(weapon->fieldOfView(), weaponnextfield, 2.0f * dt));
}

void genericShooter::updatePose(float step) {
    zz::Transform& model = transform();
    FPSController* mover = _characterController.get();
    const bool running = mover && mover->movementStatus() == PlayerMoveStatus::Running;
    // Retraction comes before running, and running before aiming, so a side action keeps the gun
    // lowered even while the player runs.
    if (!_retract && running) {
        _canfire = false;
        model.setLocalPosition(zz::math::moveTowards(model.localPosition(), runposition, step));
        wantedrotation = zz::Vector3(runXrotation, runYrotation, 0.0f);
        nextField = normalFOV;
        weaponnextfield = weaponnormalFOV;
    } else if (!_retract) {
        // Granted each frame the gun is neither lowered nor carried at a run, so firing returns by
        // itself when the run ends.
        _canfire = true;
        wantedrotation = zz::Vector3(0.0f);
        // _canaim is false during a reload, so holding the button then gives the hip position and
        // normal spread.
        if (zz::Input::getButton("Aim") && _canaim) {
            _inaccuracy = spreadAim;
            model.setLocalPosition(zz::math::moveTowards(model.localPosition(), aimposition, step));
            weaponnextfield = weaponaimFOV;
            nextField = aimFOV;
        } else {
            _inaccuracy = spreadNormal;
            model.setLocalPosition(zz::math::moveTowards(model.localPosition(), normalposition, step));
            weaponnextfield = weaponnormalFOV;
            nextField = normalFOV;
        }
    } else {
        // Both flags stay down until endSideAction raises them; the gun moves away at twice the
        // usual step.
        _canaim = _canfire = false;
        model.setLocalPosition(zz::math::moveTowards(model.localPosition(), retractPos, 2.0f * step));
        nextField = normalFOV;
        weaponnextfield = weaponnormalFOV;
    }
    model.setLocalRotation(zz::math::nlerp(model.localRotation(), zz::math::euler(wantedrotation), 3.0f * step));
}

// Handles three cases: nothing left at all, an empty magazine with rounds in reserve, and a loaded
// magazine, which goes straight to the trigger test.
void genericShooter::updateFiring() {
    if (_currentAmmo < 1 && _ammo < 1) {
        _canfire = _canreload = false;
        zz::AudioSource* source = myAudioSource.get();
        // The click waits until this source is quiet, so it does not sound over the ready or
        // reload sound.
        if (zz::Input::getButton("Fire1") && source && !source->isPlaying() && emptySound)
            source->playOneShot(emptySound, 1.0f);
    } else if (_currentAmmo < 1) {
        // Must be set before the call, since reload refuses without it. The request is repeated
        // each frame until the magazine is filled.
        _canreload = true;
        reload();
    }
    weaponselector* selector = _inventory.get();
    if (!_isreloading && _canfire) {
        // The crosshair is hidden as soon as the aimed view becomes the target, before the camera
        // has finished moving there.
        if (selector) selector->showAIM(weaponnextfield != weaponaimFOV);
        if (zz::Input::getButton("Fire1")) fire();
    } else if (selector) {
        selector->showAIM(false);
    }
}

void genericShooter::fire() {
    // The clip started by the previous shot has to end first, so the length and speed of fireAnim
    // set the rate of fire.
    if (animationPlaying()) return;
    zz::Transform& model = transform();
    zz::Vector3 kicked = model.localPosition();
    // A small random kick along the local z axis; updatePose moves the gun back in the following
    // frames.
    kicked.z += zz::Random::range(-0.05f, -0.01f);
    model.setLocalPosition(kicked);
    startRoutine(flashthemuzzle(), "flashthemuzzle");
    if (raycastfire* firer = weaponfirer.get()) firer->fire();
    // Named with its class because a plain fire() would call this method again without end.
    WeaponBase::fire();
    if (zz::AudioSource* source = fireAudioSource.get(); source && fireSound) {
        source->setPitch(0.9f + 0.1f * zz::Random::value());
        source->playOneShot(fireSound, 1.0f);
    }
    play(fireAnim, fireAnimSpeed);
    _currentAmmo -= 1;
    // With the fire clip just started this call normally returns at once, and updateFiring asks
    // again until the clip is over.
    if (_currentAmmo <= 0) reload();
}

// Starts the refill, the magazine's disappearance, the sound and the clip together, all timed by
// the length of reloadAnim. A 2 second clip hides the magazine for 1 second, adds the rounds at
// that same moment and frees the gun at 2 seconds.
void genericShooter::reload() {
    // The routine is tested as well as the animation, because setreload may still be waiting when
    // no clip is playing, and a second one would move rounds twice.
    if (animationPlaying() || !_canreload || isRoutineRunning(_reloading)) return;
    // Without a clip the length is 0, and the rounds are still moved after waits of zero.
    const float length = reloadAnim ? reloadAnim->length : 0.0f;
    _reloading = startRoutine(setreload(length), "setreload");
    startRoutine(deactivateShell(length * 0.5f), "deactivateShell");
    playOn(myAudioSource.get(), reloadSound);
    play(reloadAnim);
}

// Blocks climbing, weapon switching and aiming for the whole reload. Handles are read again after
// each wait because the selector or controller may be gone by then.
zz::Routine genericShooter::setreload(float waitTime) {
    if (FPSController* mover = _characterController.get()) mover->setCanClimb(false);
    if (weaponselector* selector = _inventory.get()) selector->canswitch = false;
    const int old = _currentAmmo;
    _isreloading = true;
    _canaim = false;
    co_await zz::waitForSeconds(waitTime * 0.5f);
    // Takes what the magazine lacks or what the reserve holds, whichever is less. With a clip size
    // of 30, 12 rounds loaded and 10 in reserve, 10 are taken, leaving 22 loaded and none in
    // reserve. The lower bound of 0 keeps an overfull magazine from adding to the reserve.
    const int taken = std::max(0, std::min(_clipSize - old, _ammo));
    _currentAmmo = std::min(old + taken, _clipSize);
    _ammo -= taken;
    if (weaponselector* selector = _inventory.get()) selector->UpdateCurrentWeaponAmmo(_ammo);
    co_await zz::waitForSeconds(waitTime * 0.5f);
    _isreloading = false;
    _canaim = true;
    if (weaponselector* selector = _inventory.get()) selector->canswitch = true;
    if (FPSController* mover = _characterController.get()) mover->setCanClimb(true);
}

zz::Routine genericShooter::deactivateShell(float waitTime) {
    if (zz::Transform* magazine = clipShell.get()) magazine->gameObject().setActive(false);
    co_await zz::waitForSeconds(waitTime);
    if (zz::Transform* magazine = clipShell.get()) magazine->gameObject().setActive(true);
}

// The smoke puff does not depend on the flash: a gun without a muzzle transform still emits it,
// then the routine ends.
zz::Routine genericShooter::flashthemuzzle() {
    if (zz::Transform* smoke = muzzlesmoke.get())
        if (zz::ParticleSystem* particles = smoke->getComponent<zz::ParticleSystem>()) particles->emit(1);
    zz::Transform* flash = muzzle.get();
    if (!flash) co_return;
    // A random roll about z makes repeated flashes look different.
    flash->setLocalRotation(zz::math::euler(0.0f, 0.0f, zz::Random::range(0.0f, 360.0f)));
    flash->gameObject().setActive(true);
    co_await zz::waitForSeconds(0.05f);
    if (zz::Transform* still = muzzle.get()) still->gameObject().setActive(false);
}

zz::Routine genericShooter::ejectshell(float waitTime) {
    co_await zz::waitForSeconds(waitTime);
    // Read after the wait, so the case leaves from where the gun is now, not where it was when the
    // event fired.
    zz::Transform* port = shellPos.get();
    if (!port) co_return;
    // No carrier is passed: a followed carrier would reset the pose each frame and override the
    // physics.
    zz::GameObject* spent = _shells.spawn(world(), port->position(), port->rotation());
    zz::Rigidbody* body = spent ? spent->getComponent<zz::Rigidbody>() : nullptr;
    if (!body) co_return;
    // A reused case still has the motion of its last flight, which would add to the new push.
    body->setVelocity(zz::Vector3(0.0f));
    body->setAngularVelocity(zz::Vector3(0.0f));
    body->addRelativeForce(zz::Vector3(30.0f, 80.0f, 0.0f));
    // The level's guns were tuned on a physics that caps a body's spin at 7 radians per
    // second, which this torque reaches at once: the case gets that spin about the torque's
    // axis instead of the torque, which on a body this small would make it tumble wildly.
    const zz::Vector3 torque(500.0f, 20.0f, 800.0f);
    // The normalized torque is about (0.53, 0.02, 0.85), so the spin is about (3.71, 0.15, 5.93)
    // in the case's frame before its rotation turns it into world space.
    body->setAngularVelocity(spent->transform().rotation() * zz::math::normalized(torque) * 7.0f);
}

void genericShooter::startEjectShell(float waitTime) { startRoutine(ejectshell(waitTime), "ejectshell"); }

// Lowers the gun through _retract, which updatePose obeys until endSideAction clears it, and
// brings out the arm with its message.
void genericShooter::beginSideAction(zz::Transform& arm, const char* message) {
    _retract = true;
    _canfire = false;
    // For melee the arm's active state also serves as the busy mark that setMelee tests.
    arm.gameObject().setActive(true);
    arm.gameObject().broadcastMessage(message);
}

// Gives the time the arm stays out; without an animation or a clip it is 0 and the arm is put away
// after a wait of zero.
float genericShooter::sideActionLength(const zz::Transform& arm) {
    const zz::Animation* animation = arm.getComponent<zz::Animation>();
    return animation && animation->clip() ? animation->clip()->length : 0.0f;
}

// Accepts null because the arm may be destroyed during the wait; the gun has to come back up even
// then.
void genericShooter::endSideAction(zz::Transform* arm) {
    _retract = false;
    _canaim = _canfire = true;
    if (arm) arm->gameObject().setActive(false);
}

zz::Routine genericShooter::setMelee() {
    // A local copy of the handle, so the arm switched off after the wait is the one brought out,
    // even if the field has changed meanwhile.
    zz::Handle<zz::Transform> arm = meleeweapon;
    if (!arm || arm->gameObject().activeSelf()) co_return;
    beginSideAction(*arm, "melee");
    co_await zz::waitForSeconds(sideActionLength(*arm));
    endSideAction(arm.get());
}

// Follows the same course as setMelee with the grenade arm. The selector's grenade count is tested
// in update and not lowered here; the arm just receives the throwstuff message.
zz::Routine genericShooter::setThrowGrenade() {
    zz::Handle<zz::Transform> arm = grenadethrower;
    if (!arm) co_return;
    beginSideAction(*arm, "throwstuff");
    co_await zz::waitForSeconds(sideActionLength(*arm));
    endSideAction(arm.get());
}

}  // namespace game
