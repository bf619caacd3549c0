/*
 * Registers the group's four fields by name and clamps opacity set through setAlpha(), so 1.5 is
 * stored as 1 and -0.2 as 0.
 */
#include "engine/ui/CanvasGroup.h"

#include "engine/core/Fields.h"

#include <algorithm>

namespace zz {

ZZ_DEFINE_COMPONENT(CanvasGroup) {
    type.field("alpha", &CanvasGroup::_alpha).range(0.0f, 1.0f);
    type.field("interactable", &CanvasGroup::_interactable);
    type.field("blocksRaycasts", &CanvasGroup::_blocksRaycasts);
    type.field("ignoreParentGroups", &CanvasGroup::_ignoreParentGroups);
}

void CanvasGroup::setAlpha(float alpha) { _alpha = std::clamp(alpha, 0.0f, 1.0f); }

}  // namespace zz
