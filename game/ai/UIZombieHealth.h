#pragma once
// A zombie's world-space health bar: faces the camera, drops at once on a hit, lets a
// trailing bar catch up, shows the health a hit leaves as a number for a moment, and goes
// away when the zombie dies. It does not show through walls: every few frames a ray from the
// camera to the bar looks for a wall on the occluders' layers in between (anything that is
// not a body, a character or a zombie), and the bar's canvas is switched off while there is
// one. Turning and looking for walls are for the player's eyes only: a bar out of view does
// neither, and catches up the moment it comes into view (its value is always kept).
#include "engine/core/Behaviour.h"
#include "engine/core/Handle.h"
#include "engine/core/Layers.h"
#include <string>

namespace zz {
class Canvas;
class MainView;
class UiSystem;
class Slider;
class Text;
}  // namespace zz

namespace game {

class AIZombieStateMachine;

class UIZombieHealth : public zz::Behaviour {
    ZZ_COMPONENT(UIZombieHealth, zz::Behaviour)

    // Called by the zombie before a hit's damage is applied.
    void Damage(float value);
    zz::Routine DamageDelay();

    // At least two integer digits, no decimals: 70 -> "70", 5 -> "05", -10 -> "-10".
    static std::string CounterText(float value);

    zz::Handle<zz::Slider> healthSlider;
    zz::Handle<zz::Slider> damageDelay;
    float smoothDamageDelay = 0.0f;
    zz::Handle<zz::Text> damageCounter;
    float damageCounterTimer = 0.5f;
    bool inDelay = false;
    // Layers whose colliders hide the bar; an empty mask never hides it.
    zz::LayerMask occluders{1u};  // "Default": the level's walls
    // Frames between looks for a wall (spread over the zombies).
    int occlusionCheckFrames = 10;

protected:
    void start() override;
    void update() override;

private:
    // Looks for a wall on the spread-out schedule, or at once with `now`.
    void hideBehindWalls(zz::Canvas& canvas, const zz::Vector3& camera, bool now);
    zz::Canvas* canvas();
    // The UI pass found the bar's canvas in view and is about to draw it: face the camera,
    // and look for walls. Whether it shows.
    bool showInView();
    // Whether the bar was near the view in the frame before too (else its walls are looked
    // for at once: the last look is stale); notes that it is near now.
    bool nearLastFrame();

    zz::Handle<AIZombieStateMachine> _stateMachine;
    zz::Handle<zz::Canvas> _canvas;
    const zz::UiSystem* _ui = nullptr;
    const zz::MainView* _view = nullptr;
    bool _lookedForWalls = false;
    int64_t _nearFrame = -2;  // the last frame the bar was found near the view
};

}  // namespace game
