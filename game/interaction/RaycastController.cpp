/*
 * Runs the player's look and use as one pass per frame. update fades the hints, casts the ray,
 * lets highlight store the target in raycasted_obj, has testTags turn the struck object into the
 * flags in _on, and ends with useActions, which acts on those flags. The flags last one frame,
 * while the target handles, the examining mode and the refill flags carry over to later frames.
 * Results reach the player and doors largely as messages sent by name, such as AddKey, which
 * KeyManager handles. RevealExamined runs beside this as a routine and shows an item's name after
 * a delay.
 */
#include "game/interaction/RaycastController.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/BlurEffect.h"
#include "engine/render/Light.h"
#include "game/core/CharacterManager.h"
#include "game/core/InteractableObject.h"
#include "game/interaction/DynamicObject.h"
#include "game/interaction/ElevatorSwitch.h"
#include "game/interaction/Elevator.h"
#include "game/interaction/FlashlightManager.h"
#include "game/interaction/Food.h"
#include "game/interaction/Key.h"
#include "game/interaction/WithEmission.h"
#include "game/weapons/WeaponBase.h"
#include "game/weapons/WeaponPickable.h"
#include "game/weapons/weaponselector.h"

namespace game {

bool RaycastController::ExaminingObject = false;
bool RaycastController::ReadingPaper = false;
bool RaycastController::UsingSecurityCam = false;

ZZ_DEFINE_COMPONENT(RaycastController) {
    type.field("normal_Crosshair", &RaycastController::normal_Crosshair);
    type.field("interact_Crosshair", &RaycastController::interact_Crosshair);
    type.field("hand", &RaycastController::hand);
    type.field("distance", &RaycastController::distance).range(0, 1000);
    type.field("layerMaskInteract", &RaycastController::layerMaskInteract);
    type.field("RayGizmoColor", &RaycastController::RayGizmoColor);
    type.field("KeyPickup", &RaycastController::KeyPickup);
    type.field("GeneralPickup", &RaycastController::GeneralPickup);
    type.field("PaperPickup", &RaycastController::PaperPickup);
    type.field("ExaminedReveal", &RaycastController::ExaminedReveal);
    type.field("CantPickup", &RaycastController::CantPickup);
    type.field("pickupVolume", &RaycastController::pickupVolume);
    type.field("revealVolume", &RaycastController::revealVolume);
    type.field("RevealWait", &RaycastController::RevealWait);
    type.state("raycasted_obj", &RaycastController::raycasted_obj);
    type.state("_isHaveCard", &RaycastController::_isHaveCard);
    type.state("_isFillingAmmo", &RaycastController::_isFillingAmmo);
    type.state("_isFIllingHealth", &RaycastController::_isFIllingHealth);
    type.routine("RevealExamined", &RaycastController::RevealExamined);
}

namespace {
void show(const zz::Handle<zz::GameObject>& ui, bool on) {
    if (zz::GameObject* o = ui.get()) o->setActive(on);
}

// The light a highlight switches when the object has no emission swap.
zz::Light* childLight(zz::GameObject* object) {
    return object ? object->getComponentInChildren<zz::Light>(true) : nullptr;
}

// Looks the type up by its registered name, so this file needs no header for it. An unregistered
// name gives false, just like a missing component.
bool hasComponentNamed(const zz::GameObject* object, std::string_view typeName) {
    const zz::TypeInfo* type = zz::TypeInfo::find(typeName);
    return object && type && object->getComponent(*type);
}
}  // namespace

void RaycastController::start() {
    // The flag is static and outlives any one controller, so a mode left on by an earlier one has
    // to be cleared here.
    ExaminingObject = false;
    _ExamineObjectInfoGUI = HudLine::named(world(), "examineControls");
    _ItemNameText = HudLine::named(world(), "itemName");
    _examineEyeIcon = HudLine::named(world(), "icon_examining");
    _audioSource = getComponent<zz::AudioSource>();
}

std::string RaycastController::itemName() const { return _ItemNameText.text(); }

void RaycastController::update() {
    if (!_Player.get()) _Player = world().findWithTag("Player");
    // Later steps dereference _Player without a test and rely on this return. While no object has
    // the tag, the search is repeated each frame.
    if (!_Player.get()) return;
    fadeHints();
    zz::RaycastHit hit;
    zz::GameObject* struck = castRay(hit) ? hit.gameObject() : nullptr;
    // This has to come before the next two calls: testTags may hide the hand that highlight has
    // just shown, and eat reads the raycasted_obj set here.
    highlight(struck);
    testTags(struck);
    useActions(struck, zz::Input::getButtonDown("Hand"));
}

// The fades are requested again every frame from the two flags. While examining, the item name is
// not faded out even if its flag is off, so a revealed name stays readable when the ray strikes
// nothing.
void RaycastController::fadeHints() {
    if (_FadeInteractInfoGUI) _ItemNameText.fadeIn();
    else if (!ExaminingObject) _ItemNameText.fadeOut();
    if (_ShowExaminingInfoGui) _ExamineObjectInfoGUI.fadeIn();
    else _ExamineObjectInfoGUI.fadeOut();
}

// From the parent's position (the head) along this object's own forward: the controller sits
// a little ahead of the view so the ray starts at the eyes.
bool RaycastController::castRay(zz::RaycastHit& hit) const {
    const zz::Transform* parent = transform().parent();
    const zz::Vector3 origin = parent ? parent->position() : transform().position();
    auto& physics = world().system<zz::PhysicsWorld>();
    return physics.raycast(origin, transform().forward(), hit, distance, layerMaskInteract);
}

// Looks on the object itself, then on its direct parent and no higher, so a collider may sit one
// level below its interactable.
InteractableObject* RaycastController::interactableOf(zz::GameObject* object) const {
    if (!object) return nullptr;
    if (auto* own = object->getComponent<InteractableObject>()) return own;
    zz::GameObject* parent = object->parentObject();
    return parent ? parent->getComponent<InteractableObject>() : nullptr;
}

// Undoes the highlight on the last interactable when the ray strikes nothing. The emission swap is
// looked for on the object and its parents; the child light is switched off only if there is none
// and the object lacks the NOX_WithNoEmission component.
void RaycastController::unhighlight() {
    zz::GameObject* last = raycasted_obj.get();
    if (!last) return;
    if (auto* emission = last->getComponentInParent<WithEmission>()) {
        emission->rayed = false;
    } else if (zz::Light* light = childLight(last); light && !hasComponentNamed(last, "NOX_WithNoEmission")) {
        light->setEnabled(false);
    }
}

void RaycastController::highlight(zz::GameObject* struck) {
    if (!struck) {
        unhighlight();
        show(normal_Crosshair, true);
        show(interact_Crosshair, false);
        show(hand, false);
        _FadeInteractInfoGUI = false;
        return;
    }
    if (!interactableOf(struck)) return;  // a plain wall keeps what the last frame showed
    // WithEmission compares its own object with this handle every frame, so moving it to a new
    // target also makes the previous object drop its highlighted material.
    raycasted_obj = struck;
    if (auto* emission = struck->getComponent<WithEmission>()) emission->rayed = true;
    else if (zz::Light* light = childLight(struck)) light->setEnabled(true);
    show(normal_Crosshair, false);
    show(interact_Crosshair, true);
    show(hand, true);
    _FadeInteractInfoGUI = true;
    const InteractableObject* named = struck->getComponentInParent<InteractableObject>();
    // The name stays blank until RevealExamined has marked the item as examined.
    _ItemNameText.setText(named && named->Examined ? named->ItemName : std::string());
}

void RaycastController::testTags(zz::GameObject* struck) {
    // Only the flags are cleared. The target handles below keep their last values, so a use step
    // should read them under its flag; leaveExamine reads its handle without one because the
    // examined object is inactive by then.
    _on = Flags{};
    if (!struck) return;
    if (struck->compareTag("Key"))
        if (const Key* key = struck->getComponent<Key>()) {
            _on.key = true;
            // Copied out of the key now, because takeKey needs the door after the key has been
            // handed to destroy.
            _targetDoor = key->targetDoor;
        }
    if (struck->compareTag("Elevator"))
        if (auto* call = struck->getComponent<ElevatorSwitch>()) {
            _on.elevator = true;
            _targetElevator = call;
        }
    _on.flashlight = struck->compareTag("Flashlight");
    _on.battery = struck->compareTag("FlashlightBattery");
    if (struck->compareTag("Door")) {
        _on.door = true;
        _doorRaycasted = struck;
    }
    // Notes, lamps, audio logs, monitors and the camcorder are told apart by their own
    // components; a level made of this game's objects has none of them.
    _on.paper = struck->compareTag("Paper") && hasComponentNamed(struck, "NOX_Note");
    _on.telecamera = struck->compareTag("Telecamera");
    if (struck->compareTag("Lamp") && hasComponentNamed(struck, "NOX_SwitchableLamp")) {
        _on.lamp = true;
        _RaycastedLamp = struck;
    }
    // Having an InteractableObject is enough, whatever the tag. A key or food item can therefore
    // set this flag as well as its own, and examine then runs before the pick-up step.
    if (struck->compareTag("Examine") || struck->getComponent<InteractableObject>()) {
        _on.examine = true;
        _RaycastedExamineObj = struck;
    }
    _on.playAudio = struck->compareTag("PlayAudio");
    _on.securityCam = struck->compareTag("SecurityCamera");
    _on.food = struck->compareTag("Food");
    _on.ammo = struck->compareTag("Ammo Box");
    _on.health = struck->compareTag("Health Box");
    // Boxes work without a press, so the hand that highlight showed is hidden again.
    if (_on.ammo || _on.health) show(hand, false);
    _on.weapon = struck->compareTag("Weapon");
    _on.card = struck->compareTag("Elevator Card");
}

// The steps run in a fixed order; a step that enters or leaves a mode changes what the
// later steps of the same frame allow.
void RaycastController::useActions(zz::GameObject* struck, bool use) {
    // Evaluated afresh at each step, not once per frame. If a key has an examinable copy, the
    // press opens the copy in examine, free() is then false, and takeKey is skipped for that
    // press.
    auto free = [] { return !ExaminingObject; };
    if (ExaminingObject && use) leaveExamine();
    if (_on.examine) examine(use);
    if (_on.elevator && free() && use)
        if (ElevatorSwitch* call = _targetElevator.get()) {
            // The card is only tested here and not used up, so it works for later calls too.
            if (_isHaveCard) call->Call();
            else call->Locked();
        }
    if (_on.door && free() && use) useDoor();
    if (_on.flashlight && free() && use) {
        _Player->sendMessage("HasFlashlight");
        take(struck);
        playRandom(GeneralPickup, pickupVolume);
    }
    // Unlike the other pick-ups, food is not held back by the examining mode.
    if (_on.food && use) eat(struck);
    if (_on.battery && free() && use) takeBattery(struck);
    if (_on.key && free() && use) takeKey(struck);
    if (_on.card && free() && use) takeCard(struck);
    if (_on.weapon && free() && use) takeWeapon(struck);
    restOnBoxes();
}

// Reverses what examine did to the objects: the copy is hidden, the original is shown again, and
// the blur and hints are switched off. The handle still leads to the original although examine
// deactivated it.
void RaycastController::leaveExamine() {
    _examineEyeIcon.fadeOut();
    ExaminingObject = false;
    _ShowExaminingInfoGui = false;
    zz::GameObject* examined = _RaycastedExamineObj.get();
    const InteractableObject* item = examined ? examined->getComponent<InteractableObject>() : nullptr;
    if (zz::GameObject* copy = item ? item->ExaminableObject.get() : nullptr) copy->setActive(false);
    if (examined) examined->setActive(true);
    setBlur(false);
}

// Opens the examination of the current item on a press. An item without an ExaminableObject copy
// is refused with a sound and the mode does not change.
void RaycastController::examine(bool use) {
    zz::GameObject* examined = _RaycastedExamineObj.get();
    InteractableObject* item = examined ? examined->getComponent<InteractableObject>() : nullptr;
    if (use && !ExaminingObject) {
        zz::GameObject* copy = item ? item->ExaminableObject.get() : nullptr;
        if (!copy) {
            playClip(CantPickup, 1.0f);
        } else {
            // An item examined before already shows its name, so the delayed reveal is started
            // only the first time.
            if (!item->Examined) startRoutine(RevealExamined(), "RevealExamined");
            _examineEyeIcon.fadeIn();
            _ShowExaminingInfoGui = true;
            ExaminingObject = true;
            zz::Cursor::setVisible(true);
            zz::Cursor::setLocked(false);
            setBlur(true);
            copy->setActive(true);
            // The original is hidden, not destroyed, while its copy is on display; leaveExamine
            // activates it again.
            examined->setActive(false);
            _Player->sendMessage("ZoomOut");
        }
    }
    // Tested apart from the branch above, so an item marked as not interactable gives the refusal
    // sound even when its copy has just opened.
    if (use && item && !item->Interactable) playClip(CantPickup, 1.0f);
}

// The lock state is looked up on the struck object or its parents, so a door's child collider
// works. The four tests are independent, not a chain: one press can send several messages, and
// each flag is read just before its own send, which makes their order matter.
void RaycastController::useDoor() {
    zz::GameObject* door = _doorRaycasted.get();
    DynamicObject* object = door ? door->getComponentInParent<DynamicObject>() : nullptr;
    if (!object) return;
    if (object->Jammed) door->sendMessageUpwards("doorJammed");
    if (object->Free) door->sendMessageUpwards("doorOpenClose");
    if (object->Locked) door->sendMessageUpwards("doorLocked");
    if (object->wasLocked) door->sendMessageUpwards("removeWasLocked");
}

void RaycastController::eat(zz::GameObject* struck) {
    zz::GameObject* target = raycasted_obj.get();
    // The food is read from raycasted_obj, while struck is what gets destroyed. Both are the same
    // object here, since highlight stored the struck interactable earlier in this frame.
    const Food* food = target ? target->getComponent<Food>() : nullptr;
    CharacterManager* player = _Player->getComponent<CharacterManager>();
    if (!food || !player) return;
    if (food->Harmful) {
        // A rate per second handed over once: it removes `value` times this frame's time.
        player->TakeDamage(food->value);
        take(struck);
        return;
    }
    // At 100 or more the food is refused and stays in the level; harmful food has already been
    // handled above.
    if (player->Health() >= 100.0f) return;
    // The sum is not capped here: health 95 with a value of 20 passes 115 to setHealth.
    player->setHealth(player->Health() + food->value);
    if (zz::AudioSource* source = player->audioSource(); source && !food->Sounds.empty()) {
        // The index relies on the upper bound being exclusive: three sounds give 0, 1 or 2.
        const auto& clip = food->Sounds[static_cast<size_t>(zz::Random::range(0, static_cast<int>(food->Sounds.size())))];
        if (clip) source->playOneShot(clip, food->SoundVolume);
    }
    take(struck);
}

// The message goes out before the limit is tested. When the flag is already set, the battery
// object stays in the level and no sound plays.
void RaycastController::takeBattery(zz::GameObject* struck) {
    _Player->sendMessage("AddBattery");
    // The manager refreshes the flag in its own update, so the fifth battery is still taken.
    if (FlashlightManager::five_battery) return;
    take(struck);
    playRandom(GeneralPickup, pickupVolume);
}

// Adds the key to the player's count, then opens the door that testTags remembered. A jammed door
// gets no OpenDoor message, but its key is still counted and removed. The DynamicObject must be on
// the named door itself, as parents are not searched.
void RaycastController::takeKey(zz::GameObject* struck) {
    _Player->sendMessage("AddKey");
    take(struck);
    playRandom(KeyPickup, pickupVolume);
    zz::GameObject* door = _targetDoor.get();
    const DynamicObject* lock = door ? door->getComponent<DynamicObject>() : nullptr;
    if (lock && !lock->Jammed) door->sendMessageUpwards("OpenDoor");
}

void RaycastController::takeCard(zz::GameObject* struck) {
    _Player->sendMessage("AddCard");
    take(struck);
    playRandom(KeyPickup, pickupVolume);
    // Kept here, apart from KeyManager, whose AddCard only shows a message; useActions tests this
    // flag at the elevator.
    _isHaveCard = true;
}

void RaycastController::take(zz::GameObject* struck) {
    if (struck) world().destroy(struck);
}

// Plays through the controller's own source rather than the item's, so the sound does not depend
// on an object that is being destroyed. There is one source, and each call replaces its clip and
// volume.
void RaycastController::playClip(const std::shared_ptr<zz::AudioClip>& clip, float volume) {
    zz::AudioSource* source = _audioSource.get();
    if (!source || !clip) return;
    source->setClip(clip);
    source->setVolume(volume);
    source->play();
}

void RaycastController::playRandom(const std::vector<std::shared_ptr<zz::AudioClip>>& clips, float volume) {
    // An empty list means silence and also keeps the index below from being drawn out of an empty
    // range.
    if (clips.empty()) return;
    playClip(clips[static_cast<size_t>(zz::Random::range(0, static_cast<int>(clips.size())))], volume);
}

weaponselector* RaycastController::playerSelector() {
    // The search runs again only while the handle is empty, for example before a selector exists.
    if (!_selector.get()) _selector = _Player->getComponentInChildren<weaponselector>(true);
    return _selector.get();
}

void RaycastController::takeWeapon(zz::GameObject* struck) {
    weaponselector* selector = playerSelector();
    // The pick-up component is handed over before take destroys its object. Without a selector the
    // object is still removed and the sound still plays.
    if (selector) selector->PickWeapon(struck->getComponent<WeaponPickable>());
    take(struck);
    playRandom(KeyPickup, pickupVolume);
}

// Resting the look on a box starts its refill once and looking away stops it once, so a
// box followed straight by another does not restart it.
void RaycastController::restOnBoxes() {
    weaponselector* selector = playerSelector();
    WeaponBase* weapon = selector ? selector->CurrentWeapon() : nullptr;
    if (_on.ammo && !_isFillingAmmo) {
        // The flag follows the look, not the weapon: it is set even with no weapon in hand, and
        // the refill is not requested again until the look leaves the box and returns.
        _isFillingAmmo = true;
        if (weapon) weapon->StartFillAmmo();
    } else if (!_on.ammo && _isFillingAmmo) {
        _isFillingAmmo = false;
        if (weapon) weapon->StopFillAmmo();
    }
    CharacterManager* player = _Player->getComponent<CharacterManager>();
    if (_on.health && !_isFIllingHealth) {
        _isFIllingHealth = true;
        if (player) player->StartFillHealth();
    } else if (!_on.health && _isFIllingHealth) {
        _isFIllingHealth = false;
        if (player) player->StopFillHealth();
    }
}

void RaycastController::setBlur(bool on) {
    if (auto* blur = _Player->getComponentInChildren<zz::BlurEffect>(true)) blur->setEnabled(on);
}

zz::Routine RaycastController::RevealExamined() {
    co_await zz::waitForSeconds(RevealWait);
    // If examining has ended when the wait is over, nothing is revealed and Examined stays false,
    // so the next opening starts the wait again.
    if (!ExaminingObject) co_return;
    zz::GameObject* examined = _RaycastedExamineObj.get();
    InteractableObject* item = examined ? examined->getComponent<InteractableObject>() : nullptr;
    if (!item) co_return;
    _ItemNameText.setText(item->ItemName);
    item->Examined = true;
    playRandom(ExaminedReveal, revealVolume);
    // Has fadeHints bring the name in on its next pass.
    _FadeInteractInfoGUI = true;
}

}  // namespace game
