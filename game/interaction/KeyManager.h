#pragma once
// Counts the keys the player carries and not yet used, and shows the pick-up line for keys
// and for the elevator card. Keys carry no identity: each key names its own door, which is
// unlocked when the key is picked up; the door's first use afterwards takes one key back.
#include "engine/core/Behaviour.h"
#include "game/interaction/HudLine.h"

namespace game {

class UITextController;

class KeyManager : public zz::Behaviour {
    ZZ_COMPONENT(KeyManager, zz::Behaviour)

    void AddKey();
    void AddCard();
    void RemoveKey();

    bool HasKey = false;
    int Keys = 0;

    bool hasKeyText() const { return _HasKeyText; }

protected:
    void start() override;
    void update() override;

private:
    void showMessage(const std::string& text);
    zz::Routine HideMessage();

    bool _HasKeyText = false;
    HudLine _infoText;
    zz::Handle<UITextController> _TextManager;
};

}  // namespace game
