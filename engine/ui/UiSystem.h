#pragma once
#include "engine/core/Handle.h"
#include "engine/core/WorldSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiPainter.h"
#include "engine/ui/UiRect.h"

#include <glm/mat4x4.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct ImGuiContext;
struct ImDrawData;
struct ImDrawList;

namespace zz {

class CanvasGroup;
class MainView;
class RectTransform;
class FontAtlas;
class ScreenOverlay;
class GameObject;
class Graphic;
class Selectable;
struct PointerEvent;

// The UI pass of the frame, drawn through Dear ImGui: the canvases (in sorting order, under
// everything else), then the immediate-mode GUI callbacks, then the on-screen touch controls.
// Pointer events reach canvas controls first. Without a GL context (headless, tests) the
// pass runs the same and only the final GPU draw is skipped (and, unless asked, the painting
// nobody would see; see setPaintWithoutGpu).
class UiSystem : public WorldSystem {
public:
    explicit UiSystem(World& world);
    ~UiSystem() override;

    int order() const override { return 1000; }  // after the renderer has drawn the view
    // Live canvases, in the order they became live; kept by the canvases themselves.
    void addCanvas(Canvas& canvas);
    void removeCanvas(Canvas& canvas);
    void addOverlay(ScreenOverlay& overlay);
    void removeOverlay(ScreenOverlay& overlay);
    void beginGui() override;
    void endGui() override;

    // Draw for real with the GL context current now. `glslVersion` "#version 330 core" on
    // desktop GL, "#version 300 es" on GLES 3; empty picks by the context. The pass also
    // does this by itself when it finds a current GL context (a window's), and lets go when
    // that context is replaced, so the window code need not know about the UI.
    bool enableGpu(const char* glslVersion = nullptr);
    void disableGpu();
    bool gpu() const { return _gpu; }
    // Off: never draw on the GPU by itself (tests that want ImGui's lists only).
    void setAutoGpu(bool on) { _autoGpu = on; }
    // Without a GPU to draw on nobody sees the canvases: they are hit-tested and send their
    // events all the same, but not painted into ImGui's lists, unless this is on (tests that
    // look at what the canvases would draw). Unpainted, a world-space canvas runs its in-view
    // check as ever but is laid out only when the pointer may be on it, a control is in use,
    // or controlAt() is asked about a point it may cover.
    void setPaintWithoutGpu(bool on) { _paintWithoutGpu = on; }
    bool paintsCanvases() const { return _gpu || _paintWithoutGpu; }

    // The camera for world-space canvases (world to GL clip space): the world's MainView,
    // which the renderer sets each frame; without it world-space canvases are not drawn.
    void setViewProjection(const glm::mat4& viewProjection);
    void clearViewProjection();

    Vector2 screenSize() const;  // pixels, as the window reports it to input

    // Whether a world-space canvas may be seen by the last frame's view, however it is turned
    // (the ball around all it may show reaches into the view); true without a view.
    bool mayBeSeen(const Canvas& canvas) const;

    // --- the pointer as the GUI sees it this frame (pixels, top-left origin) ---
    struct Pointer {
        Vector2 position{0.0f};
        Vector2 pressPosition{-1.0f};  // where the current or last press began
        bool pressed = false;          // went down this frame
        bool released = false;         // went up this frame
        bool held = false;
        int64_t touchId = -1;          // the finger acting as pointer, -1 for the mouse
    };
    const Pointer& pointer() const { return _pointer; }

    // Valid between beginGui and endGui only.
    bool inPass() const { return _frameOpen; }
    UiPainter* guiPainter() { return _frameOpen ? &*_guiPainter : nullptr; }
    UiPainter* overlayPainter() { return _frameOpen ? &*_overlayPainter : nullptr; }
    FontAtlas& fonts() { return *_fonts; }
    // What the last pass drew (for tests and screenshots of the UI alone).
    ImDrawData* drawData() const;
    ImGuiContext* context() const { return _context; }

    // The canvas control under a screen point (pixels, top-left) at the last layout.
    Selectable* controlAt(Vector2 screenPoint) const;
    // A world canvas the last layout passed over (nothing paints it, the pointer was away) is
    // laid out now, as that layout would have: its elements' rectangles are then right.
    void layOutIfPassedOver(const Canvas& canvas) const;

    // Fingers the touch controls have taken are not pointers.
    void claimTouch(int64_t id) { _claimedTouches.push_back(id); }

