#pragma once
// A door or drawer the player uses: locked until its key is picked up, jammed for good, or
// free to open and close. Its moving part plays named clips of the legacy animation player;
// a door's collider is off while it moves, so it never shuts a body inside it. A door with a
// navigation obstacle keeps its doorway shut to the zombies exactly while it is closed, and
// the doorway's portal shut to the renderer while it is closed and not swinging to.
#include "engine/core/Behaviour.h"
#include "game/core/CachedComponent.h"
#include "game/interaction/HudLine.h"
#include "game/core/InteractableObject.h"
#include <memory>
#include <string>

namespace zz {
class Animation;
class AudioClip;
class BoxCollider;
class NavMeshObstacle;
class Portal;
class AudioSource;
}  // namespace zz

namespace game {

class UITextController;

class DynamicObject : public InteractableObject {
    ZZ_COMPONENT(DynamicObject, InteractableObject)

    void OpenDoor();
    void removeWasLocked();
    void doorOpenClose();
    void doorLocked();
    void doorJammed();

    bool isDoor = false;
    zz::Handle<zz::GameObject> animPrefab;
    bool doorOpen = false;
    std::string OpenAnimation;
    std::string CloseAnimation;
    std::string LockedAnimation;
    bool hasLockAnim = false;
    zz::Handle<zz::GameObject> audioSource;
    std::shared_ptr<zz::AudioClip> openSound;
    std::shared_ptr<zz::AudioClip> closeSound;
    std::shared_ptr<zz::AudioClip> lockedSound;
    float volumeSounds = 1.0f;
    bool Jammed = false;
    bool Locked = false;
    bool Free = false;
    bool wasLocked = false;

    // True while the moving part plays a clip.
    bool moving() const;
    // The portal in this door's doorway (named by the designer or found at start), or null.
    zz::Portal* portal() const;

protected:
    void start() override;
    void update() override;

private:
    void findReferences();
    void shutDoorway();
    void findPortal();
    void syncPortal();
    zz::Animation* animation() const;
    void playSound(const std::shared_ptr<zz::AudioClip>& clip);
    void refuse(const std::string& text);
    zz::Routine FadeOutInfo();

    zz::Handle<zz::GameObject> _trigger;
    HudLine _infoText;
    zz::Handle<zz::GameObject> _Player;
    zz::Handle<UITextController> _TextManager;
    zz::Handle<zz::NavMeshObstacle> _obstacle;
    zz::Handle<zz::Portal> _portal;
    // The moving part's clip player and collider, asked for every frame.
    mutable CachedComponent<zz::Animation> _partAnimation;
    CachedComponent<zz::BoxCollider> _partCollider;
};

}  // namespace game
