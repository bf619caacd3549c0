// Time of the UI pass (canvas layout, pointer events, drawing into ImGui's lists and the
// immediate GUI callbacks) with 50 widgets, headless: the GPU upload of the lists is not in it.
#include "engine/core/Fields.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GUI.h"
#include "engine/ui/Image.h"
#include "engine/ui/ProgressBar.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"

#include <benchmark/benchmark.h>

#include <string>

namespace zz {

// Times the UI work with 50 widgets in two styles, retained canvas components and immediate GUI
// calls, with no window opened. Each benchmark builds its own world and sets a screen size by
// hand. The two pass benchmarks run one world frame first, then time only the begin/end pair of
// the UI system; the immediate one calls its callback between the two. The last benchmark times
// whole world frames over the same canvas widgets instead.
class BenchGui : public Behaviour {
    ZZ_COMPONENT(BenchGui, Behaviour)
    void onGUI() override {
        for (int i = 0; i < widgets; ++i) {
            // Rows are 11 apart and 10 high, so they never overlap; the 50th starts at 10 + 11 *
            // 49 = 549 and still fits a screen 720 high.
            const float y = 10.0f + 11.0f * static_cast<float>(i);
            switch (i % 4) {
            case 0: GUI::box(Rect(10, y, 200, 10), "Health"); break;
            case 1: GUI::label(Rect(220, y, 300, 10), "Picked up a Elevator Card!"); break;
            case 2: GUI::drawTexture(Rect(530, y, 64, 10), TextureRef{}); break;
            // The result of the button is added to a member, so the callback uses what the call
            // returns.
            default: clicks += GUI::button(Rect(600, y, 120, 10), "Open") ? 1 : 0; break;
            }
        }
    }
    int widgets = 50;
    int clicks = 0;
};

ZZ_DEFINE_COMPONENT(BenchGui) {}

namespace {

// Cycles through five widget kinds, so a count of 50 gives ten of each.
void addCanvasWidgets(World& world, int count) {
    GameObject* canvas = world.createGameObject("Canvas");
    canvas->addComponent<Canvas>();
    for (int i = 0; i < count; ++i) {
        GameObject* go = world.createGameObject("w" + std::to_string(i), &canvas->transform());
        auto* rt = go->addComponent<RectTransform>();
        rt->setAnchorMin({0, 0});
        rt->setAnchorMax({0, 0});
        rt->setPivot({0, 0});
        rt->setSizeDelta({150, 10});
        // Integer division picks the column, 25 widgets to each: widget 49 lands in column 1, row
        // 24, at (310, 298). The pitch of 12 leaves a gap of 2 between rows.
        rt->setAnchoredPosition({static_cast<float>(10 + (i / 25) * 300), static_cast<float>(10 + (i % 25) * 12)});
        switch (i % 5) {
        case 0: {
            auto* img = go->addComponent<Image>();
            img->setImageType(ImageType::Filled);
            // Only multiples of 5 get here, and they alternate between even and odd: 0 and 10 fill
            // horizontally, 5 and 15 radially.
            img->setFillMethod(i % 2 ? FillMethod::Radial360 : FillMethod::Horizontal);
            img->setFillAmount(0.6f);
            break;
        }
        case 1: go->addComponent<Text>()->setText("Need Elevator Card. Go to find it!"); break;
        case 2: {
            go->addComponent<Button>();
            // The label is a child object of its own, so ten buttons bring the 50 widgets to 60
            // objects below the canvas.
            auto* label = world.createGameObject("Text", &go->transform())->addComponent<Text>();
            label->setText("Resume");
            break;
        }
        case 3: go->addComponent<Slider>()->setValue(0.4f); break;
        default: go->addComponent<ProgressBar>()->setFillAmount(0.7f); break;
        }
    }
}

void BM_CanvasPass50Widgets(benchmark::State& state) {
    World world;
    world.system<Input>().state().setScreenSize(1280, 720);
    addCanvasWidgets(world, 50);
    // Run before the loop so that first-frame work stays out of the measured time.
    world.runFrame(1.0f / 60.0f);
    UiSystem& ui = world.system<UiSystem>();
    for (auto _ : state) {
        ui.beginGui();
        ui.endGui();
    }
}
BENCHMARK(BM_CanvasPass50Widgets)->Unit(benchmark::kMicrosecond);

void BM_ImmediateGui50Calls(benchmark::State& state) {
    World world;
    world.system<Input>().state().setScreenSize(1280, 720);
    auto* gui = world.createGameObject("gui")->addComponent<BenchGui>();
    world.runFrame(1.0f / 60.0f);
    UiSystem& ui = world.system<UiSystem>();
    for (auto _ : state) {
        ui.beginGui();
        // Called by hand because no world frame runs inside this loop.
        gui->onGUI();
        ui.endGui();
    }
}
BENCHMARK(BM_ImmediateGui50Calls)->Unit(benchmark::kMicrosecond);

// The whole frame of a world holding only the 50 canvas widgets (input sampling included).
void BM_FrameWith50CanvasWidgets(benchmark::State& state) {
    World world;
    world.system<Input>().state().setScreenSize(1280, 720);
    addCanvasWidgets(world, 50);
    // The first frame is timed too, unlike in the two benchmarks above.
    for (auto _ : state) world.runFrame(1.0f / 60.0f);
}
BENCHMARK(BM_FrameWith50CanvasWidgets)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zz
