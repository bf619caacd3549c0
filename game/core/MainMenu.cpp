#include "game/core/MainMenu.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/core/World.h"
#include "engine/scene/SceneManager.h"
#include "game/core/DemoRequest.h"

namespace game {

ZZ_DEFINE_COMPONENT(MainMenu) {
    type.field("_btnContinue", &MainMenu::_btnContinue);
    type.field("_confirmPanel", &MainMenu::_confirmPanel);
    type.field("_menuButtons", &MainMenu::_menuButtons);
    type.field("_loadingScene", &MainMenu::_loadingScene);
    type.message("ClearData", &MainMenu::ClearData);
    type.message("NewGame", &MainMenu::NewGame);
    type.message("ConfirmNewGame", &MainMenu::ConfirmNewGame);
    type.message("CancelNewGame", &MainMenu::CancelNewGame);
    type.message("Continue", &MainMenu::Continue);
    type.message("Demo", &MainMenu::Demo);
}

namespace {
void setActive(const zz::Handle<zz::GameObject>& o, bool active) {
    if (zz::GameObject* g = o.get()) g->setActive(active);
}
}  // namespace

bool MainMenu::HasCheckpoint() { return zz::PlayerPrefs::getInt("Saved", -1) > 0; }

// Earliest phase, so the menu's focus, set up in its start, already sees the control.
void MainMenu::awake() {
    if (HasCheckpoint()) setActive(_btnContinue, true);
}

void MainMenu::ClearData() {
    zz::PlayerPrefs::deleteAll();
    setActive(_btnContinue, false);
}

void MainMenu::NewGame() {
    if (HasCheckpoint() && _confirmPanel) {
        setActive(_menuButtons, false);
        setActive(_confirmPanel, true);
        return;
    }
    // Without a checkpoint there may still be weapons owned from a run that never reached
    // one: a new game starts from nothing.
    ClearData();
    enterLevel();
}

void MainMenu::ConfirmNewGame() {
    ClearData();
    enterLevel();
}

void MainMenu::CancelNewGame() {
    setActive(_confirmPanel, false);
    setActive(_menuButtons, true);
}

void MainMenu::Continue() { enterLevel(); }

void MainMenu::Demo() {
    world().system<DemoRequest>().request();
    enterLevel();
}

void MainMenu::enterLevel() { zz::SceneManager::loadScene(_loadingScene); }

}  // namespace game
