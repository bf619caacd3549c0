#include "engine/ui/Canvas.h"

#include "engine/core/Fields.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/ui/UiSystem.h"

#include <algorithm>

namespace zz {

ZZ_DEFINE_COMPONENT(Canvas) {
    type.field("renderMode", &Canvas::_renderMode);
    type.field("sortingOrder", &Canvas::_sortingOrder);
    type.field("referenceResolution", &Canvas::_referenceResolution);
}

float Canvas::scaleFactor(Vector2 screen) const {
    if (_renderMode == RenderMode::WorldSpace || _referenceResolution.y <= 0.0f) return 1.0f;
    return screen.y / _referenceResolution.y;
}

Canvas* Canvas::of(const GameObject& object) {
    Canvas* top = nullptr;
    for (const GameObject* o = &object; o; o = o->parentObject())
        if (auto* c = o->getComponent<Canvas>()) top = c;
    return top;
}

bool Canvas::isRoot() const {
    for (const GameObject* o = gameObject().parentObject(); o; o = o->parentObject())
        if (o->getComponent<Canvas>()) return false;
    return true;
}

// A canvas needs the UI pass from its first frame on.
void Canvas::awake() { world().system<UiSystem>(); }
// The UI pass draws the canvases it was told about, so it never has to search the world.
void Canvas::onEnable() { world().system<UiSystem>().addCanvas(*this); }
void Canvas::onDisable() {
    if (auto* ui = world().findSystem<UiSystem>()) ui->removeCanvas(*this);
}

}  // namespace zz
