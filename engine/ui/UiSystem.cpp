#include "engine/ui/UiSystem.h"

#include "engine/core/MainView.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/GUI.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScreenOverlay.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/FontAtlas.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Sprite.h"

#include <SDL_video.h>
#include <backends/imgui_impl_opengl3.h>
#include <epoxy/gl.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace zz {
namespace {

const bool gSpriteLoader = [] {
    Assets::registerLoader<Sprite>([](const std::string& name, std::string& error) {
        auto s = Sprite::fromAssetName(name, error);
        if (s) s->setAssetName(name);
        return s;
    });
    return true;
}();

// ImGui keeps one current context per process; every entry point makes ours current.
struct ContextScope {
    explicit ContextScope(ImGuiContext* c) : previous(ImGui::GetCurrentContext()) { ImGui::SetCurrentContext(c); }
    ~ContextScope() {
        if (previous) ImGui::SetCurrentContext(previous);
    }
    ImGuiContext* previous;
};

}  // namespace

UiSystem::UiSystem(World& world) : WorldSystem(world) {
    (void)gSpriteLoader;
    // What went live before the pass existed; from now on they report themselves.
    for (Canvas* c : world.findObjectsOfType<Canvas>())
        if (c->isActiveAndEnabled()) _canvases.push_back(c);
    for (ScreenOverlay* o : world.findObjectsOfType<ScreenOverlay>())
        if (o->isActiveAndEnabled()) _overlays.push_back(o);
    ImGuiContext* previous = ImGui::GetCurrentContext();
    _context = ImGui::CreateContext();
    ImGui::SetCurrentContext(_context);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    _fonts = std::make_unique<FontAtlas>(*io.Fonts);  // built on the CPU; the GPU copy comes with enableGpu
    for (auto* p : {&_layoutPainter, &_canvasPainter, &_guiPainter, &_overlayPainter}) p->emplace(nullptr, *_fonts, false);
    if (previous) ImGui::SetCurrentContext(previous);
}

UiSystem::~UiSystem() {
    ImGui::SetCurrentContext(_context);
    if (_frameOpen) ImGui::EndFrame();
    if (_gpu && SDL_GL_GetCurrentContext() == _glContext) disableGpu();
    else if (_gpu) dropGpu();
    ImGui::DestroyContext(_context);
}

UiSystem* UiSystem::current() {
    World* w = World::current();
    return w ? &w->system<UiSystem>() : nullptr;
}

bool UiSystem::enableGpu(const char* glslVersion) {
    if (_gpu) return true;
    if (!SDL_GL_GetCurrentContext()) return false;
    ContextScope scope(_context);
    if (!glslVersion) glslVersion = epoxy_is_desktop_gl() ? "#version 330 core" : "#version 300 es";
    _gpu = ImGui_ImplOpenGL3_Init(glslVersion);
    _glContext = _gpu ? SDL_GL_GetCurrentContext() : nullptr;
    if (_gpu) Sprite::gpuContextChanged();
    Sprite::setGpuAlive(_gpu);
    return _gpu;
}

void UiSystem::disableGpu() {
    if (!_gpu) return;
    ContextScope scope(_context);
    ImGui_ImplOpenGL3_Shutdown();
    _gpu = false;
    _gpuFramed = false;
    _glContext = nullptr;
    Sprite::setGpuAlive(false);
}

// The context our GPU objects lived in is gone or no longer current: let go of the
// renderer's state without touching another context's objects (GL calls without a
// current context do nothing).
void UiSystem::dropGpu() {
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    SDL_GLContext current = SDL_GL_GetCurrentContext();
    if (current) SDL_GL_MakeCurrent(window, nullptr);
    Sprite::setGpuAlive(false);
    disableGpu();
    if (current) SDL_GL_MakeCurrent(window, current);
}

void UiSystem::followGlContext() {
    void* current = SDL_GL_GetCurrentContext();
    if (_gpu && current != _glContext) dropGpu();
    if (!_gpu && _autoGpu && current) enableGpu();
}

