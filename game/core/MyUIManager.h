#pragma once
// The HUD's manager: keeps the health bar in step with the character manager, opens the
// pause panel on "Pause" (read every frame, so no press is lost between physics steps), shows the game-over and end-of-game panels, briefly shows the
// "saved" notice when a checkpoint is stored, and leaves to the main menu.
#include "engine/core/Behaviour.h"
#include "engine/core/Handle.h"

namespace zz {
class GameObject;
class ProgressBar;
}  // namespace zz

namespace game {

class MyUIManager : public zz::Behaviour {
    ZZ_COMPONENT(MyUIManager, zz::Behaviour)

    // The manager that woke last; null before any has.
    static MyUIManager* Instance();

    void Pause();
    void Resume();
    void ShowGameOver();
    void EndgameTrigger();
    void GoToMenu();
    void ShowSaved();
    zz::Routine ShowAutoSave();

    // Which of the panels that stop the game is open.
    bool gameOverShown() const;
    bool endGameShown() const;
    bool pauseShown() const;

protected:
    void awake() override;
    void fixedUpdate() override;
    void update() override;

private:
    zz::Handle<zz::ProgressBar> health;
    zz::Handle<zz::GameObject> gameOver;
    zz::Handle<zz::GameObject> _endGame;
    zz::Handle<zz::GameObject> _pausePanel;
    zz::Handle<zz::GameObject> _textSave;
};

}  // namespace game
