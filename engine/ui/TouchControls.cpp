/*
 * Turns fingers on the screen into named buttons and axes for the input system, and draws the
 * controls they touch. While enabled it is registered as an input source; contribute sorts each
 * finger into buttons, stick or look, in that order, and tells the UI which touches it took. The
 * stick and look fingers are remembered by id between calls, with -1 for none. Drawing reads the
 * stick value, stick centre and held names that the last contribute left. Areas are fractions of
 * the screen: x and y from the top-left, then width and height.
 */
#include "engine/ui/TouchControls.h"

#include "engine/core/Fields.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/UiPainter.h"
#include "engine/ui/UiSystem.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace zz {

void TouchButton::declareRecord(RecordBuilder<TouchButton>& r) {
    r.field("name", &TouchButton::name);
    r.field("label", &TouchButton::label);
    r.field("area", &TouchButton::area);
    r.field("shownWith", &TouchButton::shownWith);
}

ZZ_DEFINE_COMPONENT(TouchControls) {
    type.field("stickArea", &TouchControls::_stickArea);
    type.field("lookArea", &TouchControls::_lookArea);
    type.field("stickRadius", &TouchControls::_stickRadius).range(0.01f, 1.0f);
    type.field("deadZone", &TouchControls::_deadZone).range(0.0f, 0.9f);
    type.field("lookSensitivity", &TouchControls::_lookSensitivity);
    type.field("showAlways", &TouchControls::_showAlways);
    type.field("buttons", &TouchControls::_buttons);
}

// Each entry gives name, label and area: Fire1 on a screen 1000 by 500 covers x 860 to 980 and y
// 310 to 410.
TouchControls::TouchControls()
    : _buttons{
          {"Fire1", "Fire", {0.86f, 0.62f, 0.12f, 0.2f}},
          {"Aim", "Aim", {0.72f, 0.72f, 0.12f, 0.18f}},
          {"Jump", "Jump", {0.86f, 0.42f, 0.12f, 0.16f}},
          {"Crouch", "Crouch", {0.72f, 0.52f, 0.12f, 0.16f}},
          {"Reload", "Reload", {0.86f, 0.24f, 0.12f, 0.14f}},
          {"Run", "Run", {0.02f, 0.2f, 0.1f, 0.12f}},
          {"Hand", "Use", {0.58f, 0.78f, 0.12f, 0.16f}},
          {"Flashlight", "Light", {0.72f, 0.06f, 0.12f, 0.12f}},
          {"UseBattery", "Battery", {0.58f, 0.06f, 0.12f, 0.12f}},
          {"NextWeapon", "Next", {0.86f, 0.06f, 0.12f, 0.12f}},
          {"PreviousWeapon", "Prev", {0.44f, 0.06f, 0.12f, 0.12f}},
          {"ThrowGrenade", "Grenade", {0.72f, 0.34f, 0.12f, 0.14f}},
          {"Melee", "Melee", {0.58f, 0.58f, 0.12f, 0.16f}},
          {"Pause", "II", {0.02f, 0.03f, 0.08f, 0.1f}},
      } {}

Vector2 TouchControls::stickValue(Vector2 offset, float radius, float deadZone) {
    if (radius <= 0.0f) return Vector2(0.0f);
    // Screen y grows downwards; pushing up is forward.
    Vector2 v(offset.x / radius, -offset.y / radius);
    const float mag = glm::length(v);
    if (mag <= deadZone) return Vector2(0.0f);
    // Rescales so the value grows from 0 at the edge of the dead zone: radius 100, dead zone 0.2
    // and offset (0, -60) give length 0.6, then (0.6 - 0.2) / 0.8 = 0.5 forward.
    const float scaled = std::min(1.0f, (mag - deadZone) / (1.0f - deadZone));
    v *= scaled / mag;
    // Straight pushes read exactly +-1 on their axis and exactly 0 across it.
    if (std::fabs(v.x) < 1e-6f) v.x = 0.0f;
    if (std::fabs(v.y) < 1e-6f) v.y = 0.0f;
    return glm::clamp(v, Vector2(-1.0f), Vector2(1.0f));
}

bool TouchControls::inside(Vector4 a, Vector2 p, Vector2 screen) {
    const Vector2 f = p / screen;
    // Right and bottom edges are excluded, so a point on a shared border belongs to one area.
    return f.x >= a.x && f.y >= a.y && f.x < a.x + a.z && f.y < a.y + a.w;
}