Vector2 UiSystem::screenSize() const {
    const Input* in = world().findSystem<Input>();
    glm::ivec2 s = in ? in->state().screenSize() : glm::ivec2(1280, 720);
    return {static_cast<float>(s.x), static_cast<float>(s.y)};
}

ImDrawData* UiSystem::drawData() const {
    ContextScope scope(_context);
    return ImGui::GetDrawData();
}

void UiSystem::setViewProjection(const glm::mat4& viewProjection) {
    world().system<MainView>().setViewProjection(viewProjection);
}

void UiSystem::clearViewProjection() { world().system<MainView>().clear(); }

void UiSystem::updatePointer() {
    const InputState& in = world().system<Input>().state();
    Pointer next;
    next.pressPosition = _pointer.pressPosition;
    // A finger nobody else has taken acts as the pointer; otherwise the mouse does.
    const TouchPoint* finger = nullptr;
    for (const TouchPoint& t : in.touches())
        if (std::find(_claimedTouches.begin(), _claimedTouches.end(), t.id) == _claimedTouches.end()) {
            finger = &t;
            break;
        }
    if (finger) {
        next.touchId = finger->id;
        next.position = finger->position;
        next.pressed = finger->began;
        next.released = finger->ended;
        next.held = !finger->ended;
    } else {
        next.position = in.guiMousePosition();
        next.pressed = in.getMouseButtonDown(0);
        next.released = in.getMouseButtonUp(0);
        next.held = in.getMouseButton(0);
    }
    if (next.pressed) next.pressPosition = next.position;
    _pointer = next;
    _claimedTouches.clear();
}

void UiSystem::beginGui() {
    ImGui::SetCurrentContext(_context);
    ImGuiIO& io = ImGui::GetIO();
    const Vector2 screen = screenSize();
    io.DisplaySize = ImVec2(screen.x, screen.y);
    io.DeltaTime = std::max(world().clock().unscaledDeltaTime, 1e-4f);
    updatePointer();
    io.MousePos = ImVec2(_pointer.position.x, _pointer.position.y);
    io.MouseDown[0] = _pointer.held || _pointer.pressed;
    followGlContext();
    // The canvases' text tells the atlas its sizes first (when they are painted), so a window
    // that changed size shows crisp text in its very first frame; sizes asked for later in
    // the pass (the immediate GUI's) join before the next frame. The atlas cannot change
    // inside ImGui's frame.
    // One walk both tells the atlas its sizes and lays out what the pointer can hit (that
    // needs only the mapping to the screen, not ImGui's frame).
    visitCanvases(Pass::Layout);
    if (_fonts->update() && _gpuFramed) {
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        ImGui_ImplOpenGL3_CreateFontsTexture();
    }
    if (_gpu) {
        ImGui_ImplOpenGL3_NewFrame();
        _gpuFramed = true;
    }
    ImGui::NewFrame();
    _frameOpen = true;
    GUI::setColor(Color::white());  // every pass starts untinted

    _canvasPainter->setList(ImGui::GetBackgroundDrawList(), _gpu);
    dispatchPointer();
    visitCanvases(Pass::Draw);
    _canvasPainter->setScreenMapping(1.0f, screen.y);
    for (ScreenOverlay* overlay : _overlays) overlay->draw(*_canvasPainter, screen);

    // The immediate GUI draws into one full-screen window over the canvases.
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::Begin("##zz_gui", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoInputs |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                     ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav);
    _guiPainter->setList(ImGui::GetWindowDrawList(), _gpu);
    _overlayPainter->setList(ImGui::GetForegroundDrawList(), _gpu);
}

