#pragma once
// The player's look-and-use brain. It casts one short ray along the view every frame and,
// from what the ray strikes, picks the crosshair, fades the item name in, highlights the
// object, and decides what the single use button ("Hand") does, by the struck object's tag.
// Ammunition and health boxes need no press: resting the look on them refills.
// It also owns the game-wide modes other components test: examining, reading, monitor view.
#include "engine/core/Behaviour.h"
#include "engine/core/Handle.h"
#include "engine/core/Layers.h"
#include "engine/core/Math.h"
#include "game/interaction/HudLine.h"
#include <memory>
#include <string>
#include <vector>

namespace zz {
class AudioClip;
class AudioSource;
class GameObject;
struct RaycastHit;
}  // namespace zz

namespace game {

class ElevatorSwitch;
class InteractableObject;
class weaponselector;

class RaycastController : public zz::Behaviour {
    ZZ_COMPONENT(RaycastController, zz::Behaviour)

    // Game-wide interaction modes.
    static bool ExaminingObject;
    static bool ReadingPaper;
    static bool UsingSecurityCam;

    zz::Routine RevealExamined();

    zz::Handle<zz::GameObject> normal_Crosshair;
    zz::Handle<zz::GameObject> interact_Crosshair;
    zz::Handle<zz::GameObject> hand;
    float distance = 2.0f;
    zz::LayerMask layerMaskInteract;
    zz::Color RayGizmoColor = zz::Color::white();
    std::vector<std::shared_ptr<zz::AudioClip>> KeyPickup;
    std::vector<std::shared_ptr<zz::AudioClip>> GeneralPickup;
    std::vector<std::shared_ptr<zz::AudioClip>> PaperPickup;
    std::vector<std::shared_ptr<zz::AudioClip>> ExaminedReveal;
    std::shared_ptr<zz::AudioClip> CantPickup;
    float pickupVolume = 0.0f;
    float revealVolume = 0.0f;
    float RevealWait = 0.0f;

    // The interactable highlighted now or last; other components compare themselves with it.
    zz::Handle<zz::GameObject> raycasted_obj;

    bool isHaveCard() const { return _isHaveCard; }
    bool isFillingAmmo() const { return _isFillingAmmo; }
    bool isFillingHealth() const { return _isFIllingHealth; }
    std::string itemName() const;

protected:
    void start() override;
    void update() override;

private:
    // Each frame's tag tests, in the order the use steps read them.
    struct Flags {
        bool key = false, elevator = false, flashlight = false, battery = false, door = false,
             paper = false, telecamera = false, lamp = false, examine = false, playAudio = false,
             securityCam = false, food = false, ammo = false, health = false, weapon = false, card = false;
    };

    void fadeHints();
    bool castRay(zz::RaycastHit& hit) const;
    void highlight(zz::GameObject* struck);
    void unhighlight();
    void testTags(zz::GameObject* struck);
    void useActions(zz::GameObject* struck, bool use);

    void leaveExamine();
    void examine(bool use);
    void beginMode();
    void useDoor();
    void eat(zz::GameObject* struck);
    void takeBattery(zz::GameObject* struck);
    void takeKey(zz::GameObject* struck);
    void takeCard(zz::GameObject* struck);
    void takeWeapon(zz::GameObject* struck);
    void restOnBoxes();
    // The player's weapon selector, found once.
    weaponselector* playerSelector();

    InteractableObject* interactableOf(zz::GameObject* object) const;
    void playRandom(const std::vector<std::shared_ptr<zz::AudioClip>>& clips, float volume);
    void playClip(const std::shared_ptr<zz::AudioClip>& clip, float volume);
    void setBlur(bool on);
    void take(zz::GameObject* struck);

    Flags _on;
    zz::Handle<zz::GameObject> _Player;
    zz::Handle<zz::GameObject> _targetDoor;
    zz::Handle<ElevatorSwitch> _targetElevator;
    zz::Handle<zz::GameObject> _doorRaycasted;
    zz::Handle<zz::GameObject> _RaycastedLamp;
    zz::Handle<zz::GameObject> _RaycastedExamineObj;
    HudLine _ExamineObjectInfoGUI;
    HudLine _ItemNameText;
    HudLine _examineEyeIcon;
    zz::Handle<zz::AudioSource> _audioSource;
    zz::Handle<weaponselector> _selector;
    bool _ShowExaminingInfoGui = false;
    bool _FadeInteractInfoGUI = false;
    bool _isFillingAmmo = false;
    bool _isFIllingHealth = false;
    bool _isHaveCard = false;
};

}  // namespace game
