#pragma once
// The general-purpose gun: with its own clips, sounds and numbers it serves as pistol, rifle
// or any other single-barrel firearm. It holds and sways the model (hip, aim, run, put
// aside), narrows both camera views while aiming, fires on "Fire1" at the pace of its fire
// clip, reloads from the reserve, flashes the muzzle, ejects cases, plays its sounds and tells
// the selector what the HUD shows. The shot itself is the ray firer's.
#include "game/weapons/EffectPool.h"
#include "game/weapons/WeaponBase.h"
#include "engine/core/Math.h"
#include <memory>

namespace zz {
class Animation;
class AnimationClip;
class AudioClip;
class AudioSource;
class Camera;
class Prefab;
class Transform;
}  // namespace zz

namespace game {

class raycastfire;

class genericShooter : public WeaponBase {
    ZZ_COMPONENT(genericShooter, WeaponBase)

    void fire() override;
    void reload();
    void doRetract();
    void doNormal() { onstart(); }
    void onstart();
    void pickAmmo(int inventoryAmmo) { _ammo = inventoryAmmo; }

    zz::Routine setreload(float waitTime);
    zz::Routine deactivateShell(float waitTime);
    zz::Routine flashthemuzzle();
    zz::Routine ejectshell(float waitTime);
    // The receiver of the clip event "ejectshell": starts the routine of that name.
    void startEjectShell(float waitTime);
    zz::Routine setThrowGrenade();
    zz::Routine setMelee();

    bool isreloading() const { return _isreloading; }
    bool canfire() const { return _canfire; }
    bool canaim() const { return _canaim; }
    bool canreload() const { return _canreload; }
    bool retract() const { return _retract; }
    float currentInaccuracy() const { return _inaccuracy; }
    EffectPool& shellPool() { return _shells; }
    // The time one shot takes: the fire clip's length at its playback speed.
    float shotInterval() const;

    zz::Vector3 normalposition{0.0f};
    zz::Vector3 aimposition{0.0f};
    zz::Vector3 retractPos{0.0f};
    float aimFOV = 45.0f;
    float normalFOV = 65.0f;
    float weaponnormalFOV = 32.0f;
    float weaponaimFOV = 20.0f;
    float speed = 1.0f;
    zz::Handle<zz::AudioSource> myAudioSource;
    zz::Handle<zz::AudioSource> fireAudioSource;
    std::shared_ptr<zz::AudioClip> emptySound, fireSound, readySound, reloadSound;
    int projectilecount = 1;
    float spreadNormal = 0.08f;
    float spreadAim = 0.02f;
    float force = 500.0f;
    float damage = 50.0f;
    float range = 100.0f;
    std::shared_ptr<zz::AnimationClip> fireAnim;
    float fireAnimSpeed = 1.1f;
    std::shared_ptr<zz::AnimationClip> reloadAnim, readyAnim, hideAnim;
    std::shared_ptr<zz::Prefab> shell;
    // How many spent cases of this gun may lie about at once; the oldest is reused after.
    int maxShells = 12;
    zz::Handle<zz::Transform> shellPos;
    float shellejectdelay = 0.0f;
    zz::Handle<zz::Transform> muzzle;
    zz::Handle<zz::Transform> muzzlesmoke;
    zz::Handle<zz::Transform> clipShell;
    zz::Handle<zz::Camera> weaponcamera;
    float runXrotation = 20.0f;
    float runYrotation = 0.0f;
    zz::Vector3 runposition{0.0f};
    zz::Handle<zz::Transform> grenadethrower;
    zz::Handle<zz::Transform> meleeweapon;
    zz::Handle<zz::Transform> rayfirer;

protected:
    void awake() override;
    void onEnable() override;
    void start() override;
    void update() override;

private:
    bool animationPlaying() const;
    void stopAnimations();
    void play(const std::shared_ptr<zz::AnimationClip>& clip, float playSpeed = 1.0f);
    void playOn(zz::AudioSource* source, const std::shared_ptr<zz::AudioClip>& clip);
    void updateViews(float dt);
    void updatePose(float step);
    void updateFiring();
    void beginSideAction(zz::Transform& arm, const char* message);
    static float sideActionLength(const zz::Transform& arm);
    void endSideAction(zz::Transform* arm);

    float _inaccuracy = 0.02f;
    float nextField = 65.0f;
    float weaponnextfield = 32.0f;
    zz::Vector3 wantedrotation{0.0f};
    bool _canaim = true;
    bool _canfire = true;
    bool _canreload = true;
    bool _retract = false;
    bool _isreloading = false;
    zz::Handle<raycastfire> weaponfirer;
    zz::Handle<zz::Animation> myanimation;
    zz::RoutineHandle _reloading;
    EffectPool _shells;
};

}  // namespace game