void UiSystem::endGui() {
    if (!_frameOpen) return;
    ImGui::SetCurrentContext(_context);
    ImGui::End();
    ImGui::PopStyleVar(2);
    ImGui::Render();
    _frameOpen = false;
    if (_gpu) ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

void UiSystem::addCanvas(Canvas& canvas) {
    if (std::find(_canvases.begin(), _canvases.end(), &canvas) == _canvases.end()) _canvases.push_back(&canvas);
}

void UiSystem::removeCanvas(Canvas& canvas) { std::erase(_canvases, &canvas); }

void UiSystem::addOverlay(ScreenOverlay& overlay) {
    if (std::find(_overlays.begin(), _overlays.end(), &overlay) == _overlays.end()) _overlays.push_back(&overlay);
}

void UiSystem::removeOverlay(ScreenOverlay& overlay) { std::erase(_overlays, &overlay); }

// The root canvases in drawing order: world panels first (they belong to the 3D view), then
// screen canvases by sorting order (stable, and without the buffer std::stable_sort takes).
void UiSystem::gatherRootCanvases() {
    _rootCanvases.clear();
    _screenCanvases.clear();
    for (Canvas* c : _canvases) {
        if (!c->rootAsLastSeen()) continue;
        if (c->renderMode() == RenderMode::WorldSpace) {
            _rootCanvases.push_back(c);
            continue;
        }
        auto at = _screenCanvases.end();
        while (at != _screenCanvases.begin() && (*(at - 1))->sortingOrder() > c->sortingOrder()) --at;
        _screenCanvases.insert(at, c);
    }
    _rootCanvases.insert(_rootCanvases.end(), _screenCanvases.begin(), _screenCanvases.end());
}

namespace {

// The six planes of a GL view (x, y, z within -w..w), pointing inwards, normalised so that
// a point's distance from them is in world units.
std::array<glm::vec4, 6> viewPlanes(const glm::mat4& m) {
    const glm::vec4 row0(m[0][0], m[1][0], m[2][0], m[3][0]);
    const glm::vec4 row1(m[0][1], m[1][1], m[2][1], m[3][1]);
    const glm::vec4 row2(m[0][2], m[1][2], m[2][2], m[3][2]);
    const glm::vec4 row3(m[0][3], m[1][3], m[2][3], m[3][3]);
    std::array<glm::vec4, 6> planes = {row3 + row0, row3 - row0, row3 + row1, row3 - row1, row3 + row2, row3 - row2};
    for (glm::vec4& p : planes) {
        const float n = glm::length(glm::vec3(p));
        if (n > 0.0f) p /= n;
    }
    return planes;
}

// A world panel's own rectangle (canvas units around its pivot), and `bounds`, what it may
// show: children may reach past their panel, up to a panel's size beyond each of its edges.
UiRect worldPanelRect(const RectTransform* rt, UiRect& bounds) {
    const Vector2 size = rt ? rt->sizeDelta() : Vector2(100.0f);
    const Vector2 pivot = rt ? rt->pivot() : Vector2(0.5f);
    const UiRect local{-pivot * size, (Vector2(1.0f) - pivot) * size};
    bounds = {local.min - size, local.max + size};
    return local;
}

// The ball the panel's bounds stay within, turned any way about its origin (the ball of a
// panel scaled alike along its axes, as world panels are).
struct Ball {
    glm::vec4 centre;
    float reach;
};

Ball ballOf(const Canvas& canvas, const UiRect& bounds) {
    const glm::mat4& toWorld = canvas.transform().localToWorldMatrix();
    const float reach = glm::length(glm::max(glm::abs(bounds.min), glm::abs(bounds.max))) *
                        std::max({glm::length(glm::vec3(toWorld[0])), glm::length(glm::vec3(toWorld[1])),
                                  glm::length(glm::vec3(toWorld[2]))});
    return {glm::vec4(glm::vec3(toWorld[3]), 1.0f), reach};
}

// Whether that ball reaches into the view.
bool ballInView(const Ball& ball, const std::array<glm::vec4, 6>& planes) {
    for (const glm::vec4& plane : planes)
        if (glm::dot(plane, ball.centre) < -ball.reach) return false;
    return true;
}

bool ballInView(const Canvas& canvas, const UiRect& bounds, const std::array<glm::vec4, 6>& planes) {
    return ballInView(ballOf(canvas, bounds), planes);
}

// Whether a point of the ball may land within the pixels the planes of pickPlanes() bound.
bool ballMayBeAt(const Ball& ball, const std::array<glm::vec4, 6>& pick) {
    const float ahead = glm::dot(pick[4], ball.centre);
    if (ahead < -ball.reach) return false;  // wholly behind the camera: never laid out
    // Reaching round the camera, its points may land anywhere.
    if (ahead < ball.reach + 1e-3f) return true;
    for (int i : {0, 1, 2, 3, 5})
        if (glm::dot(pick[i], ball.centre) < -ball.reach) return false;
    return true;
}

// What a panel's ball hangs on but its own turn, which leaves the ball as it is. The
// ancestors are up to date once the ball has been worked out, so any later change to one of
// them bumps the parent's version.
struct Placing {
    Vector3 position, scale;
    const Transform* parent;
    uint32_t parentVersion;
    bool operator==(const Placing&) const = default;
};

Placing placingOf(const Transform& t) {
    const Transform* parent = t.parent();
    return {t.localPosition(), t.localScale(), parent, parent ? parent->version() : 0u};
}

// Around the pixels within a little of `p` on a `screen` seen through the view `m`: the four
// planes through the camera bounding them (pointing inwards, normalised), the camera's own
// plane (w = 0, facing ahead) and the far plane.
std::array<glm::vec4, 6> pickPlanes(const glm::mat4& m, Vector2 p, Vector2 screen) {
    const glm::vec4 row0(m[0][0], m[1][0], m[2][0], m[3][0]);
    const glm::vec4 row1(m[0][1], m[1][1], m[2][1], m[3][1]);
    const glm::vec4 row2(m[0][2], m[1][2], m[2][2], m[3][2]);
    const glm::vec4 row3(m[0][3], m[1][3], m[2][3], m[3][3]);
    // Two pixels each way: far more than the rounding of the hit rectangles.
    constexpr float kSlack = 2.0f;
    const float left = (p.x - kSlack) / screen.x * 2.0f - 1.0f, right = (p.x + kSlack) / screen.x * 2.0f - 1.0f;
    const float bottom = 1.0f - (p.y + kSlack) / screen.y * 2.0f, top = 1.0f - (p.y - kSlack) / screen.y * 2.0f;
    std::array<glm::vec4, 6> planes = {row0 - left * row3, right * row3 - row0, row1 - bottom * row3,
                                       top * row3 - row1,  row3,                row3 - row2};
    for (glm::vec4& plane : planes) {
        const float n = glm::length(glm::vec3(plane));
        if (n > 0.0f) plane /= n;
    }
    return planes;
}

}  // namespace

bool UiSystem::mayBeSeen(const Canvas& canvas) const {
    const MainView* view = world().findSystem<MainView>();
    if (!view || !view->viewProjection()) return true;
    if (canvas.renderMode() != RenderMode::WorldSpace) return true;
    UiRect bounds;
    worldPanelRect(canvas.gameObject().getComponent<RectTransform>(), bounds);
    return ballInView(canvas, bounds, viewPlanes(*view->viewProjection()));
}

// Sets up `painter` for a root canvas and says whether it is to be visited at all: a world
// panel out of view is not (nor its in-view check run, when the ball around everything it
// may show is wholly out of view too); one nothing paints may be passed over.
UiSystem::Mapped UiSystem::mapCanvas(Canvas& canvas, UiFrame& root, UiPainter& painter, const MainView* view,
                                     bool checkInView, bool mayPassOver) {
    const Vector2 screen = _passScreen;
    if (canvas.renderMode() != RenderMode::WorldSpace) {
        const float scale = canvas.scaleFactor(screen);
        root.local = {Vector2(0.0f), screen / scale};
        painter.setScreenMapping(scale, screen.y);
        return Mapped::Visit;
    }
    if (!view || !view->viewProjection()) return Mapped::Skip;
    if (canvas._nodes.empty()) canvas._nodes.emplace_back();
    Canvas::Node& node = canvas._nodes.front();
    refreshNode(node, canvas.gameObject());
    UiRect bounds;
    root.local = worldPanelRect(node.rect, bounds);
    if (canvas._inView && !canvas._inViewOwner) canvas._inView = nullptr;
    std::optional<Ball> ball;  // still the panel's after its in-view check
    if (canvas._inView) {
        // Laid out again after a pointer handler, a panel stays as its check left it.
        if (!checkInView && canvas._hiddenInLayout == _layouts) return Mapped::Skip;
        if (checkInView) {
            ball = ballOf(canvas, bounds);
            const Placing before = placingOf(canvas.transform());
            if (!ballInView(*ball, _planes) || !canvas._inView() || !canvas.isActiveAndEnabled()) {
                canvas._hiddenInLayout = _layouts;
                return Mapped::Skip;
            }
            // The check may have moved it (turning it about its origin, as a health bar
            // facing the camera does, moves nothing the ball hangs on).
            if (placingOf(canvas.transform()) != before) ball.reset();
        }
    }
    if (mayPassOver && mayPassOverWorldCanvases()) {
        if (!ball) ball = ballOf(canvas, bounds);
        if (!ballMayBeAt(*ball, _pointerPlanes)) return Mapped::PassOver;
    }
    painter.setWorldMapping(*view->viewProjection() * canvas.transform().localToWorldMatrix(), screen, &bounds);
    return painter.visible() ? Mapped::Visit : Mapped::Skip;
}

void UiSystem::visitCanvases(Pass pass) {
    if (pass == Pass::Draw && !_pointerActed) {
        drawLaidOut();
        return;
    }
    // The draw pass lays out again only when a pointer handler ran after the layout (it may
    // have changed anything); the canvases' in-view checks ran with the layout.
    gatherRootCanvases();
    _passScreen = screenSize();
    // A world keeps its systems once they are there: the view found now holds for every root
    // canvas this pass visits.
    const MainView* view = world().findSystem<MainView>();
    if (pass == Pass::Layout) {
        ++_layouts;
        _targets.clear();
        _items.clear();
        _laid.clear();
        _passedOver = false;
        _layoutPaints = paintsCanvases();
        if (view && view->viewProjection()) {
            _layoutView = *view->viewProjection();
            _planes = viewPlanes(_layoutView);
            _pointerPlanes = pickPlanes(_layoutView, _pointer.position, _passScreen);
        }
    }
    UiPainter& painter = pass == Pass::Layout ? *_layoutPainter : *_canvasPainter;
    for (Canvas* canvas : _rootCanvases) {
        // An in-view check of an earlier canvas may have switched this one off.
        if (!canvas->isActiveAndEnabled()) continue;
        if (pass == Pass::Draw && canvas->_passedOverIn == _layouts) continue;
        Laid laid{};
        visitRoot(*canvas, pass, painter, view, laid, static_cast<uint32_t>(_laid.size()), false);
        if (pass == Pass::Layout && laid.canvas) _laid.push_back(laid);
    }
}

// `laid` is left as it is when the canvas is not to be visited (out of view). `again`: the
// layout has been, with its in-view checks.
void UiSystem::visitRoot(Canvas& canvas, Pass pass, UiPainter& painter, const MainView* view, Laid& laid,
                         uint32_t index, bool again) {
    UiFrame root;
    const bool layout = pass == Pass::Layout && !again;
    const Mapped mapped = mapCanvas(canvas, root, painter, view, layout, layout);
    if (mapped == Mapped::Skip) return;
    if (mapped == Mapped::PassOver) {
        canvas._passedOverIn = _layouts;
        _passedOver = true;
        laid = Laid{};
        laid.canvas = &canvas;
        laid.firstItem = laid.endItem = static_cast<uint32_t>(_items.size());
        laid.firstTarget = laid.endTarget = static_cast<uint32_t>(_targets.size());
        laid.passedOver = true;
        return;
    }
    const auto firstItem = static_cast<uint32_t>(_items.size());
    const auto firstTarget = static_cast<uint32_t>(_targets.size());
    std::vector<Canvas::Node>& nodes = canvas._nodes;
    if (nodes.empty()) nodes.emplace_back();
    refreshNode(nodes.front(), canvas.gameObject());
    size_t next = 1;
    visit(nodes, 0, next, root, 1.0f, true, true, pass, painter, nullptr);
    nodes.resize(next);  // what was left of an earlier, larger tree
    if (pass == Pass::Draw) {
        if (paintsCanvases()) {
            for (size_t i = firstItem; i < _items.size(); ++i)
                _items[i].graphic->draw(painter, _items[i].rect, _items[i].alpha);
        }
        _items.resize(firstItem);
        return;
    }
    laid = Laid{&canvas, painter.mapping(), firstItem, static_cast<uint32_t>(_items.size()), firstTarget,
                static_cast<uint32_t>(_targets.size()), {}, false, {}, false};
    for (uint32_t t = firstTarget; t < laid.endTarget; ++t) {
        _targets[t].canvas = index;
        const UiRect& h = _targets[t].hit;
        laid.hits = t == firstTarget ? h : UiRect{glm::min(laid.hits.min, h.min), glm::max(laid.hits.max, h.max)};
    }
}

// Nobody sees a world canvas that nothing paints: it is laid out only for the pointer, which
// cannot be on it unless it is near the pixels the ball around all it may show covers, and
// for a control in use (pressed now or before), which the events need laid out. Its in-view
// check has run all the same: what that does (turning it to the camera, say) is the world's
// state, which must not hang on whether a window shows it.
bool UiSystem::mayPassOverWorldCanvases() const {
    return !paintsCanvases() && !_pointer.pressed && !_pressed.get() && _passScreen.x > 0.0f && _passScreen.y > 0.0f;
}

bool UiSystem::mayBeAt(Canvas& canvas, const std::array<glm::vec4, 6>& pick) const {
    if (canvas._nodes.empty()) canvas._nodes.emplace_back();
    Canvas::Node& node = canvas._nodes.front();
    refreshNode(node, canvas.gameObject());
    UiRect bounds;
    worldPanelRect(node.rect, bounds);
    return ballMayBeAt(ballOf(canvas, bounds), pick);
}

void UiSystem::layOutPassedOver(Vector2 p, bool all) const {
    if (!_passedOver) return;
    const bool pickable = _passScreen.x > 0.0f && _passScreen.y > 0.0f;
    const std::array<glm::vec4, 6> pick = pickPlanes(_layoutView, p, pickable ? _passScreen : Vector2(1.0f));
    bool left = false;
    for (size_t i = 0; i < _laid.size(); ++i) {
        if (!_laid[i].passedOver) continue;
        Canvas* canvas = _laid[i].canvas.get();
        if (canvas && canvas->isActiveAndEnabled() && !all && pickable && !mayBeAt(*canvas, pick)) left = true;
        else layOutPassedOver(i);
    }
    const_cast<UiSystem&>(*this)._passedOver = left;
}

void UiSystem::layOutPassedOver(size_t i) const {
    // What is laid out now is what the layout passed over: the answers to the caller's
    // questions are those the layout would have given, so this is a query still.
    auto& self = const_cast<UiSystem&>(*this);
    Laid& laid = self._laid[i];
    laid.passedOver = false;
    Canvas* canvas = laid.canvas.get();
    if (!canvas || !canvas->isActiveAndEnabled()) return;
    canvas->_passedOverIn = 0;
    self.visitRoot(*canvas, Pass::Layout, *self._layoutPainter, world().findSystem<MainView>(), laid,
                   static_cast<uint32_t>(i), true);
}

void UiSystem::layOutIfPassedOver(const Canvas& canvas) const {
    if (!_passedOver || canvas._passedOverIn != _layouts) return;
    for (size_t i = 0; i < _laid.size(); ++i)
        if (_laid[i].passedOver && _laid[i].canvas.get() == &canvas) {
            layOutPassedOver(i);
            break;
        }
    bool left = false;
    for (const Laid& l : _laid) left = left || l.passedOver;
    const_cast<UiSystem&>(*this)._passedOver = left;
}

// What the layout pass noted, drawn with the mappings it was laid out with: nothing can
// have changed in between.
void UiSystem::drawLaidOut() {
    if (!_layoutPaints) return;
    UiPainter& painter = *_canvasPainter;
    for (const Laid& c : _laid) {
        painter.setMapping(c.mapping);
        for (uint32_t i = c.firstItem; i < c.endItem; ++i) _items[i].graphic->draw(painter, _items[i].rect, _items[i].alpha);
    }
}

void UiSystem::refreshNode(Canvas::Node& n, const GameObject& object) {
    const auto& components = object.components();
    const int32_t lastId = components.empty() ? 0 : components.back()->instanceId();
    if (n.object == &object && n.count == components.size() && n.lastId == lastId) return;
    n.object = &object;
    n.count = components.size();
    n.lastId = lastId;
    n.group = object.getComponent<CanvasGroup>();
    n.rect = object.getComponent<RectTransform>();
    n.graphics.clear();
    for (Graphic* g : object.getComponents<Graphic>()) n.graphics.emplace_back(g, dynamic_cast<Selectable*>(g));
}

// `nodes[index]` is the object's, up to date; its active children take the entries from
// `next` on, in the order they are visited.
void UiSystem::visit(std::vector<Canvas::Node>& nodes, size_t index, size_t& next, const UiFrame& frame, float alpha,
                     bool interactable, bool blocks, Pass pass, UiPainter& painter, Selectable* control) {
    const Canvas::Node& node = nodes[index];
    const GameObject& object = *node.object;
    if (const CanvasGroup* g = node.group) {
        alpha = (g->ignoreParentGroups() ? 1.0f : alpha) * g->alpha();
        interactable = interactable && g->interactable();
        blocks = blocks && g->blocksRaycasts();
    }
    const UiRect rect = frame.canvasRect();
    for (auto [graphic, own] : node.graphics) {
        if (!graphic->isActiveAndEnabled()) continue;
        if (own && interactable && own->interactable()) control = own;
        // Unpainted, the layout has nothing to draw later, nor text sizes to ask for.
        const bool drawn = alpha > 0.0f && (pass == Pass::Draw || _layoutPaints);
        if (drawn) _items.push_back({graphic, rect, alpha});
        if (pass == Pass::Draw) continue;
        if (drawn && graphic->drawsText()) graphic->draw(painter, rect, alpha);
        if (blocks && graphic->raycastTarget())
            _targets.push_back({graphic, interactable ? control : nullptr, own ? own->hitRect(rect) : rect, 0, false, {}});
    }
    // Entries are taken before visiting further down, which may move them.
    for (Transform* child : object.transform().children()) {
        const GameObject& c = child->gameObject();
        if (!c.activeInHierarchy()) continue;
        const size_t at = next++;
        if (at == nodes.size()) nodes.emplace_back();
        refreshNode(nodes[at], c);
        const UiFrame placed = RectTransform::place(frame, c, nodes[at].rect);
        visit(nodes, at, next, placed, alpha, interactable, blocks, pass, painter, control);
    }
}

const Rect& UiSystem::screenOf(const Target& t) const {
    if (!t.mapped) {
        UiPainter mapper(nullptr, *_fonts, false);
        mapper.setMapping(_laid[t.canvas].mapping);
        t.screen = mapper.screenRect(t.hit);
        t.mapped = true;
    }
    return t.screen;
}

// A box every target of the canvas lies within, in pixels: the image of the rectangle around
// them holds theirs while it is wholly in front of the camera (beyond that, the whole plane).
const Rect& UiSystem::boxOf(const Laid& c) const {
    if (!c.boxKnown) {
        c.boxKnown = true;
        c.box = Rect(-1e30f, -1e30f, 2e30f, 2e30f);
        const UiRect& h = c.hits;
        if (c.mapping.world) {
            const glm::mat4& m = c.mapping.toClip;
            for (Vector2 p : {h.min, h.max, Vector2(h.min.x, h.max.y), Vector2(h.max.x, h.min.y)})
                if (m[0][3] * p.x + m[1][3] * p.y + m[3][3] <= 1e-4f) return c.box;
        }
        UiPainter mapper(nullptr, *_fonts, false);
        mapper.setMapping(c.mapping);
        const Rect r = mapper.screenRect(h);
        // A pixel and more, for rounding.
        const float slack = 1.0f + 1e-3f * (std::fabs(r.x) + std::fabs(r.y) + r.width + r.height);
        c.box = Rect(r.x - slack, r.y - slack, r.width + 2 * slack, r.height + 2 * slack);
    }
    return c.box;
}

Selectable* UiSystem::controlAt(Vector2 p) const {
    if (_passedOver && p != _pointer.position) layOutPassedOver(p, false);
    // The topmost graphic decides.
    for (auto c = _laid.rbegin(); c != _laid.rend(); ++c) {
        if (c->firstTarget == c->endTarget || !boxOf(*c).contains(p)) continue;
        for (uint32_t t = c->endTarget; t-- > c->firstTarget;)
            if (_targets[t].graphic && screenOf(_targets[t]).contains(p)) return _targets[t].control.get();
    }
    return nullptr;
}

PointerEvent UiSystem::eventFor(const Selectable* control) const {
    PointerEvent e;
    auto target = [&] {
        for (auto it = _targets.rbegin(); it != _targets.rend(); ++it)
            if (it->graphic.get() == control) return &*it;
        return static_cast<const Target*>(nullptr);
    };
    const Target* t = target();
    if (!t && _passedOver) {
        layOutPassedOver(_pointer.position, true);
        t = target();
    }
    if (t) {
        const Rect& r = screenOf(*t);
        e.local = {r.width > 0 ? (_pointer.position.x - r.x) / r.width : 0.0f,
                   r.height > 0 ? 1.0f - (_pointer.position.y - r.y) / r.height : 0.0f};
    }
    e.inside = controlAt(_pointer.position) == control;
    return e;
}

void UiSystem::dispatchPointer() {
    _pointerActed = false;
    Selectable* over = controlAt(_pointer.position);
    if (over != _hovered.get()) {
        if (Selectable* old = _hovered.get()) {
            old->setPointerState(false, old == _pressed.get());
            old->pointerExit();
            _pointerActed = true;
        }
        _hovered = over;
        if (over) {
            over->setPointerState(true, over == _pressed.get());
            over->pointerEnter();
            _pointerActed = true;
        }
    }
    if (_pointer.pressed) {
        // A press anywhere else closes an open dropdown.
        for (const Target& t : _targets)
            if (auto* d = dynamic_cast<Dropdown*>(t.graphic.get()); d && d != over && d->expanded()) {
                d->hide();
                _pointerActed = true;
            }
        _pressed = over;
        if (over) {
            over->setPointerState(true, true);
            over->pointerDown(eventFor(over));
            _pointerActed = true;
        }
    } else if (_pointer.held) {
        if (Selectable* p = _pressed.get()) {
            p->pointerDrag(eventFor(p));
            _pointerActed = true;
        }
    }
    if (_pointer.released) {
        if (Selectable* p = _pressed.get()) {
            PointerEvent e = eventFor(p);
            p->setPointerState(p == _hovered.get(), false);
            p->pointerUp(e);
            _pointerActed = true;
        }
        _pressed = nullptr;
    }
}

}  // namespace zz
