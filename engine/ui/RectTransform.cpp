/*
 * Works out an element's frame from its parent's, so a parent has to be placed before its
 * children, and leaves the rectangle in the component for rect() to return later.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/Fields.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiSystem.h"

namespace zz {

ZZ_DEFINE_COMPONENT(RectTransform) {
    type.field("anchorMin", &RectTransform::_anchorMin);
    type.field("anchorMax", &RectTransform::_anchorMax);
    type.field("pivot", &RectTransform::_pivot);
    type.field("sizeDelta", &RectTransform::_sizeDelta);
}

Vector2 RectTransform::anchoredPosition() const {
    Vector3 p = transform().localPosition();
    return {p.x, p.y};
}

void RectTransform::setAnchoredPosition(Vector2 p) {
    Vector3 l = transform().localPosition();
    transform().setLocalPosition({p.x, p.y, l.z});
}

const UiRect& RectTransform::rect() const {
    if (const Canvas* root = Canvas::of(gameObject()); root && root->renderMode() == RenderMode::WorldSpace)
        if (const UiSystem* ui = world().findSystem<UiSystem>()) ui->layOutIfPassedOver(*root);
    return _rect;
}

UiFrame RectTransform::place(const UiFrame& parent, const GameObject& child) {
    return place(parent, child, child.getComponent<RectTransform>());
}

UiFrame RectTransform::place(const UiFrame& parent, const GameObject& child, const RectTransform* rt) {
    // Without the component the anchors span the parent and no size is added; the object's local
    // position and scale still apply.
    const Vector2 amin = rt ? rt->_anchorMin : Vector2(0.0f);
    const Vector2 amax = rt ? rt->_anchorMax : Vector2(1.0f);
    const Vector2 pivot = rt ? rt->_pivot : Vector2(0.5f);
    const Vector2 delta = rt ? rt->_sizeDelta : Vector2(0.0f);
    const Vector3 lp = child.transform().localPosition();
    const Vector3 ls = child.transform().localScale();

    const Vector2 parentSize = parent.local.size();
    // Anchors 0 to 1 in a parent 200 wide with a delta of -20 give 180; equal anchors leave the
    // delta alone as the size.
    const Vector2 size = (amax - amin) * parentSize + delta;
    const Vector2 anchorPoint = parent.local.min + glm::mix(amin, amax, pivot) * parentSize;
    const Vector2 pivotPoint = anchorPoint + Vector2(lp.x, lp.y);

    UiFrame f;
    f.offset = parent.apply(pivotPoint);
    f.scale = parent.scale * Vector2(ls.x, ls.y);
    // The pivot is the origin of the local rectangle, so scaling acts about it: 180 wide with
    // pivot 0.5 runs from -90 to 90.
    f.local = {-pivot * size, (Vector2(1.0f) - pivot) * size};
    if (rt) rt->_rect = f.local;
    return f;
}

}  // namespace zz
