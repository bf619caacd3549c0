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

namespace {

int32_t lastComponentId(const GameObject& o) {
    const auto& components = o.components();
    return components.empty() ? 0 : components.back()->instanceId();
}

}  // namespace

bool Canvas::rootAsLastSeen() {
    size_t i = 0;
    bool same = true;
    for (const GameObject* o = gameObject().parentObject(); o && same; o = o->parentObject(), ++i)
        same = i < _above.size() && _above[i].object == o && _above[i].count == o->components().size() &&
               _above[i].lastId == lastComponentId(*o);
    if (same && i == _above.size()) {
        for (const Above& a : _above)
            if (a.canvas) return false;
        return true;
    }
    _above.clear();
    bool root = true;
    for (const GameObject* o = gameObject().parentObject(); o; o = o->parentObject()) {
        const bool canvas = o->getComponent<Canvas>() != nullptr;
        root = root && !canvas;
        _above.push_back({o, o->components().size(), lastComponentId(*o), canvas});
    }
    return root;
}

void Canvas::setInViewCheck(Component& owner, std::function<bool()> check) {
    _inViewOwner = &owner;
    _inView = std::move(check);
}

// A canvas needs the UI pass from its first frame on.
void Canvas::awake() { world().system<UiSystem>(); }
// The UI pass draws the canvases it was told about, so it never has to search the world.
void Canvas::onEnable() { world().system<UiSystem>().addCanvas(*this); }
void Canvas::onDisable() {
    if (auto* ui = world().findSystem<UiSystem>()) ui->removeCanvas(*this);
}

}  // namespace zz
