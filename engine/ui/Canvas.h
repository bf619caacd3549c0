#pragma once
#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"

namespace zz {

enum class RenderMode : int32_t {
    ScreenSpace = 0,  // over the whole screen, in pixels divided by the scale factor
    WorldSpace = 1,   // a flat panel in the world (a health bar over a head), seen by the camera
};

// The root of a tree of UI elements. Screen-space canvases are drawn over the 3D view in
// sorting order; world-space ones are projected with the camera the renderer hands the UI.
class Canvas : public Behaviour {
    ZZ_COMPONENT(Canvas, Behaviour)

    RenderMode renderMode() const { return _renderMode; }
    void setRenderMode(RenderMode m) { _renderMode = m; }
    int sortingOrder() const { return _sortingOrder; }
    void setSortingOrder(int order) { _sortingOrder = order; }
    // With a reference height, the canvas is that many units tall on every screen.
    Vector2 referenceResolution() const { return _referenceResolution; }
    void setReferenceResolution(Vector2 r) { _referenceResolution = r; }
    float scaleFactor(Vector2 screen) const;
    // The top canvas above an object (itself included), or null.
    static Canvas* of(const GameObject& object);
    bool isRoot() const;

protected:
    void awake() override;
    void onEnable() override;
    void onDisable() override;

private:
    RenderMode _renderMode = RenderMode::ScreenSpace;
    int _sortingOrder = 0;
    Vector2 _referenceResolution{0.0f, 0.0f};
};

}  // namespace zz
