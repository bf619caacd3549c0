/*
 * Draws immediate-mode controls into the UI system's painter and answers clicks and drags from its
 * pointer state within the same call. Drawing calls go through pass(), which hands out the system
 * only while its pass runs. Controls remember nothing between frames: a press belongs to the
 * rectangle it began in, and a slider's caller must keep the returned value and pass it in again.
 * The tint is shared by all drawing calls and stays until setColor() changes it.
 */
#include "engine/ui/GUI.h"

#include "engine/core/Fields.h"
#include "engine/core/World.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/UiPainter.h"
#include "engine/ui/UiSystem.h"

#include <algorithm>

namespace zz {
namespace {

Color gTint = Color::white();

Color tint(Color c) { return {c.r * gTint.r, c.g * gTint.g, c.b * gTint.b, c.a * gTint.a}; }

// Null without a world, outside the pass and on the call that first creates the system, so callers
// must check it before using the painter.
UiSystem* pass() {
    UiSystem* ui = World::current() ? World::current()->findSystem<UiSystem>() : nullptr;
    if (!ui) {
        // First use: the pass begins next frame.
        if (World::current()) World::current()->system<UiSystem>();
        return nullptr;
    }
    return ui->inPass() ? ui : nullptr;
}

void drawStyled(UiPainter& p, const Rect& r, std::string_view text, const GUIStyle& s, float shade) {
    // A picture replaces the background colour and starts from white, which leaves its own colours
    // unchanged. Shade scales only red, green and blue: the default button's 0.3 grey becomes 0.39
    // under the pointer and 0.21 while held, at the same opacity.
    Color bg = s.background ? Color::white() : s.backgroundColor;
    bg = {bg.r * shade, bg.g * shade, bg.b * shade, bg.a};
    p.pixelFill(r, tint(bg), s.background.get());
    if (text.empty()) return;
    // Padding moves only the text; the background has already filled the whole rectangle.
    Rect inner{r.x + s.paddingLeft, r.y + s.paddingTop, r.width - s.paddingLeft - s.paddingRight,
               r.height - s.paddingTop - s.paddingBottom};
    const float size = s.fontSize > 0 ? static_cast<float>(s.fontSize) : 13.0f;
    p.pixelText(inner, text, size, s.fontStyle, s.alignment, tint(s.textColor), s.wordWrap, s.font);
}

bool over(const UiSystem& ui, const Rect& r) { return r.contains(ui.pointer().position); }

}  // namespace

void GUIStyle::declareRecord(RecordBuilder<GUIStyle>& r) {
    r.field("font", &GUIStyle::font);
    r.field("fontSize", &GUIStyle::fontSize);
    r.field("fontStyle", &GUIStyle::fontStyle);
    r.field("textColor", &GUIStyle::textColor);
    r.field("alignment", &GUIStyle::alignment);
    r.field("background", &GUIStyle::background);
    r.field("backgroundColor", &GUIStyle::backgroundColor);
    r.field("paddingLeft", &GUIStyle::paddingLeft);
    r.field("paddingTop", &GUIStyle::paddingTop);
    r.field("paddingRight", &GUIStyle::paddingRight);
    r.field("paddingBottom", &GUIStyle::paddingBottom);
    r.field("wordWrap", &GUIStyle::wordWrap);
}

const GUIStyle& GUIStyle::label() {
    // Built on first use and kept for the run, so the reference stays valid as a default argument.
    // Copy the style to vary it.
    static const GUIStyle s = [] {
        GUIStyle g;
        g.wordWrap = true;
        return g;
    }();
    return s;
}

const GUIStyle& GUIStyle::box() {
    static const GUIStyle s = [] {
        GUIStyle g;
        g.backgroundColor = Color(0.1f, 0.1f, 0.1f, 0.7f);
        g.alignment = TextAnchor::UpperCenter;
        g.paddingTop = g.paddingLeft = g.paddingRight = g.paddingBottom = 4.0f;
        return g;
    }();
    return s;
}

const GUIStyle& GUIStyle::button() {
    static const GUIStyle s = [] {
        GUIStyle g;
        g.backgroundColor = Color(0.3f, 0.3f, 0.3f, 0.9f);
        g.alignment = TextAnchor::MiddleCenter;
        g.paddingLeft = g.paddingRight = 4.0f;
        return g;
    }();
    return s;
}

void GUI::setColor(Color c) { gTint = c; }
Color GUI::color() { return gTint; }

void GUI::label(const Rect& r, std::string_view text, const GUIStyle& style) {
    if (UiSystem* ui = pass()) drawStyled(*ui->guiPainter(), r, text, style, 1.0f);
}

void GUI::box(const Rect& r, std::string_view text, const GUIStyle& style) {
    if (UiSystem* ui = pass()) drawStyled(*ui->guiPainter(), r, text, style, 1.0f);
}

bool GUI::button(const Rect& r, std::string_view text, const GUIStyle& style) {
    UiSystem* ui = pass();
    if (!ui) return false;
    const auto& p = ui->pointer();
    const bool hot = over(*ui, r);
    // The press must have begun here too, so dragging in from elsewhere does not darken the
    // button.
    const bool held = hot && p.held && r.contains(p.pressPosition);
    drawStyled(*ui->guiPainter(), r, text, style, held ? 0.7f : hot ? 1.3f : 1.0f);
    // A canvas control under the pointer took the click.
    if (ui->controlAt(p.position)) return false;
    // Releasing outside the rectangle cancels the click, as does a press that began outside it.
    return p.released && hot && r.contains(p.pressPosition);
}

void GUI::drawTexture(const Rect& r, const Sprite* sprite) {
    if (UiSystem* ui = pass()) ui->guiPainter()->pixelFill(r, tint(Color::white()), sprite);
}

void GUI::drawTexture(const Rect& r, TextureRef texture) {
    if (UiSystem* ui = pass()) ui->guiPainter()->pixelFill(r, tint(Color::white()), nullptr, texture);
}

float GUI::horizontalSlider(const Rect& r, float value, float minValue, float maxValue) {
    UiSystem* ui = pass();
    if (!ui) return value;
    const auto& p = ui->pointer();
    // Only the press position is tested, so a drag goes on after the pointer leaves the slider.
    // The width test prevents a division by zero.
    if (p.held && r.contains(p.pressPosition) && r.width > 0.0f) {
        const float t = std::clamp((p.position.x - r.x) / r.width, 0.0f, 1.0f);
        // For a range of 10 to 20, a pointer a quarter of the way along gives 12.5; a reversed
        // range of 20 to 10 gives 17.5.
        value = minValue + t * (maxValue - minValue);
    }
    // std::clamp needs its bounds in order, and minValue may be the larger one.
    const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    value = std::clamp(value, lo, hi);
    UiPainter& painter = *ui->guiPainter();
    painter.pixelFill({r.x, r.y + r.height * 0.4f, r.width, r.height * 0.2f}, tint(Color(0.3f, 0.3f, 0.3f, 0.9f)));
    // Equal ends would divide by zero, so the knob rests at the left.
    const float t = maxValue != minValue ? (value - minValue) / (maxValue - minValue) : 0.0f;
    const float knob = std::min(r.height, 12.0f);
    // The knob travels the width less its own size to stay inside: at 200 by 20 it is 12 wide and
    // halfway sits 94 from the left.
    painter.pixelFill({r.x + t * (r.width - knob), r.y, knob, r.height}, tint(Color(0.8f, 0.8f, 0.8f, 1.0f)));
    return value;
}

float GUI::screenWidth() {
    // Unlike pass(), this answers outside the pass as well, creating the system if needed; without
    // a world the size is 0.
    UiSystem* ui = World::current() ? &World::current()->system<UiSystem>() : nullptr;
    return ui ? ui->screenSize().x : 0.0f;
}

float GUI::screenHeight() {
    UiSystem* ui = World::current() ? &World::current()->system<UiSystem>() : nullptr;
    return ui ? ui->screenSize().y : 0.0f;
}

}  // namespace zz
