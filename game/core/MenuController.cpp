#include "game/core/MenuController.h"
#include "engine/audio/Audio.h"
#include "engine/core/Fields.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/scene/Application.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include <algorithm>

namespace game {

ZZ_DEFINE_COMPONENT(MenuController) {
    type.field("buttons", &MenuController::buttons);
    type.field("submitButton", &MenuController::submitButton);
    type.field("submitKeys", &MenuController::submitKeys);
    type.field("navigationAxis", &MenuController::navigationAxis);
    type.field("cancelButton", &MenuController::cancelButton);
    type.field("cancelKeys", &MenuController::cancelKeys);
    type.field("cancelIndex", &MenuController::cancelIndex);
    type.field("focusColor", &MenuController::focusColor);
    type.field("restartsTime", &MenuController::restartsTime);
    type.message("LoadScene", &MenuController::LoadScene);
    type.message("Quit", &MenuController::Quit);
}

namespace {
// How far the stick or the keys must push "Vertical" before the focus moves one step; it has
// to come back under this before the next step, so holding the stick moves once.
constexpr float kAxisStep = 0.5f;
}  // namespace

void MenuController::LoadScene(const std::string& sceneName) { zz::SceneManager::loadScene(sceneName); }

void MenuController::Quit() { zz::Application::quit(); }

void MenuController::start() {
    // Coming back from a level (the pause panel's menu button) the game may still be stopped
    // and silenced, and the cursor locked to the view; time scale and volume outlive scene
    // loads, so the next level would start frozen and mute.
    if (restartsTime) {
        zz::Time::setTimeScale(1.0f);
        zz::Audio::setGlobalVolume(1.0f);
    }
    zz::Cursor::setLocked(false);
    zz::Cursor::setVisible(true);
    _normalColors.clear();
    for (const auto& b : buttons) _normalColors.push_back(b ? b->color() : zz::Color::white());
    _lastAxis = zz::Input::getAxis(navigationAxis);
    focusFirstUsable();
}

void MenuController::onEnable() {
    if (_normalColors.empty()) return;  // not started yet: start() focuses
    _lastAxis = zz::Input::getAxis(navigationAxis);
    _lastHovered = -1;
    zz::Cursor::setLocked(false);
    zz::Cursor::setVisible(true);
    focusFirstUsable();
}

// A control the scene keeps hidden (a continue button with nothing to continue) is not
// where the focus starts.
void MenuController::focusFirstUsable() {
    for (size_t i = 0; i < buttons.size(); ++i)
        if (const zz::Button* b = buttons[i].get(); b && b->isActiveAndEnabled() && b->interactable()) {
            focus(static_cast<int>(i));
            return;
        }
    focus(buttons.empty() ? -1 : 0);
}

void MenuController::focus(int index) {
    _focused = (index >= 0 && index < static_cast<int>(buttons.size())) ? index : -1;
    paintFocus();
}

void MenuController::paintFocus() {
    for (size_t i = 0; i < buttons.size() && i < _normalColors.size(); ++i)
        if (zz::Button* b = buttons[i].get())
            b->setColor(static_cast<int>(i) == _focused ? focusColor : _normalColors[i]);
}

void MenuController::moveFocus(int step) {
    const int count = static_cast<int>(buttons.size());
    if (count == 0) return;
    int next = _focused < 0 ? 0 : _focused;
    // Skip buttons that are gone, hidden or switched off; give up after one round.
    for (int tries = 0; tries < count; ++tries) {
        next = ((next + step) % count + count) % count;
        const zz::Button* b = buttons[next].get();
        if (b && b->isActiveAndEnabled() && b->interactable()) {
            focus(next);
            return;
        }
    }
}

void MenuController::update() {
    // The pointer takes the focus when it comes onto a button, not while it rests there, so
    // a pad can still move the focus away from under a resting mouse.
    int hovered = -1;
    for (size_t i = 0; i < buttons.size() && hovered < 0; ++i)
        if (const zz::Button* b = buttons[i].get(); b && b->hovered()) hovered = static_cast<int>(i);
    if (hovered >= 0 && hovered != _lastHovered) focus(hovered);
    _lastHovered = hovered;

    const float axis = zz::Input::getAxis(navigationAxis);
    // "Vertical" is positive upwards and the list runs top to bottom.
    if (axis <= -kAxisStep && _lastAxis > -kAxisStep) moveFocus(+1);
    else if (axis >= kAxisStep && _lastAxis < kAxisStep) moveFocus(-1);
    _lastAxis = axis;

    if (cancelIndex >= 0 && cancelIndex < static_cast<int>(buttons.size()) && cancelPressed()) {
        if (zz::Button* b = buttons[cancelIndex].get(); b && b->isActiveAndEnabled()) b->click();
        return;
    }

    bool submit = !submitButton.empty() && zz::Input::getButtonDown(submitButton);
    for (const std::string& key : submitKeys) submit = submit || zz::Input::getKeyDown(key);
    if (!submit || _focused < 0) return;
    if (zz::Button* b = buttons[_focused].get(); b && b->isActiveAndEnabled()) b->click();
}

bool MenuController::cancelPressed() const {
    bool cancel = !cancelButton.empty() && zz::Input::getButtonDown(cancelButton);
    for (const std::string& key : cancelKeys) cancel = cancel || zz::Input::getKeyDown(key);
    return cancel;
}

}  // namespace game
