#pragma once
// The AI debugger of the running game: a key (F3 by default) or the runner's --ai-debug flag
// shows, over the view, what a zombie perceives and decides: its sensor sphere, its field-of-
// view cone out to its sight range, this step's visual and audio threats, its target and
// target trigger, the corners of its agent's path, its current state and its last state
// switches with the reason for each. It follows the zombie nearest the view centre, or every
// zombie with `showAll`. Off, it costs one key test per frame and draws nothing.
#include "engine/core/Behaviour.h"
#include "engine/input/KeyCode.h"
#include <string>
#include <vector>

namespace zz {
class Camera;
class UiPainter;
}  // namespace zz

namespace game {

class AIZombieStateMachine;

class AIDebugOverlay : public zz::Behaviour {
    ZZ_COMPONENT(AIDebugOverlay, zz::Behaviour)

    // Designer fields.
    std::string toggleKey = "f3";
    bool showAll = false;
    int switchLines = 6;  // how many of the latest state switches the panel lists

    bool visible() const { return _visible; }
    void setVisible(bool on) { _visible = on; }

    // Overlays created from now on start shown (the runner's --ai-debug flag).
    static void setShownAtStart(bool on);
    static bool shownAtStart();

    // The zombie the overlay follows: the one nearest the view centre, or the first one when
    // there is no camera. Null without zombies.
    static AIZombieStateMachine* pickZombie(const zz::Camera* camera);
    // The panel's text for one zombie, line by line.
    std::vector<std::string> describe(const AIZombieStateMachine& zombie) const;

protected:
    void awake() override;
    void update() override;
    void onGUI() override;

private:
    void drawZombie(zz::UiPainter& painter, const zz::Camera* camera, const AIZombieStateMachine& zombie) const;
    void drawPanel(float x, float y, const std::vector<std::string>& lines) const;

    bool _visible = false;
    zz::KeyCode _key;
};

}  // namespace game