void TouchControls::contribute(const InputState& input, InputContribution& out) {
    const Vector2 screen(input.screenSize());
    UiSystem* ui = world().findSystem<UiSystem>();
    _stick = Vector2(0.0f);
    _heldButtons.clear();
    bool stickSeen = false, lookSeen = false;
    for (const TouchPoint& t : input.touches()) {
        bool claimed = false;
        // Buttons first: a finger on a button inside the look area presses the button.
        for (size_t i = 0; i < _buttons.size(); ++i) {
            const TouchButton& b = _buttons[i];
            // A finger belongs to the button it came down on. Sliding off releases the button but
            // keeps the finger claimed, and sliding back presses it again.
            if (!available(i) || !inside(b.area, t.start, screen)) continue;
            claimed = true;
            const bool on = inside(b.area, t.position, screen);
            if (!t.ended && on) _heldButtons.push_back(b.name);
            // The last argument is true for a tap that began and ended between two calls, which
            // the held state alone would miss.
            out.button(b.name, !t.ended && on, t.began && t.ended && on);
        }
        // A finger that comes down on a canvas control (a panel's button over the look area)
        // is the control's, not the stick's or the look's.
        if (!claimed && t.id != _stickFinger && t.id != _lookFinger && ui && ui->controlAt(t.start)) continue;
        // Only a finger that has just come down can take a free stick, so one sliding in from
        // elsewhere cannot; once taken, the finger may leave the area and still steer.
        if (!claimed && (t.id == _stickFinger || (_stickFinger < 0 && t.began && inside(_stickArea, t.start, screen)))) {
            claimed = stickSeen = true;
            _stickFinger = t.ended ? -1 : t.id;
            _stickCentre = t.start;
            _stickAt = t.position;
            // The radius is a fraction of the screen height for both axes, so the stick stays
            // round.
            if (!t.ended) _stick = stickValue(t.position - t.start, _stickRadius * screen.y, _deadZone);
        }
        if (!claimed && (t.id == _lookFinger || (_lookFinger < 0 && t.began && inside(_lookArea, t.start, screen)))) {
            claimed = lookSeen = true;
            _lookFinger = t.ended ? -1 : t.id;
            out.axis("Mouse X", t.delta.x * _lookSensitivity);
            out.axis("Mouse Y", -t.delta.y * _lookSensitivity);
        }
        if (claimed && ui) ui->claimTouch(t.id);
    }
    // Also frees a finger that vanished from the list without an ended touch, so a new one can
    // take over.
    if (!stickSeen) _stickFinger = -1;
    if (!lookSeen) _lookFinger = -1;
    out.axis("Horizontal", _stick.x);
    out.axis("Vertical", _stick.y);
}

bool TouchControls::available(size_t index) {
    const TouchButton& b = _buttons[index];
    if (b.shownWith.empty()) return true;
    if (_companions.size() != _buttons.size()) _companions.assign(_buttons.size(), {});
    // A companion is looked up by name and kept; an empty entry is looked up again on each call
    // until found. The list starts over when the number of buttons changes.
    if (!_companions[index].get()) _companions[index] = world().find(b.shownWith);
    const GameObject* companion = _companions[index].get();
    return companion && companion->activeInHierarchy();
}

bool TouchControls::visible() const {
    const Input* in = world().findSystem<Input>();
    return _showAlways || (in && in->state().touchSupported());
}

void TouchControls::onGUI() {
    UiSystem* ui = world().findSystem<UiSystem>();
    UiPainter* p = ui ? ui->overlayPainter() : nullptr;
    if (!p || !visible()) return;
    const Vector2 screen = ui->screenSize();
    const Color faint(1, 1, 1, 0.25f), ink(1, 1, 1, 0.8f);
    const float r = _stickRadius * screen.y;
    // In use, the ring sits where the finger came down; idle, in the middle of the stick area.
    const Vector2 c = _stickFinger >= 0 ? _stickCentre
                                         : Vector2((_stickArea.x + _stickArea.z * 0.5f) * screen.x,
                                                   (_stickArea.y + _stickArea.w * 0.5f) * screen.y);
    p->list()->AddCircle({c.x, c.y}, r, packColor(faint), 32, 3.0f);
    const Vector2 knob = c + Vector2(_stick.x, -_stick.y) * r;
    p->list()->AddCircleFilled({knob.x, knob.y}, r * 0.35f, packColor(faint), 24);
    for (size_t i = 0; i < _buttons.size(); ++i) {
        const TouchButton& b = _buttons[i];
        if (!available(i)) continue;
        Rect px{b.area.x * screen.x, b.area.y * screen.y, b.area.z * screen.x, b.area.w * screen.y};
        const bool held = std::find(_heldButtons.begin(), _heldButtons.end(), b.name) != _heldButtons.end();
        p->pixelFill(px, held ? Color(1, 1, 1, 0.45f) : faint);
        p->pixelText(px, b.label, 18.0f, FontStyle::Bold, TextAnchor::MiddleCenter, ink, false);
    }
}

void TouchControls::onEnable() { world().system<Input>().state().addSource(this); }

// Pairs with onEnable, so that Input does not keep a pointer to a disabled object; Input itself
// may be absent by then.
void TouchControls::onDisable() {
    if (Input* in = world().findSystem<Input>()) in->state().removeSource(this);
}

}  // namespace zz
