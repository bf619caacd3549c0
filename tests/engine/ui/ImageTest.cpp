/*
 * Checks the shapes an Image produces for its fill settings, both as drawn vertices and as the raw
 * fan returned by fillShape(). Linear fills go through a full frame and are measured as pixel
 * bounds with y from the top. Radial fills are checked directly on the fan, by covered area and by
 * the angle at which the sweep ends, with y pointing up. The remaining tests cover clamping of the
 * amount and the cases where nothing may be drawn.
 */
#include "UiTestWorld.h"

#include "engine/ui/Image.h"

#include <gtest/gtest.h>

namespace zz {
namespace {

using test::UiTestWorld;

// Sums the triangles that share the fan's first vertex, each as half a cross product. The absolute
// value makes clockwise and anticlockwise fans count alike, and fewer than three vertices give 0.
// The four corners of a 100 by 60 rectangle give 3000 + 3000 = 6000.
double area(const std::vector<Image::Vertex>& fan) {
    double a = 0;
    for (size_t i = 1; i + 1 < fan.size(); ++i) {
        Vector2 u = fan[i].position - fan[0].position, v = fan[i + 1].position - fan[0].position;
        a += 0.5 * std::fabs(double(u.x) * v.y - double(u.y) * v.x);
    }
    return a;
}

TEST(Image, FillAmountIsKeptWithinZeroAndOne) {
    UiTestWorld ui;
    auto* img = ui.element("bar", {0, 0}, {10, 10})->addComponent<Image>();
    img->setFillAmount(1.7f);
    EXPECT_EQ(img->fillAmount(), 1.0f);
    img->setFillAmount(-0.2f);
    EXPECT_EQ(img->fillAmount(), 0.0f);
}

TEST(Image, LinearFillsDrawTheRightPartOfTheRectangle) {
    struct Case {
        FillMethod method;
        int origin;
        float amount;
        float x0, y0, x1, y1;  // expected pixels, top-left origin
    };
    // The image spans x 100..300 and canvas y 100..140, i.e. screen y 460..500.
    const Case cases[] = {
        {FillMethod::Horizontal, 0, 0.25f, 100, 460, 150, 500},
        {FillMethod::Horizontal, 1, 0.25f, 250, 460, 300, 500},
        {FillMethod::Vertical, 0, 0.5f, 100, 480, 300, 500},
        {FillMethod::Vertical, 1, 0.5f, 100, 460, 300, 480},
        {FillMethod::Horizontal, 0, 1.0f, 100, 460, 300, 500},
    };
    // A quarter of the 200 pixel width is 50, so origin 0 gives x 100..150 and origin 1 gives
    // 250..300. Vertically, half of 40 is 20, and origin 0 is the bottom edge: screen y 480..500.
    for (const Case& c : cases) {
        UiTestWorld ui;
        auto* img = ui.element("bar", {100, 100}, {200, 40})->addComponent<Image>();
        img->setColor(Color(1, 0, 0, 1));
        img->setImageType(ImageType::Filled);
        img->setFillMethod(c.method);
        img->setFillOrigin(c.origin);
        img->setFillAmount(c.amount);
        ui.frame();
        auto box = UiTestWorld::bounds(ui.verticesOf(Color(1, 0, 0, 1)));
        EXPECT_NEAR(box.x0, c.x0, 0.01) << int(c.method) << c.origin;
        EXPECT_NEAR(box.y0, c.y0, 0.01) << int(c.method) << c.origin;
        EXPECT_NEAR(box.x1, c.x1, 0.01) << int(c.method) << c.origin;
        EXPECT_NEAR(box.y1, c.y1, 0.01) << int(c.method) << c.origin;
    }
}

TEST(Image, EmptyFillDrawsNothing) {
    UiTestWorld ui;
    auto* img = ui.element("bar", {0, 0}, {100, 10})->addComponent<Image>();
    img->setColor(Color(0, 1, 0, 1));
    img->setImageType(ImageType::Filled);
    img->setFillAmount(0.0f);
    ui.frame();
    EXPECT_TRUE(ui.verticesOf(Color(0, 1, 0, 1)).empty());
}

TEST(Image, RadialFillSweepsItsShareOfATurnFromItsOrigin) {
    UiTestWorld ui;
    auto* img = ui.element("circle", {0, 0}, {100, 60})->addComponent<Image>();
    img->setImageType(ImageType::Filled);
    img->setFillMethod(FillMethod::Radial360);
    const UiRect rect{{0, 0}, {100, 60}};
    const float startDegrees[4] = {-90, 0, 90, 180};  // bottom, right, top, left
    for (int origin = 0; origin < 4; ++origin)
        for (bool cw : {true, false})
            for (float amount : {0.1f, 0.25f, 0.5f, 0.62f, 0.75f, 0.9f, 1.0f}) {
                img->setFillOrigin(origin);
                img->setFillClockwise(cw);
                img->setFillAmount(amount);
                auto shape = img->fillShape(rect);
                ASSERT_GE(shape.size(), 3u);
                // Whole quarters of a turn cover whole quarters of the rectangle.
                if (amount == 0.25f || amount == 0.5f || amount == 0.75f || amount == 1.0f) {
                    // Only whole quarters are proportional to the amount, because the sweep is cut
                    // by the rectangle's straight edges. A tenth of a turn from the bottom covers
                    // about 0.091 of the area, not 0.1.
                    EXPECT_NEAR(area(shape), amount * 6000.0, 0.5) << origin << cw << amount;
                }
                if (amount == 1.0f) continue;
                // The sweep ends at start -+ amount of a turn, measured in the unit square.
                Vector2 d = (shape.back().uv - Vector2(0.5f));
                // The last vertex lies on the closing edge of the sweep, so its direction from the
                // centre (0.5, 0.5) is the end angle.
                float end = glm::degrees(std::atan2(d.y, d.x));
                float expected = startDegrees[origin] + (cw ? -360.0f : 360.0f) * amount;
                // The remainder folds whole turns away. From the top, clockwise by 0.75, the
                // expected angle is 90 - 270 = -180, while atan2 may return 180; both count as the
                // same direction.
                float diff = std::remainder(end - expected, 360.0f);
                EXPECT_NEAR(diff, 0.0f, 0.01f) << origin << cw << amount;
            }
    // A quarter from the top, clockwise, is the upper right quarter.
    img->setFillOrigin(2);
    img->setFillClockwise(true);
    img->setFillAmount(0.25f);
    for (const auto& v : img->fillShape(rect)) {
        EXPECT_GE(v.position.x, 50.0f - 1e-3f);
        EXPECT_GE(v.position.y, 30.0f - 1e-3f);
    }
}

TEST(Image, SwitchedOffOrInactiveImagesAreNotDrawn) {
    UiTestWorld ui;
    GameObject* go = ui.element("icon", {0, 0}, {10, 10});
    auto* img = go->addComponent<Image>();
    img->setColor(Color(0, 0, 1, 1));
    ui.frame();
    EXPECT_FALSE(ui.verticesOf(Color(0, 0, 1, 1)).empty());
    img->setEnabled(false);
    ui.frame();
    EXPECT_TRUE(ui.verticesOf(Color(0, 0, 1, 1)).empty());
    // The image is switched on again so that the last check depends on the inactive canvas object
    // alone.
    img->setEnabled(true);
    ui.canvasObject->setActive(false);
    ui.frame();
    EXPECT_TRUE(ui.verticesOf(Color(0, 0, 1, 1)).empty());
}

}  // namespace
}  // namespace zz
