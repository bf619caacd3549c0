/*
 * Registers the colour and raycast flag, and gives the default look: the whole rectangle filled
 * with the tinted colour.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/Fields.h"
#include "engine/ui/UiPainter.h"

namespace zz {

ZZ_DEFINE_COMPONENT(Graphic) {
    type.field("color", &Graphic::_color);
    type.field("raycastTarget", &Graphic::_raycastTarget);
}

void Graphic::draw(UiPainter& painter, const UiRect& rect, float alpha) const {
    painter.fill(rect, tinted(_color, alpha));
}

}  // namespace zz
