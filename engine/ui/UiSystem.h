#pragma once
#include "engine/core/Handle.h"
#include "engine/core/WorldSystem.h"
#include "engine/ui/UiPainter.h"
#include "engine/ui/UiRect.h"

#include <glm/mat4x4.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

struct ImGuiContext;
struct ImDrawData;
struct ImDrawList;

namespace zz {

class Canvas;
class CanvasGroup;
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
// pass runs the same and only the final GPU draw is skipped.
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

    // The camera for world-space canvases (world to GL clip space): the world's MainView,
    // which the renderer sets each frame; without it world-space canvases are not drawn.
    void setViewProjection(const glm::mat4& viewProjection);
    void clearViewProjection();

    Vector2 screenSize() const;  // pixels, as the window reports it to input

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
    UiPainter* guiPainter() { return _frameOpen ? _guiPainter.get() : nullptr; }
    UiPainter* overlayPainter() { return _frameOpen ? _overlayPainter.get() : nullptr; }
    FontAtlas& fonts() { return *_fonts; }
    // What the last pass drew (for tests and screenshots of the UI alone).
    ImDrawData* drawData() const;
    ImGuiContext* context() const { return _context; }

    // The canvas control under a screen point (pixels, top-left) at the last layout.
    Selectable* controlAt(Vector2 screenPoint) const;

    // Fingers the touch controls have taken are not pointers.
    void claimTouch(int64_t id) { _claimedTouches.push_back(id); }

    static UiSystem* current();

private:
    struct Target {
        Handle<Graphic> graphic;
        Handle<Selectable> control;  // the control this graphic belongs to, if any
        Rect screen;                 // the hit rectangle in pixels
    };
    struct Layout;
    void updatePointer();
    // Layout: tells the font atlas the sizes it needs and finds what the pointer can hit.
    enum class Pass { Layout, Draw };
    void visitCanvases(Pass pass);
    void visit(GameObject& object, const UiFrame& frame, float alpha, bool interactable, bool blocks, Pass pass,
               UiPainter& painter, Selectable* control);
    void dispatchPointer();
    PointerEvent eventFor(const Selectable* control) const;

    // What visiting an object needs of its components, looked up again only when its list
    // of components changes (components are only appended, or removed: its length and the
    // id of its last component tell). A world-space panel is visited three times a frame,
    // and most of that went on looking components up.
    struct Node {
        size_t count = ~size_t(0);
        int32_t lastId = 0;
        const CanvasGroup* group = nullptr;
        const RectTransform* rect = nullptr;
        std::vector<std::pair<Graphic*, Selectable*>> graphics;  // each with itself as a control, if it is one
        uint64_t seen = 0;                                       // the last pass that used it
    };
    Node& nodeOf(const GameObject& object);
    void forgetUnseenNodes();
    std::unordered_map<const GameObject*, Node> _nodes;
    uint64_t _passes = 0;

    ImGuiContext* _context = nullptr;
    std::unique_ptr<FontAtlas> _fonts;
    bool _gpuFramed = false;  // the GL backend has made its device objects
    bool _gpu = false;
    bool _autoGpu = true;
    void* _glContext = nullptr;  // the SDL GL context the GPU objects belong to
    void dropGpu();
    void followGlContext();
    bool _frameOpen = false;
    std::unique_ptr<UiPainter> _canvasPainter, _guiPainter, _overlayPainter;
    Pointer _pointer;
    std::vector<Target> _targets;
    std::vector<Canvas*> _canvases;
    std::vector<Canvas*> _rootCanvases;  // this frame's, in drawing order
    bool _pointerActed = false;          // a pointer handler ran in this frame's pass
    std::vector<ScreenOverlay*> _overlays;
    Handle<Selectable> _hovered, _pressed;
    std::vector<int64_t> _claimedTouches;
};

}  // namespace zz
