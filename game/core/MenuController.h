#pragma once
// The main menu's controls: its buttons call LoadScene (with the scene's name) and Quit by
// name, and the menu keeps one of them focused so that a gamepad or a keyboard can use it
// without a pointer: "Vertical" moves the focus, the submit button ("Jump", the pad's south
// button) or a submit key (Enter) clicks the focused one. A pointer over a button takes the
// focus to it, so mouse, finger and pad never disagree about which button is lit. The same
// controller works the HUD's panels, where it leaves time and sound as the panel set them;
// each opening of a panel starts with its first button focused.
#include "engine/core/Behaviour.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include <string>
#include <vector>

namespace zz {
class Button;
}

namespace game {

class MenuController : public zz::Behaviour {
    ZZ_COMPONENT(MenuController, zz::Behaviour)

    void LoadScene(const std::string& sceneName);
    void Quit();

    // The focused button's place in `buttons`; -1 while there is none.
    int focusedIndex() const { return _focused; }
    void focus(int index);

protected:
    void start() override;
    void onEnable() override;
    void update() override;

private:
    void moveFocus(int step);
    void focusFirstUsable();
    bool cancelPressed() const;
    void paintFocus();

    // Top to bottom: the order "Vertical" walks through.
    std::vector<zz::Handle<zz::Button>> buttons;
    std::string submitButton = "Jump";
    std::vector<std::string> submitKeys{"return", "keypad enter"};
    std::string navigationAxis = "Vertical";
    // A way back without moving the focus: the button or a key clicks the button at
    // `cancelIndex` (the pad's east button is "Crouch"). None by default.
    std::string cancelButton;
    std::vector<std::string> cancelKeys;
    int cancelIndex = -1;
    zz::Color focusColor{0.55f, 0.1f, 0.08f, 0.95f};
    // A menu scene of its own puts time, sound and the cursor back at its start: a level left
    // from its pause panel may have stopped them. A panel inside a level must not.
    bool restartsTime = true;

    int _focused = -1;
    int _lastHovered = -1;
    float _lastAxis = 0.0f;
    std::vector<zz::Color> _normalColors;
};

}  // namespace game