    static UiSystem* current();

private:
    // A root canvas laid out this frame, with the mapping it was laid out with; or one the
    // layout passed over because nothing paints it and the pointer was away from it, laid
    // out when something asks for a control where it may be.
    struct Laid {
        Handle<Canvas> canvas;
        UiPainter::Mapping mapping;
        uint32_t firstItem, endItem;      // its graphics to draw, in _items
        uint32_t firstTarget, endTarget;  // what the pointer can hit, in _targets
        UiRect hits;                      // around all of its targets (canvas units)
        mutable bool boxKnown;
        mutable Rect box;                 // the pixels `hits` may cover (a little more)
        bool passedOver = false;
    };
    // A graphic to draw, where and how opaque.
    struct Item {
        Graphic* graphic;
        UiRect rect;
        float alpha;
    };
    struct Target {
        Handle<Graphic> graphic;
        Handle<Selectable> control;  // the control this graphic belongs to, if any
        UiRect hit;                  // the hit rectangle in canvas units
        uint32_t canvas;             // in _laid
        // The hit rectangle in pixels, found when a pointer first needs it.
        mutable bool mapped;
        mutable Rect screen;
    };
    const Rect& screenOf(const Target& t) const;
    const Rect& boxOf(const Laid& c) const;
    void updatePointer();
    // Layout: tells the font atlas the sizes it needs, finds what the pointer can hit and
    // notes what to draw. Draw: draws that, or lays out and draws again when a pointer
    // handler ran in between.
    enum class Pass { Layout, Draw };
    void visitCanvases(Pass pass);
    // One root canvas: laid out into `laid` (the layout; `again`: once more, after it), or
    // laid out again and drawn.
    void visitRoot(Canvas& canvas, Pass pass, UiPainter& painter, const MainView* view, Laid& laid, uint32_t index,
                   bool again);
    void gatherRootCanvases();
    enum class Mapped { Skip, PassOver, Visit };
    Mapped mapCanvas(Canvas& canvas, UiFrame& root, UiPainter& painter, const MainView* view, bool checkInView,
                     bool mayPassOver);
    // Whether the layout may pass over world canvases the pointer cannot be on: nothing
    // paints them and no control is in use.
    bool mayPassOverWorldCanvases() const;
    // Whether a pointer within the planes `pick` (around a pixel, by the view of the last
    // layout) may be on what a world canvas shows.
    bool mayBeAt(Canvas& canvas, const std::array<glm::vec4, 6>& pick) const;
    // Lays out the canvases the layout passed over that a pointer at `p` may be on (`all`:
    // every one), as the layout would have: a question about a point is answered as if
    // they had been laid out then.
    void layOutPassedOver(Vector2 p, bool all) const;
    void layOutPassedOver(size_t laid) const;  // the one entry of _laid
    void visit(std::vector<Canvas::Node>& nodes, size_t index, size_t& next, const UiFrame& frame, float alpha,
               bool interactable, bool blocks, Pass pass, UiPainter& painter, Selectable* control);
    static void refreshNode(Canvas::Node& node, const GameObject& object);
    void drawLaidOut();
    void dispatchPointer();
    PointerEvent eventFor(const Selectable* control) const;

    Vector2 _passScreen{0.0f};  // the screen size, read once a pass
    uint64_t _layouts = 0;      // layout passes so far
    // The view's six planes (world space, normalised), for the coarse look at world panels.
    std::array<glm::vec4, 6> _planes{};
    glm::mat4 _layoutView{1.0f};  // the view the last layout saw world panels with
    bool _passedOver = false;     // the last layout passed over a canvas not laid out since
    bool _layoutPaints = false;   // the last layout was for painting (else nothing is drawn)
    // The planes around the pixels next to the pointer, in this layout.
    std::array<glm::vec4, 6> _pointerPlanes{};

    ImGuiContext* _context = nullptr;
    std::unique_ptr<FontAtlas> _fonts;
    bool _gpuFramed = false;  // the GL backend has made its device objects
    bool _gpu = false;
    bool _autoGpu = true;
    void* _glContext = nullptr;  // the SDL GL context the GPU objects belong to
    void dropGpu();
    void followGlContext();
    bool _frameOpen = false;
    bool _paintWithoutGpu = false;
    // The layout pass' painter draws nothing; the others draw into this frame's lists.
    std::optional<UiPainter> _layoutPainter, _canvasPainter, _guiPainter, _overlayPainter;
    Pointer _pointer;
    std::vector<Laid> _laid;
    std::vector<Item> _items;
    std::vector<Target> _targets;
    std::vector<Canvas*> _canvases;
    std::vector<Canvas*> _rootCanvases;  // this frame's, in drawing order
    std::vector<Canvas*> _screenCanvases;
    bool _pointerActed = false;          // a pointer handler ran in this frame's pass
    std::vector<ScreenOverlay*> _overlays;
    Handle<Selectable> _hovered, _pressed;
    std::vector<int64_t> _claimedTouches;
};

}  // namespace zz
