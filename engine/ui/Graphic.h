#pragma once
#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/ui/UiRect.h"

namespace zz {

class UiPainter;

// Something a canvas draws in its element's rectangle: tinted by its colour and the
// opacity of the canvas groups above it. Switching it off hides it.
class Graphic : public Behaviour {
    ZZ_COMPONENT(Graphic, Behaviour)

    Color color() const { return _color; }
    void setColor(Color c) { _color = c; }
    bool raycastTarget() const { return _raycastTarget; }
    void setRaycastTarget(bool on) { _raycastTarget = on; }

    // Draws into `painter`; `alpha` is the opacity of the groups above.
    virtual void draw(UiPainter& painter, const UiRect& rect, float alpha) const;
    // Whether draw() writes text: only those are visited when the pass gathers font sizes.
    virtual bool drawsText() const { return false; }

protected:
    Color tinted(Color c, float alpha) const { return {c.r, c.g, c.b, c.a * alpha}; }

    Color _color = Color::white();
    bool _raycastTarget = true;
};

}  // namespace zz
