/*
 * Two flags steer the fade: FadeIn() and FadeOut() set them, and update() moves the canvas group's
 * alpha towards 1 or 0 from wherever it stands.
 */
#include "game/core/NOX_UIFade.h"
#include "engine/core/Fields.h"
#include "engine/core/Time.h"
#include "engine/ui/CanvasGroup.h"
#include <algorithm>

namespace game {

ZZ_DEFINE_COMPONENT(NOX_UIFade) {
    type.field("TextIn", &NOX_UIFade::TextIn);
    type.field("TextOut", &NOX_UIFade::TextOut);
    type.message("FadeIn", &NOX_UIFade::FadeIn);
    type.message("FadeOut", &NOX_UIFade::FadeOut);
}

void NOX_UIFade::start() { _canvasGroup = getComponent<zz::CanvasGroup>(); }

void NOX_UIFade::update() {
    zz::CanvasGroup* group = _canvasGroup.get();
    if (!group) return;
    const float dt = zz::Time::deltaTime();
    // TextIn wins when both flags are set; the clamp ends a fade, since its flag stays on.
    if (TextIn) group->setAlpha(std::min(group->alpha() + dt, 1.0f));
    else if (TextOut) group->setAlpha(std::max(group->alpha() - dt, 0.0f));
}

void NOX_UIFade::FadeIn() {
    TextIn = true;
    TextOut = false;
}

void NOX_UIFade::FadeOut() {
    TextIn = false;
    TextOut = true;
}

}  // namespace game
