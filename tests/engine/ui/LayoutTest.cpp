#include "UiTestWorld.h"

#include "engine/ui/Image.h"

#include <gtest/gtest.h>

#include <functional>

namespace zz {
namespace {

using test::UiTestWorld;

UiTestWorld::Box drawnBox(UiTestWorld& ui, Color c) { return UiTestWorld::bounds(ui.verticesOf(c)); }

TEST(Layout, AnchorsPivotPositionAndScalePlaceAnElement) {
    struct Case {
        Vector2 anchorMin, anchorMax, pivot, sizeDelta, position, scale;
        float x0, y0, x1, y1;  // pixels, top-left origin, on an 800 x 600 screen
    };
    const Case cases[] = {
        // centred 100 x 50
        {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {0, 0}, {1, 1}, 350, 275, 450, 325},
        // top-right corner, pivot at its own top-right, 10 px in
        {{1, 1}, {1, 1}, {1, 1}, {100, 50}, {-10, -10}, {1, 1}, 690, 10, 790, 60},
        // stretched over the bottom strip, 20 px high
        {{0, 0}, {1, 0}, {0.5f, 0}, {0, 20}, {0, 0}, {1, 1}, 0, 580, 800, 600},
        // a bar scaled to half its width about a left pivot (the stamina bar)
        {{0, 0}, {0, 0}, {0, 0.5f}, {200, 20}, {100, 100}, {0.5f, 1}, 100, 490, 200, 510},
        // scaled about a centre pivot
        {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 100}, {0, 0}, {2, 0.5f}, 300, 275, 500, 325},
    };
    for (const Case& c : cases) {
        UiTestWorld ui;
        GameObject* go = ui.world.createGameObject("e", &ui.canvasObject->transform());
        auto* rt = go->addComponent<RectTransform>();
        rt->setAnchorMin(c.anchorMin);
        rt->setAnchorMax(c.anchorMax);
        rt->setPivot(c.pivot);
        rt->setSizeDelta(c.sizeDelta);
        rt->setAnchoredPosition(c.position);
        go->transform().setLocalScale({c.scale.x, c.scale.y, 1});
        go->addComponent<Image>()->setColor(Color(1, 0, 1, 1));
        ui.frame();
        auto b = drawnBox(ui, Color(1, 0, 1, 1));
        EXPECT_NEAR(b.x0, c.x0, 0.01);
        EXPECT_NEAR(b.y0, c.y0, 0.01);
        EXPECT_NEAR(b.x1, c.x1, 0.01);
        EXPECT_NEAR(b.y1, c.y1, 0.01);
    }
}

// A canvas under another is part of that one's tree, drawn with it; on its own it is a root,
// drawn by itself. Which it is must follow every change above it, however far up: drawn
// twice or not at all, its picture tells.
TEST(Layout, ACanvasIsDrawnOnceWhateverIsChangedAboveIt) {
    UiTestWorld ui;
    GameObject* top = ui.world.createGameObject("top");
    GameObject* middle = ui.world.createGameObject("middle", &top->transform());
    GameObject* inner = ui.world.createGameObject("inner", &middle->transform());
    inner->addComponent<Canvas>();
    ui.element("picture", {10, 10}, {20, 20}, inner)->addComponent<Image>()->setColor(Color(1, 1, 0, 1));
    struct Step {
        const char* name;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"nothing above it has a canvas", [] {}},
        {"a canvas is added right above it", [&] { middle->addComponent<Canvas>(); }},
        {"that canvas is destroyed", [&] { ui.world.destroy(middle->getComponent<Canvas>()); }},
        {"the top is put under the first canvas",
         [&] { top->transform().setParent(&ui.canvasObject->transform()); }},
        {"another component is added above it", [&] { top->addComponent<CanvasGroup>(); }},
        {"the top is taken out again", [&] { top->transform().setParent(nullptr); }},
        {"its own object is put under the first canvas",
         [&] { inner->transform().setParent(&ui.canvasObject->transform()); }},
        {"and back", [&] { inner->transform().setParent(&middle->transform()); }},
        {"a canvas is added at the top", [&] { top->addComponent<Canvas>(); }},
        {"the middle is moved from under it", [&] { middle->transform().setParent(nullptr); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        ui.frame();  // a destruction takes effect at the end of this frame
        ui.frame();
        EXPECT_EQ(ui.verticesOf(Color(1, 1, 0, 1)).size(), 4u);
    }
}

TEST(Layout, ChildrenFollowTheirParentsScaleAndAnElementWithoutPlacementFillsItsParent) {
    UiTestWorld ui;
    GameObject* panel = ui.element("panel", {100, 100}, {200, 100});
    panel->transform().setLocalScale({0.5f, 1, 1});
    GameObject* fill = ui.world.createGameObject("fill", &panel->transform());
    fill->addComponent<Image>()->setColor(Color(0, 1, 1, 1));
    ui.frame();
    auto b = drawnBox(ui, Color(0, 1, 1, 1));
    EXPECT_NEAR(b.x0, 100, 0.01);
    EXPECT_NEAR(b.x1, 200, 0.01);
    EXPECT_NEAR(b.y0, 400, 0.01);
    EXPECT_NEAR(b.y1, 500, 0.01);
}

TEST(Layout, ReferenceResolutionScalesTheCanvasToTheScreen) {
    UiTestWorld ui;
    ui.canvas->setReferenceResolution({400, 300});  // half the screen: everything doubles
    ui.element("e", {10, 10}, {50, 20})->addComponent<Image>()->setColor(Color(1, 1, 0, 1));
    ui.frame();
    auto b = drawnBox(ui, Color(1, 1, 0, 1));
    EXPECT_NEAR(b.x0, 20, 0.01);
    EXPECT_NEAR(b.x1, 120, 0.01);
    EXPECT_NEAR(b.y1, 580, 0.01);
    EXPECT_NEAR(b.y0, 540, 0.01);
}

TEST(Layout, WorldSpaceCanvasIsProjectedWithTheCamera) {
    UiTestWorld ui;
    ui.canvas->setRenderMode(RenderMode::WorldSpace);
    auto* rt = ui.canvasObject->addComponent<RectTransform>();
    rt->setSizeDelta({100, 100});
    ui.canvasObject->transform().setLocalScale({0.01f, 0.01f, 0.01f});  // a metre-wide panel
    ui.canvasObject->addComponent<Image>()->setColor(Color(0.5f, 0, 0, 1));
    ui.frame();
    EXPECT_TRUE(ui.verticesOf(Color(0.5f, 0, 0, 1)).empty()) << "no camera, no world panels";
    // A camera that maps x and y in -2..2 metres onto the screen.
    glm::mat4 vp(1.0f);
    vp[0][0] = 0.5f;
    vp[1][1] = 0.5f;
    ui.world.system<UiSystem>().setViewProjection(vp);
    ui.frame();
    auto b = drawnBox(ui, Color(0.5f, 0, 0, 1));
    EXPECT_NEAR(b.x0, 300, 0.01);
    EXPECT_NEAR(b.x1, 500, 0.01);
    EXPECT_NEAR(b.y0, 225, 0.01);
    EXPECT_NEAR(b.y1, 375, 0.01);
}

// A world panel is passed over once it and a margin of its own size around it are wholly
// beyond one edge of the view; short of that, or reaching behind the camera, it is drawn.
TEST(Layout, WorldSpaceCanvasOutOfViewIsNotDrawn) {
    struct Case {
        const char* where;
        Vector3 position;
        bool drawn;
    };
    // The camera of the test above: x and y in -2..2 metres on screen; the panel is a metre wide.
    const Case cases[] = {
        {"in the middle", {0, 0, 0}, true},
        {"half out on the right", {2.2f, 0, 0}, true},
        {"out on the right within its margin", {3.2f, 0, 0}, true},
        {"beyond the right edge", {4.2f, 0, 0}, false},
        {"beyond the left edge", {-4.2f, 0, 0}, false},
        {"above the top edge", {0, 4.2f, 0}, false},
        {"below the bottom edge", {0, -4.2f, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        UiTestWorld ui;
        ui.canvas->setRenderMode(RenderMode::WorldSpace);
        auto* rt = ui.canvasObject->addComponent<RectTransform>();
        rt->setSizeDelta({100, 100});
        ui.canvasObject->transform().setLocalScale({0.01f, 0.01f, 0.01f});
        ui.canvasObject->transform().setPosition(c.position);
        ui.canvasObject->addComponent<Image>()->setColor(Color(0.5f, 0, 0, 1));
        glm::mat4 vp(1.0f);
        vp[0][0] = 0.5f;
        vp[1][1] = 0.5f;
        ui.world.system<UiSystem>().setViewProjection(vp);
        ui.frame();
        EXPECT_EQ(!ui.verticesOf(Color(0.5f, 0, 0, 1)).empty(), c.drawn);
    }
}

// What an element shows follows its components from frame to frame: a graphic or a group
// added after it was first drawn, or taken away again.
TEST(Layout, AnElementShowsWhatItsComponentsAreNow) {
    UiTestWorld ui;
    GameObject* e = ui.element("e", {10, 10}, {50, 20});
    const Color red(1, 0, 0, 1);
    ui.frame();
    EXPECT_TRUE(ui.verticesOf(red).empty());
    auto* image = e->addComponent<Image>();
    image->setColor(red);
    ui.frame();
    EXPECT_FALSE(ui.verticesOf(red).empty()) << "a graphic added later is drawn";
    auto* group = e->addComponent<CanvasGroup>();
    group->setAlpha(0.0f);
    ui.frame();
    EXPECT_TRUE(ui.verticesOf(red).empty()) << "a transparent group added later hides it";
    ui.world.destroy(group);
    ui.frame();  // destroyed at the end of this frame
    ui.frame();
    EXPECT_FALSE(ui.verticesOf(red).empty()) << "the group taken away shows it again";
    ui.world.destroy(image);
    ui.frame();
    ui.frame();
    EXPECT_TRUE(ui.verticesOf(red).empty()) << "the graphic taken away is not drawn";
}

}  // namespace
}  // namespace zz
