#pragma once
// The main menu (build index 0): shows its continue control when a checkpoint is stored,
// clears the whole preference store for a new game (asking first when that would throw a
// checkpoint away) and sends both ways into the level through the loading scene.
#include "engine/core/Behaviour.h"
#include "engine/core/Handle.h"
#include <string>

namespace zz {
class GameObject;
}

namespace game {

class MainMenu : public zz::Behaviour {
    ZZ_COMPONENT(MainMenu, zz::Behaviour)

    // Deletes every key of the preference store: checkpoint, cleared waves, owned weapons.
    void ClearData();
    // New game: straight in without a checkpoint; with one, the confirmation panel first.
    void NewGame();
    // The confirmation panel's answers.
    void ConfirmNewGame();
    void CancelNewGame();
    // On from the stored checkpoint.
    void Continue();
    // A bot plays the level from its start, the player's checkpoint kept aside meanwhile.
    void Demo();

    static bool HasCheckpoint();

protected:
    void awake() override;

private:
    void enterLevel();

    zz::Handle<zz::GameObject> _btnContinue;
    // Shown over the menu when a new game would clear a checkpoint; its buttons answer.
    zz::Handle<zz::GameObject> _confirmPanel;
    // The menu's own buttons, hidden while the confirmation panel asks.
    zz::Handle<zz::GameObject> _menuButtons;
    // The scene that holds the loading step into the level.
    std::string _loadingScene = "Loading";
};

}  // namespace game
