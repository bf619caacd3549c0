/*
 * Finds which canvas heads a tree of objects, computes its scale and registers it with the UI
 * system while it is enabled. The root test exists twice: isRoot searches the components of the
 * parents, and rootAsLastSeen reuses its last answer while neither the parent chain nor the
 * process-wide canvas count has changed.
 */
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

// Only height counts: a screen 1080 high with a reference height of 540 gives 2. A reference
// height of 0 turns scaling off.
float Canvas::scaleFactor(Vector2 screen) const {
    if (_renderMode == RenderMode::WorldSpace || _referenceResolution.y <= 0.0f) return 1.0f;
    return screen.y / _referenceResolution.y;
}

// The walk goes on to the top and overwrites the result at each canvas, so the outermost one wins
// over nested ones.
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

std::atomic<uint64_t> Canvas::Census::taken{0};
// Making and freeing both add, so one canvas freed and another made cannot cancel out and leave
// the count unchanged.
Canvas::Census::Census() { taken.fetch_add(1, std::memory_order_relaxed); }
Canvas::Census::~Census() { taken.fetch_add(1, std::memory_order_relaxed); }

bool Canvas::rootAsLastSeen() {
    const Transform* t = transform().parent();
    // Read before the walk, so a canvas made or freed meanwhile gives a different count next time
    // and forces a new search. This canvas has already been counted itself, so the initial 0 does
    // not match.
    const uint64_t census = Census::taken.load(std::memory_order_relaxed);
    if (_aboveInCensus == census) {
        size_t i = 0;
        for (; t && i < _above.size() && _above[i] == t; t = t->parent()) ++i;
        // Both chains must end together; a parent added or removed at the top fails here.
        if (!t && i == _above.size()) return _rootAbove;
        // The comparison moved t up the chain, so the rebuild has to start again from the direct
        // parent.
        t = transform().parent();
    }
    _above.clear();
    _rootAbove = true;
    for (; t; t = t->parent()) {
        _rootAbove = _rootAbove && !t->gameObject().getComponent<Canvas>();
        _above.push_back(t);
    }
    _aboveInCensus = census;
    return _rootAbove;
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
