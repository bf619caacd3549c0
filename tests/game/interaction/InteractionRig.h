#pragma once
// The real player prefab in a small level, with the interaction components it carries (text
// table, key and flashlight managers, the look-and-use controller on the camera) and the HUD
// lines they write to, found by name as in a level.
#include "../core/PlayerRig.h"
#include "engine/animation/Animation.h"
#include "engine/animation/AnimationClip.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Light.h"
#include "engine/core/Fields.h"
#include "engine/core/SerializeContext.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "game/core/NOX_UIFade.h"
#include "game/interaction/FlashlightManager.h"
#include "game/interaction/KeyManager.h"
#include "game/interaction/RaycastController.h"
#include "game/interaction/UITextController.h"
#include <memory>
#include <string>

namespace interactiontest {

// A HUD line as levels have them: text, canvas group and fade, starting hidden.
inline zz::GameObject* makeLine(zz::World& world, const std::string& name) {
    zz::GameObject* line = world.createGameObject(name);
    line->addComponent<zz::Text>();
    line->addComponent<zz::CanvasGroup>()->setAlpha(0.0f);
    line->addComponent<game::NOX_UIFade>();
    return line;
}

inline float opacity(const zz::GameObject* line) { return line->getComponent<zz::CanvasGroup>()->alpha(); }
inline std::string textOf(const zz::GameObject* line) { return line->getComponent<zz::Text>()->text(); }

// A clip of `length` seconds that moves nothing, for the legacy player of doors and the car.
inline std::shared_ptr<zz::AnimationClip> stillClip(const std::string& name, float length) {
    auto clip = std::make_shared<zz::AnimationClip>();
    clip->name = name;
    clip->length = length;
    return clip;
}

inline std::shared_ptr<zz::AudioClip> beep(float seconds = 0.2f) { return zz::AudioClip::tone(440.0f, seconds); }

struct InteractionRig : playertest::PlayerRig {
    InteractionRig() {
        keyPicked = world.find("key_picked");
        doorLine = world.find("t_door");
        itemName = world.find("itemName");
        interact = world.find("Interact Text");
        texts = player->getComponent<game::UITextController>();
        keys = player->getComponent<game::KeyManager>();
        flashlight = player->getComponent<game::FlashlightManager>();
        ray = player->getComponentInChildren<game::RaycastController>();
        // Pick-ups in these tests lie on the default layer, like the level's.
        ray->layerMaskInteract = zz::LayerMask(1u << 0);
        frame();
    }
    ~InteractionRig() { game::FlashlightManager::five_battery = false; }

    // A usable box `ahead` metres in front of the eyes, on the default layer.
    template <class T>
    T* placeAhead(const std::string& name, const std::string& tag, float ahead) {
        zz::GameObject* item = world.createGameObject(name);
        item->setTag(tag);
        const zz::Transform& eyes = child("Main Camera")->transform();
        item->transform().setPosition(eyes.position() + eyes.forward() * ahead);
        item->addComponent<zz::BoxCollider>()->setSize({0.3f, 0.3f, 0.3f});
        T* component = item->template addComponent<T>();
        return component;
    }

    zz::GameObject* keyPicked = nullptr;
    zz::GameObject* doorLine = nullptr;
    zz::GameObject* itemName = nullptr;
    zz::GameObject* interact = nullptr;
    game::UITextController* texts = nullptr;
    game::KeyManager* keys = nullptr;
    game::FlashlightManager* flashlight = nullptr;
    game::RaycastController* ray = nullptr;
};

}  // namespace interactiontest
