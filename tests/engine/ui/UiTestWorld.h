#pragma once
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

#include <imgui.h>

#include <vector>

namespace zz::test {

// A headless world with a screen-space canvas of 800 x 600 pixels, whose canvases paint
// into ImGui's lists though no GPU shows them.
class UiTestWorld {
public:
    UiTestWorld() {
        world.system<Input>().state().setScreenSize(800, 600);
        world.system<UiSystem>().setPaintWithoutGpu(true);
        canvasObject = world.createGameObject("Canvas");
        canvas = canvasObject->addComponent<Canvas>();
    }

    // An element with its lower-left corner at `min` (canvas units, y up) and `size`.
    GameObject* element(const char* name, Vector2 min, Vector2 size, GameObject* parent = nullptr) {
        GameObject* go = world.createGameObject(name, &(parent ? parent : canvasObject)->transform());
        auto* rt = go->addComponent<RectTransform>();
        rt->setAnchorMin({0, 0});
        rt->setAnchorMax({0, 0});
        rt->setPivot({0, 0});
        rt->setSizeDelta(size);
        rt->setAnchoredPosition(min);
        return go;
    }

    void frame() { world.runFrame(1.0f / 60.0f); }

    // Pointer at a screen pixel (top-left origin).
    void pointerAt(float x, float y) { world.system<Input>().state().feedMouseMotion(x, y, 0, 0); }
    void click(float x, float y) {
        pointerAt(x, y);
        world.system<Input>().state().feedMouseButton(0, true);
        frame();
        world.system<Input>().state().feedMouseButton(0, false);
        frame();
    }

    // Every vertex the last UI pass produced.
    std::vector<ImDrawVert> vertices() const {
        std::vector<ImDrawVert> out;
        ImDrawData* d = world.findSystem<UiSystem>()->drawData();
        if (!d) return out;
        for (int i = 0; i < d->CmdListsCount; ++i)
            out.insert(out.end(), d->CmdLists[i]->VtxBuffer.begin(), d->CmdLists[i]->VtxBuffer.end());
        return out;
    }
    // Vertices of one colour (packed ImGui colour, exact).
    std::vector<ImDrawVert> verticesOf(Color c) const {
        std::vector<ImDrawVert> out;
        const ImU32 packed = packColor(c);
        for (const ImDrawVert& v : vertices())
            if (v.col == packed) out.push_back(v);
        return out;
    }
    struct Box {
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        float width() const { return x1 - x0; }
        float height() const { return y1 - y0; }
    };
    static Box bounds(const std::vector<ImDrawVert>& vs) {
        Box b;
        for (const ImDrawVert& v : vs) {
            b.x0 = std::min(b.x0, v.pos.x);
            b.y0 = std::min(b.y0, v.pos.y);
            b.x1 = std::max(b.x1, v.pos.x);
            b.y1 = std::max(b.y1, v.pos.y);
        }
        return b;
    }

    World world;
    GameObject* canvasObject;
    Canvas* canvas;
};

}  // namespace zz::test
