#pragma once
// The fade of HUD messages, icons and panels: raises or lowers the opacity of the element's
// canvas group by the frame time every frame, so a full fade takes one second.
#include "engine/core/Behaviour.h"
#include "engine/core/Handle.h"

namespace zz {
class CanvasGroup;
}

namespace game {

class NOX_UIFade : public zz::Behaviour {
    ZZ_COMPONENT(NOX_UIFade, zz::Behaviour)

    void FadeIn();
    void FadeOut();

    bool TextIn = false;
    bool TextOut = false;

protected:
    void start() override;
    void update() override;

private:
    zz::Handle<zz::CanvasGroup> _canvasGroup;
};

}  // namespace game
