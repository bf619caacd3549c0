/*
 * Wraps a HUD object so that callers can set its text and drive its fade without testing for
 * missing parts. bind looks the parts up once, and later calls go through the stored handles,
 * doing nothing where one is empty.
 */
#include "game/interaction/HudLine.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Text.h"
#include "game/core/NOX_UIFade.h"

namespace game {

HudLine HudLine::named(zz::World& world, const std::string& name) { return HudLine(world.find(name)); }

void HudLine::bind(zz::GameObject* object) {
    // Binding null clears all three handles, which turns later writes into no-ops.
    _object = object;
    _text = object ? object->getComponentInChildren<zz::Text>(true) : nullptr;
    _fade = object ? object->getComponent<NOX_UIFade>() : nullptr;
}

bool HudLine::bound() const { return _object.get() != nullptr; }

void HudLine::setText(const std::string& text) const {
    if (zz::Text* t = _text.get()) t->setText(text);
}

std::string HudLine::text() const {
    zz::Text* t = _text.get();
    return t ? t->text() : std::string();
}

void HudLine::fadeIn() const {
    if (NOX_UIFade* f = _fade.get()) f->FadeIn();
}

void HudLine::fadeOut() const {
    if (NOX_UIFade* f = _fade.get()) f->FadeOut();
}

void HudLine::show(const std::string& text) const {
    setText(text);
    fadeIn();
}

}  // namespace game
