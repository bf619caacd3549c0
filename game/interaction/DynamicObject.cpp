#include "game/interaction/DynamicObject.h"
#include "engine/animation/Animation.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/navigation/NavMeshObstacle.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Portal.h"
#include "game/interaction/KeyManager.h"
#include "game/interaction/UITextController.h"

namespace game {

ZZ_DEFINE_COMPONENT(DynamicObject) {
    type.field("trigger", &DynamicObject::_trigger);
    type.field("portal", &DynamicObject::_portal);
    type.field("isDoor", &DynamicObject::isDoor);
    type.field("animPrefab", &DynamicObject::animPrefab);
    type.field("doorOpen", &DynamicObject::doorOpen);
    type.field("OpenAnimation", &DynamicObject::OpenAnimation);
    type.field("CloseAnimation", &DynamicObject::CloseAnimation);
    type.field("LockedAnimation", &DynamicObject::LockedAnimation);
    type.field("hasLockAnim", &DynamicObject::hasLockAnim);
    type.field("audioSource", &DynamicObject::audioSource);
    type.field("openSound", &DynamicObject::openSound);
    type.field("closeSound", &DynamicObject::closeSound);
    type.field("lockedSound", &DynamicObject::lockedSound);
    type.field("volumeSounds", &DynamicObject::volumeSounds);
    type.field("Jammed", &DynamicObject::Jammed);
    type.field("Locked", &DynamicObject::Locked);
    type.field("Free", &DynamicObject::Free);
    type.field("wasLocked", &DynamicObject::wasLocked);
    type.message("OpenDoor", &DynamicObject::OpenDoor);
    type.message("removeWasLocked", &DynamicObject::removeWasLocked);
    type.message("doorOpenClose", &DynamicObject::doorOpenClose);
    type.message("doorLocked", &DynamicObject::doorLocked);
    type.message("doorJammed", &DynamicObject::doorJammed);
}

void DynamicObject::start() {
    findReferences();
    shutDoorway();
    findPortal();
    syncPortal();
}

// A door the designer linked to no portal takes the one whose centre lies in its doorway: the
// box its navigation obstacle shuts, or else a 1 m by 2.2 m frame (in the door's own space, so
// a widened door widens it). Once, at start: portals do not move.
void DynamicObject::findPortal() {
    if (!isDoor || _portal.get()) return;
    zz::Vector3 centre{0.0f, 1.1f, 0.0f}, half{0.5f, 1.1f, 0.3f};
    if (const zz::NavMeshObstacle* doorway = _obstacle.get()) {
        centre = doorway->center();
        half = glm::abs(doorway->size()) * 0.5f + zz::Vector3(0.0f, 0.0f, 0.1f);
    }
    const zz::Transform& frame = transform();
    for (zz::Portal* p : world().findObjectsOfType<zz::Portal>(true)) {
        const zz::Vector3 local = glm::abs(frame.inverseTransformPoint(p->transform().position()) - centre);
        if (glm::all(glm::lessThanEqual(local, half + zz::Vector3(1e-3f)))) {
            _portal = p;
            return;
        }
    }
}

zz::Portal* DynamicObject::portal() const { return _portal.get(); }

// Nothing is seen through a shut door; the view opens as soon as it starts to open and stays
// open until it has swung shut.
void DynamicObject::syncPortal() {
    zz::Portal* opening = _portal.get();
    if (!opening) return;
    // Called every frame: an open door's view is open whatever its clips do, so only a shut
    // one looks up its moving part.
    if (doorOpen) {
        opening->setOpen(true);
        return;
    }
    const zz::Animation* anim = animation();
    opening->setOpen(anim && !CloseAnimation.empty() && anim->isPlaying(CloseAnimation));
}

// The doorway is shut to zombies exactly while the door is closed; it changes only here and
// when the door is used, so nothing of it runs per frame.
void DynamicObject::shutDoorway() {
    if (!_obstacle.get()) _obstacle = gameObject().getComponentInChildren<zz::NavMeshObstacle>(true);
    if (zz::NavMeshObstacle* doorway = _obstacle.get(); doorway && doorway->enabled() == doorOpen)
        doorway->setEnabled(!doorOpen);
}

void DynamicObject::findReferences() {
    if (!_infoText.bound()) _infoText = HudLine::named(world(), "t_door");
    if (!_Player.get()) _Player = world().find("Player");
    if (!_TextManager.get()) _TextManager = UITextController::ofPlayer(world());
}

zz::Animation* DynamicObject::animation() const { return _partAnimation.of(animPrefab.get()); }

bool DynamicObject::moving() const {
    const zz::Animation* anim = animation();
    return anim && anim->isPlaying();
}

void DynamicObject::update() {
    findReferences();
    if (!isDoor) return;
    if (zz::BoxCollider* box = _partCollider.of(animPrefab.get())) box->setEnabled(!moving());
    syncPortal();
}

void DynamicObject::OpenDoor() {
    Locked = false;
    Free = true;
    wasLocked = true;
}

void DynamicObject::removeWasLocked() {
    wasLocked = false;
    zz::GameObject* player = _Player.get();
    if (KeyManager* keys = player ? player->getComponent<KeyManager>() : nullptr) keys->RemoveKey();
}

void DynamicObject::doorOpenClose() {
    zz::Animation* anim = animation();
    if (anim && anim->isPlaying()) return;
    if (doorOpen) {
        if (anim) anim->play(CloseAnimation);
        playSound(closeSound);
        doorOpen = false;
        shutDoorway();
        syncPortal();
        return;
    }
    // A wave may sleep behind this door; no receiver is needed.
    if (zz::GameObject* wave = _trigger.get()) wave->sendMessageUpwards("Action");
    if (anim) anim->play(OpenAnimation);
    playSound(openSound);
    doorOpen = true;
    shutDoorway();
    syncPortal();
}

void DynamicObject::doorLocked() {
    const UITextController* table = _TextManager.get();
    refuse(table ? table->d_NegativeUse : std::string());
}

void DynamicObject::doorJammed() {
    const UITextController* table = _TextManager.get();
    refuse(table ? table->d_ImpossibleUse : std::string());
}

void DynamicObject::refuse(const std::string& text) {
    if (hasLockAnim)
        if (zz::Animation* anim = animation()) anim->play(LockedAnimation);
    playSound(lockedSound);
    _infoText.show(text);
    startRoutine(FadeOutInfo(), "FadeOutInfo");
}

void DynamicObject::playSound(const std::shared_ptr<zz::AudioClip>& clip) {
    zz::GameObject* holder = audioSource.get();
    zz::AudioSource* source = holder ? holder->getComponent<zz::AudioSource>() : nullptr;
    if (!source || !clip) return;
    source->setClip(clip);
    source->setVolume(volumeSounds);
    source->play();
}

zz::Routine DynamicObject::FadeOutInfo() {
    co_await zz::waitForSeconds(2.0f);
    _infoText.fadeOut();
}

}  // namespace game
