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
    // The canvases' text tells the atlas its sizes first, so a window that changed size shows
    // crisp text in its very first frame; sizes asked for later in the pass (the immediate
    // GUI's) join before the next frame. The atlas cannot change inside ImGui's frame.
    // One walk both tells the atlas its sizes and lays out what the pointer can hit (that
    // needs only the mapping to the screen, not ImGui's frame).
    _canvasPainter = std::make_unique<UiPainter>(nullptr, *_fonts, false);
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

    _canvasPainter = std::make_unique<UiPainter>(ImGui::GetBackgroundDrawList(), *_fonts, _gpu);
    dispatchPointer();
    _canvasPainter->setScreenMapping(1.0f, screen.y);
    visitCanvases(Pass::Draw);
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
    _guiPainter = std::make_unique<UiPainter>(ImGui::GetWindowDrawList(), *_fonts, _gpu);
    _overlayPainter = std::make_unique<UiPainter>(ImGui::GetForegroundDrawList(), *_fonts, _gpu);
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

void UiSystem::visitCanvases(Pass pass) {
    if (pass == Pass::Layout) _targets.clear();
    // The draw pass draws the canvases the layout pass found, unless a pointer handler ran in
    // between (it may have changed anything).
    if (pass == Pass::Layout || _pointerActed) {
        _rootCanvases.clear();
        for (Canvas* c : _canvases)
            if (c->isRoot()) _rootCanvases.push_back(c);
        // World panels first (they belong to the 3D view), then screen canvases by sorting order.
        std::stable_sort(_rootCanvases.begin(), _rootCanvases.end(), [](const Canvas* a, const Canvas* b) {
            if (a->renderMode() != b->renderMode()) return a->renderMode() == RenderMode::WorldSpace;
            return a->sortingOrder() < b->sortingOrder();
        });
    }
    ++_passes;
    const Vector2 screen = screenSize();
    const MainView* view = world().findSystem<MainView>();
    for (Canvas* canvas : _rootCanvases) {
        UiFrame root;
        if (canvas->renderMode() == RenderMode::WorldSpace) {
            if (!view || !view->viewProjection()) continue;
            const RectTransform* rt = nodeOf(canvas->gameObject()).rect;
            const Vector2 size = rt ? rt->sizeDelta() : Vector2(100.0f);
            const Vector2 pivot = rt ? rt->pivot() : Vector2(0.5f);
            root.local = {-pivot * size, (Vector2(1.0f) - pivot) * size};
            // Panels out of view are passed over whole (the health bars of zombies behind or
            // beside the player). Children may reach past their panel: up to a panel's size
            // beyond each of its edges still counts as in view.
            const UiRect bounds{root.local.min - size, root.local.max + size};
            _canvasPainter->setWorldMapping(*view->viewProjection() * canvas->transform().localToWorldMatrix(), screen,
                                            &bounds);
            if (!_canvasPainter->visible()) continue;
        } else {
            const float scale = canvas->scaleFactor(screen);
            root.local = {Vector2(0.0f), screen / scale};
            _canvasPainter->setScreenMapping(scale, screen.y);
        }
        visit(canvas->gameObject(), root, 1.0f, true, true, pass, *_canvasPainter, nullptr);
    }
    if (pass == Pass::Draw) forgetUnseenNodes();
}

UiSystem::Node& UiSystem::nodeOf(const GameObject& object) {
    Node& n = _nodes[&object];
    n.seen = _passes;
    const auto& components = object.components();
    const int32_t lastId = components.empty() ? 0 : components.back()->instanceId();
    if (n.count == components.size() && n.lastId == lastId) return n;
    n.count = components.size();
    n.lastId = lastId;
    n.group = object.getComponent<CanvasGroup>();
    n.rect = object.getComponent<RectTransform>();
    n.graphics.clear();
    for (Graphic* g : object.getComponents<Graphic>()) n.graphics.emplace_back(g, dynamic_cast<Selectable*>(g));
    return n;
}

// Objects no pass has visited for a while (gone, or out of view) leave the cache.
void UiSystem::forgetUnseenNodes() {
    constexpr uint64_t kKeep = 600;
    if (_passes % kKeep != 0) return;
    std::erase_if(_nodes, [this](const auto& e) { return e.second.seen + kKeep < _passes; });
}

void UiSystem::visit(GameObject& object, const UiFrame& frame, float alpha, bool interactable, bool blocks, Pass pass,
                     UiPainter& painter, Selectable* control) {
    if (!object.activeInHierarchy()) return;
    const Node& node = nodeOf(object);
    if (const CanvasGroup* g = node.group) {
        alpha = (g->ignoreParentGroups() ? 1.0f : alpha) * g->alpha();
        interactable = interactable && g->interactable();
        blocks = blocks && g->blocksRaycasts();
    }
    const UiRect rect = frame.canvasRect();
    for (auto [graphic, own] : node.graphics) {
        if (!graphic->isActiveAndEnabled()) continue;
        if (own && interactable && own->interactable()) control = own;
        if (pass == Pass::Draw) {
            if (alpha > 0.0f) graphic->draw(painter, rect, alpha);
            continue;
        }
        if (alpha > 0.0f && graphic->drawsText()) graphic->draw(painter, rect, alpha);
        if (blocks && graphic->raycastTarget()) {
            const UiRect hit = own ? own->hitRect(rect) : rect;
            _targets.push_back({graphic, interactable ? control : nullptr, painter.screenRect(hit)});
        }
    }
    for (Transform* child : object.transform().children()) {
        GameObject& c = child->gameObject();
        visit(c, RectTransform::place(frame, c, nodeOf(c).rect), alpha, interactable, blocks, pass, painter, control);
    }
}

Selectable* UiSystem::controlAt(Vector2 p) const {
    for (auto it = _targets.rbegin(); it != _targets.rend(); ++it)
        if (it->graphic && it->screen.contains(p)) return it->control.get();  // the topmost graphic decides
    return nullptr;
}

PointerEvent UiSystem::eventFor(const Selectable* control) const {
    PointerEvent e;
    for (auto it = _targets.rbegin(); it != _targets.rend(); ++it) {
        if (it->graphic.get() != control) continue;
        const Rect& r = it->screen;
        e.local = {r.width > 0 ? (_pointer.position.x - r.x) / r.width : 0.0f,
                   r.height > 0 ? 1.0f - (_pointer.position.y - r.y) / r.height : 0.0f};
        break;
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
