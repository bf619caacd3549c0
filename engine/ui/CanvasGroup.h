#pragma once
#include "engine/core/Component.h"

namespace zz {

// Opacity and interactivity of an element and everything under it; groups multiply.
class CanvasGroup : public Component {
    ZZ_COMPONENT(CanvasGroup, Component)

    float alpha() const { return _alpha; }
    void setAlpha(float alpha);  // kept within 0..1
    bool interactable() const { return _interactable; }
    void setInteractable(bool on) { _interactable = on; }
    bool blocksRaycasts() const { return _blocksRaycasts; }
    void setBlocksRaycasts(bool on) { _blocksRaycasts = on; }
    bool ignoreParentGroups() const { return _ignoreParentGroups; }
    void setIgnoreParentGroups(bool on) { _ignoreParentGroups = on; }

private:
    float _alpha = 1.0f;
    bool _interactable = true;
    bool _blocksRaycasts = true;
    bool _ignoreParentGroups = false;
};

}  // namespace zz
