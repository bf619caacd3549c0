#pragma once
#include "engine/core/Behaviour.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace zz {

class CanvasGroup;
class Graphic;
class RectTransform;
class Selectable;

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

    // For a world-space canvas: `check` runs each frame the UI pass finds the canvas close
    // enough to the view to be seen, before it lays the canvas out, and says whether it shows
    // this frame. Work that only matters on screen (turning to face the camera, looking for a
    // wall in front) can wait for it, and is then done for the panels the player can see
    // only, yet never late. It stops with `owner`.
    void setInViewCheck(Component& owner, std::function<bool()> check);

protected:
    void awake() override;
    void onEnable() override;
    void onDisable() override;

private:
    friend class UiSystem;
    // What the UI pass keeps of the tree under a root canvas between frames, in the order it
    // visits the objects; an entry is looked up again only when its object or that object's
    // list of components changed (components are only appended, or removed: the count and
    // the id of the last tell).
    struct Node {
        const GameObject* object = nullptr;
        size_t count = ~size_t(0);
        int32_t lastId = 0;
        const CanvasGroup* group = nullptr;
        const RectTransform* rect = nullptr;
        std::vector<std::pair<Graphic*, Selectable*>> graphics;  // each with itself as a control, if it is one
    };
    std::vector<Node> _nodes;
    // isRoot() without searching the components of every object above each frame: the
    // transforms above as last seen and whether one of them had a canvas, which holds while
    // they are the same and no canvas has been made or freed anywhere since (an object keeps
    // its transform for life, and only a canvas made or freed changes where canvases are).
    std::vector<const Transform*> _above;
    bool _rootAbove = true;
    uint64_t _aboveInCensus = 0;  // the census of canvases `_above` was seen in (0: never)
    bool rootAsLastSeen();
    // Counts every canvas made and freed, in any world; atomic, as a world on another thread
    // may make or free its canvases at the same time.
    struct Census {
        Census();
        Census(const Census&) = delete;
        Census& operator=(const Census&) = delete;
        ~Census();
        static std::atomic<uint64_t> taken;
    };
    Census _census;
    Handle<Component> _inViewOwner;
    std::function<bool()> _inView;
    uint64_t _hiddenInLayout = 0;  // the UI pass' layout that last found it out of view
    uint64_t _passedOverIn = 0;    // the layout that passed it over, nothing painting it

    RenderMode _renderMode = RenderMode::ScreenSpace;
    int _sortingOrder = 0;
    Vector2 _referenceResolution{0.0f, 0.0f};
};

}  // namespace zz
