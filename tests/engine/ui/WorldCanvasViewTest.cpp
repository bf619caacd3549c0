// World-space canvases and the view: a panel wholly out of view is passed over (not laid
// out, hit-tested or drawn) and is right again the very frame it comes back; screen-space
// canvases never are; a canvas can leave work to the frames it is seen in; headless, the
// canvases are hit-tested but painted only when asked, and a world panel nothing paints is
// laid out only where the pointer, or a question about a point, may meet it.
#include "UiTestWorld.h"

#include "engine/core/Fields.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <string>

namespace zz {

// Moves another element when pressed: a pointer handler that changes the layout.
class LayoutMover : public Selectable {
    ZZ_COMPONENT(LayoutMover, Selectable)
    void pointerDown(const PointerEvent&) override {
        if (target) target->setAnchoredPosition(to);
    }
    RectTransform* target = nullptr;
    Vector2 to{0.0f};
};

ZZ_DEFINE_COMPONENT(LayoutMover) {}

namespace {

using test::UiTestWorld;

const Color kPanel(0.25f, 0.5f, 0.75f, 1.0f);
constexpr float kFar = 100.0f;

// A camera at the origin looking down -z, 60 degrees high, on the 800 x 600 screen.
glm::mat4 cameraView() {
    return glm::perspective(glm::radians(60.0f), 800.0f / 600.0f, 0.1f, kFar) *
           glm::lookAt(glm::vec3(0.0f), glm::vec3(0, 0, -1), glm::vec3(0, 1, 0));
}

// Where a world point lands on the screen (pixels, top-left origin).
Vector2 onScreen(const glm::mat4& vp, Vector3 p) {
    const glm::vec4 c = vp * glm::vec4(p, 1.0f);
    return {(c.x / c.w * 0.5f + 0.5f) * 800.0f, (0.5f - c.y / c.w * 0.5f) * 600.0f};
}

// A world panel a metre wide and 20 cm high (100 x 20 units at 1 cm), facing the camera,
// drawn by a child that fills it.
struct WorldPanel {
    explicit WorldPanel(UiTestWorld& ui) : ui(ui) {
        ui.canvas->setRenderMode(RenderMode::WorldSpace);
        rect = ui.canvasObject->addComponent<RectTransform>();
        rect->setSizeDelta({100, 20});
        ui.canvasObject->transform().setLocalScale(Vector3(0.01f));
        fill = ui.world.createGameObject("Fill", &ui.canvasObject->transform());
        fillRect = fill->addComponent<RectTransform>();
        fillRect->setAnchorMin({0, 0});
        fillRect->setAnchorMax({1, 1});
        fillRect->setSizeDelta({0, 0});
        fill->addComponent<Image>()->setColor(kPanel);
        ui.world.system<UiSystem>().setViewProjection(cameraView());
    }
    void at(Vector3 p) { ui.canvasObject->transform().setPosition(p); }
    bool drawn() const { return !ui.verticesOf(kPanel).empty(); }
    // The pixels the panel at `p` covers: the projection of its corners.
    static UiTestWorld::Box expected(Vector3 p) {
        UiTestWorld::Box b;
        for (float x : {-0.5f, 0.5f})
            for (float y : {-0.1f, 0.1f}) {
                const Vector2 s = onScreen(cameraView(), p + Vector3(x, y, 0));
                b.x0 = std::min(b.x0, s.x);
                b.x1 = std::max(b.x1, s.x);
                b.y0 = std::min(b.y0, s.y);
                b.y1 = std::max(b.y1, s.y);
            }
        return b;
    }
    UiTestWorld& ui;
    RectTransform* rect;
    GameObject* fill;
    RectTransform* fillRect;
};

void expectBox(const UiTestWorld::Box& got, const UiTestWorld::Box& want) {
    EXPECT_NEAR(got.x0, want.x0, 0.05f);
    EXPECT_NEAR(got.x1, want.x1, 0.05f);
    EXPECT_NEAR(got.y0, want.y0, 0.05f);
    EXPECT_NEAR(got.y1, want.y1, 0.05f);
}

struct ViewCase {
    const char* name;
    Vector3 position;
    bool drawn;
};

class WorldCanvasView : public ::testing::TestWithParam<ViewCase> {};

// Half the view is 3.85 m wide at 5 m; the panel is a metre wide and counts as in view while
// its margin of its own size around it is.
const ViewCase kViewCases[] = {
    {"InFront", {0, 0, -5}, true},
    {"PartlyOverTheRightEdge", {4.0f, 0, -5}, true},
    {"BesideWithinItsMargin", {4.9f, 0, -5}, true},
    {"BesideBeyondItsMargin", {7.0f, 0, -5}, false},
    {"AboveTheView", {0, 6.0f, -5}, false},
    {"BehindTheCamera", {0, 0, 5}, false},
    {"JustBehindTheCameraReachingBeside", {0.4f, 0, 0.05f}, false},
    {"FarButShortOfTheFarPlane", {0, 0, -90}, true},
    {"BeyondTheFarPlane", {0, 0, -150}, false},
};

TEST_P(WorldCanvasView, APanelOutOfViewIsPassedOverAndIsRightTheFrameItComesBack) {
    const ViewCase& c = GetParam();
    UiTestWorld ui;
    WorldPanel panel(ui);
    panel.at({0, 0, -5});
    ui.frame();
    ASSERT_TRUE(panel.drawn());
    ASSERT_EQ(panel.fillRect->rect().size(), Vector2(100, 20));

    panel.at(c.position);
    ui.frame();
    EXPECT_EQ(panel.drawn(), c.drawn);
    if (c.drawn) expectBox(UiTestWorld::bounds(ui.verticesOf(kPanel)), WorldPanel::expected(c.position));

    // While it is out of view its tree is not laid out: a change waits for the frame it is
    // seen in, and shows in that very frame.
    panel.rect->setSizeDelta({100, 40});
    ui.frame();
    EXPECT_EQ(panel.fillRect->rect().size(), c.drawn ? Vector2(100, 40) : Vector2(100, 20));
    panel.rect->setSizeDelta({100, 20});
    ui.frame();

    const Vector3 back(1.0f, 0.5f, -4.0f);
    panel.at(back);
    ui.frame();
    ASSERT_TRUE(panel.drawn());
    EXPECT_EQ(panel.fillRect->rect().size(), Vector2(100, 20));
    expectBox(UiTestWorld::bounds(ui.verticesOf(kPanel)), WorldPanel::expected(back));
}

INSTANTIATE_TEST_SUITE_P(Places, WorldCanvasView, ::testing::ValuesIn(kViewCases),
                         [](const ::testing::TestParamInfo<ViewCase>& info) { return std::string(info.param.name); });

// A screen-space canvas is drawn and hit-tested whatever the camera looks at.
TEST(WorldCanvasViewScreen, AScreenSpaceCanvasIsNeverPassedOver) {
    UiTestWorld ui;
    auto* button = ui.element("Button", {100, 100}, {200, 50})->addComponent<Button>();
    button->setColor(kPanel);
    int checks = 0;
    ui.canvas->setInViewCheck(*ui.canvas, [&] {
        ++checks;
        return false;
    });
    for (const glm::mat4& vp : {cameraView(), glm::translate(cameraView(), glm::vec3(0, 0, 1000))}) {
        ui.world.system<UiSystem>().setViewProjection(vp);
        ui.frame();
        EXPECT_FALSE(ui.verticesOf(kPanel).empty());
        EXPECT_EQ(ui.world.system<UiSystem>().controlAt({200, 475}), button);
    }
    ui.world.system<UiSystem>().clearViewProjection();
    ui.frame();
    EXPECT_FALSE(ui.verticesOf(kPanel).empty()) << "nor does it need a camera";
    EXPECT_EQ(checks, 0) << "the in-view check is for world panels";
}

// The pointer finds a control on a world panel in view, and nothing where a panel out of
// view would land; another panel in view still works beside it.
TEST(WorldCanvasViewHits, APanelOutOfViewTakesNoPointer) {
    UiTestWorld ui;
    WorldPanel panel(ui);
    auto* button = panel.fill->addComponent<Button>();
    GameObject* otherObject = ui.world.createGameObject("Other Canvas");
    auto* other = otherObject->addComponent<Canvas>();
    other->setRenderMode(RenderMode::WorldSpace);
    otherObject->addComponent<RectTransform>()->setSizeDelta({100, 20});
    otherObject->transform().setLocalScale(Vector3(0.01f));
    otherObject->transform().setPosition({-1.5f, -1.0f, -5.0f});
    auto* otherButton = otherObject->addComponent<Button>();
    UiSystem& system = ui.world.system<UiSystem>();

    const Vector3 inView(0, 0, -5);
    panel.at(inView);
    ui.frame();
    const Vector2 centre = onScreen(cameraView(), inView);
    const Vector2 otherCentre = onScreen(cameraView(), {-1.5f, -1.0f, -5.0f});
    EXPECT_EQ(system.controlAt(centre), button);
    EXPECT_EQ(system.controlAt(otherCentre), otherButton);
    EXPECT_EQ(system.controlAt({5, 5}), nullptr);

    for (Vector3 away : {Vector3(0, 0, 5), Vector3(9, 0, -5)}) {
        panel.at(away);
        ui.frame();
        for (float y = 2; y < 600; y += 8)
            for (float x = 2; x < 800; x += 8) {
                Selectable* hit = system.controlAt({x, y});
                ASSERT_TRUE(hit == nullptr || hit == otherButton) << x << ", " << y;
            }
        EXPECT_EQ(system.controlAt(otherCentre), otherButton);
    }
}

// On a panel turned away from the camera, each of several controls is found where it is
// drawn, the nearest end as the farthest.
TEST(WorldCanvasViewHits, EveryControlOfATurnedPanelIsFoundWhereItIsDrawn) {
    UiTestWorld ui;
    WorldPanel panel(ui);
    panel.at({0.3f, 0.2f, -3.0f});
    ui.canvasObject->transform().setRotation(math::euler(20.0f, 60.0f, 0.0f));
    panel.fill->getComponent<Image>()->setRaycastTarget(false);  // the controls alone take the pointer
    struct Control {
        Vector2 min;
        Color color;
        Button* button = nullptr;
    };
    Control controls[] = {{{0, 0}, Color(1, 0, 0, 1)}, {{45, 5}, Color(0, 1, 0, 1)}, {{90, 10}, Color(0, 0, 1, 1)}};
    for (Control& c : controls) {
        GameObject* e = ui.world.createGameObject("Control", &ui.canvasObject->transform());
        auto* rt = e->addComponent<RectTransform>();
        rt->setAnchorMin({0, 0});
        rt->setAnchorMax({0, 0});
        rt->setPivot({0, 0});
        rt->setSizeDelta({10, 10});
        rt->setAnchoredPosition(c.min);
        c.button = e->addComponent<Button>();
        c.button->setColor(c.color);
    }
    ui.frame();
    for (const Control& c : controls) {
        const auto b = UiTestWorld::bounds(ui.verticesOf(c.color));
        ASSERT_LT(b.x0, b.x1);
        EXPECT_EQ(ui.world.system<UiSystem>().controlAt({(b.x0 + b.x1) * 0.5f, (b.y0 + b.y1) * 0.5f}), c.button);
    }
}

// A world panel's in-view check runs in the frames the panel may be seen only, before it is
// laid out, and decides whether it shows; it stops with its owner.
TEST(WorldCanvasViewCheck, TheInViewCheckRunsOnlyWhileThePanelMayBeSeen) {
    UiTestWorld ui;
    WorldPanel panel(ui);
    GameObject* ownerObject = ui.world.createGameObject("Owner");
    auto* owner = ownerObject->addComponent<Image>();
    int checks = 0;
    bool show = true;
    Vector3 moveTo{0.0f};
    ui.canvas->setInViewCheck(*owner, [&] {
        ++checks;
        panel.at(moveTo);  // what the check does counts already this frame
        return show;
    });
    struct Step {
        const char* what;
        Vector3 from, to;
        bool show;
        int checks;
        bool drawn;
    };
    const Step steps[] = {
        {"in view", {0, 0, -5}, {0, 0, -5}, true, 1, true},
        {"behind the camera", {0, 0, 5}, {0, 0, 5}, true, 0, false},
        {"moved into view by the check", {0, 0, -5}, {0, 0.5f, -5}, true, 1, true},
        {"near the view, moved out by the check", {4.9f, 0, -5}, {9, 0, -5}, true, 1, false},
        {"in view, the check says hidden", {0, 0, -5}, {0, 0, -5}, false, 1, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        panel.at(s.from);
        moveTo = s.to;
        show = s.show;
        checks = 0;
        ui.frame();
        EXPECT_EQ(checks, s.checks);
        EXPECT_EQ(panel.drawn(), s.drawn);
        if (s.drawn) expectBox(UiTestWorld::bounds(ui.verticesOf(kPanel)), WorldPanel::expected(s.to));
        if (!s.drawn) EXPECT_EQ(ui.world.system<UiSystem>().controlAt(onScreen(cameraView(), s.to)), nullptr);
    }
    ui.world.destroy(owner);
    ui.frame();
    show = false;
    checks = 0;
    panel.at({0, 0, -5});
    moveTo = {0, 0, -5};
    ui.frame();
    EXPECT_EQ(checks, 0);
    EXPECT_TRUE(panel.drawn());
}

// A pointer handler that runs after the layout makes the pass lay out again; a panel its
// check hid stays hidden for that frame, and the check is not asked twice.
TEST(WorldCanvasViewCheck, APanelHiddenByItsCheckStaysHiddenWhenAPointerHandlerRuns) {
    UiTestWorld ui;
    WorldPanel panel(ui);
    panel.at({0, 0, -5});
    int checks = 0;
    ui.canvas->setInViewCheck(*ui.canvas, [&] {
        ++checks;
        return false;
    });
    GameObject* screenObject = ui.world.createGameObject("Screen Canvas");
    screenObject->addComponent<Canvas>();
    GameObject* moverObject = ui.world.createGameObject("Mover", &screenObject->transform());
    auto* rt = moverObject->addComponent<RectTransform>();
    rt->setAnchorMin({0, 0});
    rt->setAnchorMax({0, 0});
    rt->setPivot({0, 0});
    rt->setSizeDelta({50, 50});
    auto* mover = moverObject->addComponent<LayoutMover>();
    mover->target = rt;
    mover->to = {10, 10};
    ui.frame();
    ASSERT_EQ(checks, 1);
    checks = 0;
    ui.pointerAt(25, 575);
    ui.world.system<Input>().state().feedMouseButton(0, true);
    ui.frame();
    EXPECT_EQ(rt->anchoredPosition(), Vector2(10, 10)) << "the handler ran";
    EXPECT_EQ(checks, 1);
    EXPECT_FALSE(panel.drawn());
}

// Whether the last frame's view may see a world panel, however it is turned.
TEST(WorldCanvasViewCheck, MayBeSeenFollowsTheLastView) {
    UiTestWorld ui;
    WorldPanel panel(ui);
    UiSystem& system = ui.world.system<UiSystem>();
    struct Case {
        Vector3 at;
        bool seen;
    };
    for (const Case& c : {Case{{0, 0, -5}, true}, Case{{4.9f, 0, -5}, true}, Case{{0, 0, 5}, false},
                          Case{{9, 0, -5}, false}, Case{{0, 0, -150}, false}}) {
        panel.at(c.at);
        EXPECT_EQ(system.mayBeSeen(*ui.canvas), c.seen) << c.at.x << " " << c.at.z;
    }
    system.clearViewProjection();
    panel.at({0, 0, 5});
    EXPECT_TRUE(system.mayBeSeen(*ui.canvas)) << "without a view, anything may be";
}

// A pointer handler that moves an element shows in the frame it ran: the draw pass lays out
// again after it.
TEST(WorldCanvasViewPointer, ALayoutChangedByAPointerHandlerIsDrawnThatFrame) {
    UiTestWorld ui;
    GameObject* moved = ui.element("Moved", {500, 100}, {50, 50});
    moved->addComponent<Image>()->setColor(kPanel);
    auto* mover = ui.element("Mover", {100, 100}, {200, 50})->addComponent<LayoutMover>();
    mover->target = moved->getComponent<RectTransform>();
    mover->to = {600, 300};
    ui.frame();
    EXPECT_NEAR(UiTestWorld::bounds(ui.verticesOf(kPanel)).x0, 500, 0.01);
    ui.pointerAt(200, 475);
    ui.world.system<Input>().state().feedMouseButton(0, true);
    ui.frame();
    const auto b = UiTestWorld::bounds(ui.verticesOf(kPanel));
    EXPECT_NEAR(b.x0, 600, 0.01);
    EXPECT_NEAR(b.y1, 300, 0.01);
    EXPECT_EQ(mover->target->rect().size(), Vector2(50, 50));
}

// Without a GPU and unasked, the canvases are not painted, but everything else is as when
// they are: the layout, hit testing and pointer events.
TEST(WorldCanvasViewHeadless, HeadlessTheCanvasesAreLaidOutAndHitTestedButNotPainted) {
    for (bool paint : {true, false}) {
        SCOPED_TRACE(paint ? "painted" : "not painted");
        UiTestWorld ui;
        ui.world.system<UiSystem>().setPaintWithoutGpu(paint);
        GameObject* e = ui.element("Button", {100, 100}, {200, 50});
        auto* button = e->addComponent<Button>();
        button->setColor(kPanel);
        ui.frame();
        EXPECT_EQ(ui.verticesOf(kPanel).empty(), !paint);
        EXPECT_EQ(e->getComponent<RectTransform>()->rect().size(), Vector2(200, 50));
        EXPECT_EQ(ui.world.system<UiSystem>().controlAt({200, 475}), button);
        ui.pointerAt(200, 475);
        ui.frame();
        EXPECT_TRUE(button->hovered());
    }
}

// Headless and unpainted, a world panel is laid out only when the pointer comes near it or
// someone asks for a control where it may be; its in-view check runs every frame all the
// same, and what the pointer finds and does there is as when it is painted.
TEST(WorldCanvasViewHeadless, AnUnpaintedWorldPanelWaitsForThePointerYetAnswersAsWhenPainted) {
    struct Seen {
        Selectable* under;
        bool hovered;
        float value;
        Vector2 fillSize;
    };
    std::vector<Seen> seen[2];
    std::vector<int> checks[2];
    for (int paint : {1, 0}) {
        SCOPED_TRACE(paint ? "painted" : "not painted");
        UiTestWorld ui;
        ui.world.system<UiSystem>().setPaintWithoutGpu(paint);
        WorldPanel panel(ui);
        panel.at({0, 0, -5});
        auto* slider = panel.fill->addComponent<Slider>();
        int calls = 0;
        ui.canvas->setInViewCheck(*ui.canvas, [&] {
            ++calls;
            return true;
        });
        UiSystem& system = ui.world.system<UiSystem>();
        const UiTestWorld::Box box = WorldPanel::expected({0, 0, -5});
        const Vector2 centre((box.x0 + box.x1) * 0.5f, (box.y0 + box.y1) * 0.5f);
        auto note = [&](Vector2 at) {
            seen[paint].push_back(
                {system.controlAt(at), slider->hovered(), slider->value(), panel.fillRect->rect().size()});
            checks[paint].push_back(calls);
        };
        ui.pointerAt(5, 5);
        ui.frame();
        note({5, 5});
        note(centre);  // asked about, the panel is laid out then
        panel.rect->setSizeDelta({100, 40});
        ui.frame();
        note({5, 5});
        ui.pointerAt(centre.x, centre.y);
        ui.frame();
        note(centre);
        // Pressed a quarter along, dragged to three quarters and let go over there.
        const float y = centre.y;
        ui.pointerAt(box.x0 + 0.25f * box.width(), y);
        system.world().system<Input>().state().feedMouseButton(0, true);
        ui.frame();
        note({5, 5});
        ui.pointerAt(box.x0 + 0.75f * box.width(), y);
        ui.frame();
        ui.pointerAt(700, 500);  // dragged on, off the panel
        ui.frame();
        note({700, 500});
        system.world().system<Input>().state().feedMouseButton(0, false);
        ui.frame();
        note({700, 500});
        ui.frame();
        note({700, 500});
    }
    ASSERT_EQ(seen[0].size(), seen[1].size());
    for (size_t i = 0; i < seen[0].size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[0][i].under != nullptr, seen[1][i].under != nullptr);
        EXPECT_EQ(seen[0][i].hovered, seen[1][i].hovered);
        EXPECT_EQ(seen[0][i].value, seen[1][i].value);
        EXPECT_EQ(seen[0][i].fillSize, seen[1][i].fillSize) << "a rectangle asked for is laid out then";
    }
    EXPECT_NEAR(seen[0][5].value, 1.0f, 1e-6f) << "dragged past the end";
    EXPECT_EQ(seen[1][1].fillSize, Vector2(100, 20));
    EXPECT_EQ(seen[1][2].fillSize, Vector2(100, 40));
    EXPECT_EQ(checks[1], (std::vector<int>{1, 1, 2, 3, 4, 6, 7, 8}));
    EXPECT_EQ(checks[0], checks[1]) << "the in-view check runs as when painted: what it does is the world's state";
}

// An in-view check that moves an unpainted panel under the pointer, or its parent, has it
// laid out and hovered that very frame; one that only turns it leaves it where it was.
TEST(WorldCanvasViewHeadless, AnUnpaintedPanelMovedUnderThePointerByItsCheckIsHoveredAtOnce) {
    struct Case {
        const char* what;
        bool moveParent;
        bool turnOnly;
        bool hovered;
    };
    for (const Case& c : {Case{"moved", false, false, true}, Case{"its parent moved", true, false, true},
                          Case{"turned only", false, true, false}}) {
        SCOPED_TRACE(c.what);
        UiTestWorld ui;
        ui.world.system<UiSystem>().setPaintWithoutGpu(false);
        GameObject* holder = ui.world.createGameObject("Holder");
        WorldPanel panel(ui);
        ui.canvasObject->transform().setParent(&holder->transform());
        auto* button = panel.fill->addComponent<Button>();
        const Vector3 near(4.9f, 0, -5);  // in view by its margin, the pointer far from it
        panel.at(near);
        ui.canvas->setInViewCheck(*ui.canvas, [&] {
            if (c.turnOnly) ui.canvasObject->transform().setRotation(math::euler(0.0f, 10.0f, 0.0f));
            else if (c.moveParent) holder->transform().setPosition(Vector3(0, 0, -5) - near);
            else panel.at({0, 0, -5});
            return true;
        });
        const Vector2 centre = onScreen(cameraView(), {0, 0, -5});
        ui.pointerAt(centre.x, centre.y);
        ui.frame();
        EXPECT_EQ(button->hovered(), c.hovered);
    }
}

// A grid of pointer places over panels in several poses (turned, partly off the screen,
// reaching round the camera, one in front of another): headless and unpainted the pointer
// finds the very control it finds on painted panels, and so does a question about another
// point.
TEST(WorldCanvasViewHeadless, UnpaintedPanelsAreFoundWhereverPaintedOnesAre) {
    struct Pose {
        Vector3 at;
        Vector3 euler;
    };
    static const Pose poses[] = {{{0.3f, 0.2f, -3.0f}, {20, 60, 0}},
                          {{3.6f, 2.4f, -5.0f}, {0, 0, 30}},
                          {{0.0f, -0.1f, -0.4f}, {0, 10, 0}},
                          {{-0.2f, 0.0f, -2.0f}, {0, 0, 0}}};
    struct Scene {
        explicit Scene(bool paint) {
            ui.world.system<UiSystem>().setPaintWithoutGpu(paint);
            ui.world.system<UiSystem>().setViewProjection(cameraView());
            ui.canvasObject->setActive(false);
            for (const Pose& pose : poses) {
                GameObject* o = ui.world.createGameObject("Panel");
                auto* c = o->addComponent<Canvas>();
                c->setRenderMode(RenderMode::WorldSpace);
                o->addComponent<RectTransform>()->setSizeDelta({100, 20});
                o->transform().setLocalScale(Vector3(0.01f));
                o->transform().setPosition(pose.at);
                o->transform().setRotation(math::euler(pose.euler.x, pose.euler.y, pose.euler.z));
                // Three on the panel, two out at opposite corners of what it may show (a
                // panel's size beyond its edges).
                for (Vector2 min :
                     {Vector2(0, 0), Vector2(45, 0), Vector2(90, 0), Vector2(-100, -20), Vector2(180, 30)}) {
                    GameObject* e = ui.world.createGameObject("Control", &o->transform());
                    auto* rt = e->addComponent<RectTransform>();
                    rt->setAnchorMin({0, 0});
                    rt->setAnchorMax({0, 0});
                    rt->setPivot({0, 0});
                    rt->setSizeDelta(min.x < 0 || min.x > 100 ? Vector2(20, 10) : Vector2(10, 20));
                    rt->setAnchoredPosition(min);
                    controls.push_back(e->addComponent<Button>());
                }
            }
        }
        int index(const Selectable* s) const {
            for (size_t i = 0; i < controls.size(); ++i)
                if (controls[i] == s) return static_cast<int>(i);
            return -1;
        }
        UiTestWorld ui;
        std::vector<Button*> controls;
    };
    Scene painted(true), unpainted(false);
    int found = 0;
    for (float y = 3; y < 600; y += 12)
        for (float x = 3; x < 800; x += 12) {
            Vector2 asked(800 - x, 600 - y);
            for (Scene* s : {&painted, &unpainted}) {
                s->ui.pointerAt(x, y);
                s->ui.frame();
            }
            auto hovered = [](const Scene& s) {
                for (size_t i = 0; i < s.controls.size(); ++i)
                    if (s.controls[i]->hovered()) return static_cast<int>(i);
                return -1;
            };
            ASSERT_EQ(hovered(painted), hovered(unpainted)) << x << ", " << y;
            ASSERT_EQ(painted.index(painted.ui.world.system<UiSystem>().controlAt(asked)),
                      unpainted.index(unpainted.ui.world.system<UiSystem>().controlAt(asked)))
                << asked.x << ", " << asked.y;
            found += hovered(painted) >= 0;
        }
    EXPECT_GT(found, 100) << "the grid meets the controls";
}

}  // namespace
}  // namespace zz
