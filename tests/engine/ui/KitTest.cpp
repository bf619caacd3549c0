/*
 * Checks the ready-made HUD parts (group opacity, progress and bullet bars, text, the screen
 * overlay) by setting their properties, running a frame and looking at the vertices that come out.
 * Each part under test gets a distinctive colour, which is how its vertices are told from the
 * rest; bounds of those vertices are pixels with y from the top, while elements are placed with y
 * from the bottom. Setters that only change state, such as fill amounts and counter texts, are
 * checked without a frame. Font styles are also checked against the list of faces the atlas has
 * built.
 */
#include "UiTestWorld.h"
#include "engine/ui/FontAtlas.h"

#include "engine/ui/BulletBar.h"
#include "engine/ui/Image.h"
#include "engine/ui/ProgressBar.h"
#include "engine/ui/ScreenOverlay.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace zz {
namespace {

using test::UiTestWorld;

TEST(CanvasGroup, OpacityMultipliesDownTheTreeAndIsKeptInRange) {
    struct Case {
        float outer, inner;
        bool ignoreParent;
        int expectedAlpha;  // of a fully opaque image, 0..255
    };
    // Alphas multiply down the tree: 0.5 x 0.5 = 0.25, and 0.25 x 255 rounds to 64. With
    // ignoreParent only the inner 0.5 counts, giving 128. Out-of-range values are clamped, so 2
    // acts as 1 and -1 as 0; an expected -1 means that no vertices may appear.
    const Case cases[] = {{1, 1, false, 255}, {0.5f, 1, false, 128}, {0.5f, 0.5f, false, 64},
                          {0.5f, 0.5f, true, 128}, {2.0f, 1, false, 255}, {-1.0f, 1, false, -1}};
    for (const Case& c : cases) {
        UiTestWorld ui;
        GameObject* panel = ui.element("panel", {0, 0}, {100, 100});
        auto* outer = panel->addComponent<CanvasGroup>();
        outer->setAlpha(c.outer);
        EXPECT_GE(outer->alpha(), 0.0f);
        EXPECT_LE(outer->alpha(), 1.0f);
        GameObject* icon = ui.element("icon", {10, 10}, {10, 10}, panel);
        auto* inner = icon->addComponent<CanvasGroup>();
        inner->setAlpha(c.inner);
        inner->setIgnoreParentGroups(c.ignoreParent);
        icon->addComponent<Image>()->setColor(Color(0.2f, 0.4f, 0.6f, 1));
        ui.frame();
        // Vertices are matched on their colour bytes with alpha masked out, because alpha is the
        // value under test and differs from case to case.
        std::vector<int> alphas;
        for (const ImDrawVert& v : ui.vertices())
            if ((v.col & 0x00FFFFFF) == (packColor(Color(0.2f, 0.4f, 0.6f, 1)) & 0x00FFFFFF))
                alphas.push_back(int(v.col >> IM_COL32_A_SHIFT));
        if (c.expectedAlpha < 0) {
            EXPECT_TRUE(alphas.empty()) << "an invisible group draws nothing";
            continue;
        }
        ASSERT_FALSE(alphas.empty());
        // The tolerance of 1 absorbs rounding when opacity is turned into a byte.
        for (int a : alphas) EXPECT_NEAR(a, c.expectedAlpha, 1) << c.outer << " " << c.inner;
    }
}

TEST(ProgressBar, FillsFromTheLeftAndFindsItsChildText) {
    UiTestWorld ui;
    GameObject* go = ui.element("health", {100, 100}, {200, 20});
    auto* bar = go->addComponent<ProgressBar>();
    bar->setColor(Color(0, 0, 0, 1));
    bar->setFillColor(Color(1, 0, 0, 1));
    // The label is added after the bar and never handed to it; bar->text() has to find it among
    // the children.
    GameObject* label = ui.world.createGameObject("Text", &go->transform());
    label->addComponent<Text>();
    bar->setCounts(30, 40);
    EXPECT_FLOAT_EQ(bar->fillAmount(), 0.75f);
    bar->setFillAmount(1.5f);
    EXPECT_EQ(bar->fillAmount(), 1.0f);
    bar->setFillAmount(0.25f);
    ASSERT_NE(bar->text(), nullptr);
    bar->text()->setText("25%");
    ui.frame();
    auto fill = UiTestWorld::bounds(ui.verticesOf(Color(1, 0, 0, 1)));
    // A quarter of the 200 pixel width is 50, so the fill runs from x = 100 to 150.
    EXPECT_NEAR(fill.x0, 100, 0.01);
    EXPECT_NEAR(fill.x1, 150, 0.01);
    // Reading the text through the label shows that bar->text() returned this very component and
    // not another one.
    EXPECT_EQ(label->getComponent<Text>()->text(), "25%");
    // A maximum of 0 must not be divided by; the bar reads as empty instead.
    bar->setCounts(5, 0);
    EXPECT_EQ(bar->fillAmount(), 0.0f) << "no maximum, no fill";
}

TEST(BulletBar, LightsOneCellPerRoundAndKeepsItsTextsUpToDate) {
    UiTestWorld ui;
    GameObject* go = ui.element("bullets", {0, 0}, {300, 20});
    auto* bar = go->addComponent<BulletBar>();
    bar->setFillColor(Color(1, 1, 0, 1));
    auto* clip = ui.world.createGameObject("clip", &go->transform())->addComponent<Text>();
    auto* reserve = ui.world.createGameObject("reserve", &go->transform())->addComponent<Text>();
    bar->setCurrentText(clip);
    bar->setReserveText(reserve);
    bar->setClipSize(30);
    // 20/30 has no exact float value, so turning the amount back into cells has to tolerate a tiny
    // error and still light 20 of 30, not 19 or 21.
    bar->setFillAmount(20.0f / 30.0f);
    bar->setCurrent(20);
    bar->setMaximum(90);
    EXPECT_EQ(bar->litCells(), 20);
    EXPECT_EQ(clip->text(), "20");
    EXPECT_EQ(reserve->text(), "90");
    ui.frame();
    // Lit cells are separate quads of four vertices in the fill colour, so the vertex count gives
    // the number of cells.
    EXPECT_EQ(ui.verticesOf(Color(1, 1, 0, 1)).size(), 20u * 4);
    // A negative count is shown as 0.
    bar->setCurrent(-3);
    EXPECT_EQ(clip->text(), "0");
    // With no clip size there are no cells to divide the bar into, so half of the 300 pixel width
    // is filled in one piece.
    bar->setClipSize(0);
    bar->setFillAmount(0.5f);
    ui.frame();
    auto plain = UiTestWorld::bounds(ui.verticesOf(Color(1, 1, 0, 1)));
    EXPECT_NEAR(plain.width(), 150, 0.01) << "without a clip size it is a plain bar";
}

TEST(Text, IsDrawnInsideItsRectangleWithItsAlignment) {
    UiTestWorld ui;
    // Canvas y 100..150 becomes screen y 450..500, and x runs 100..500; the bounds below are
    // compared with these edges.
    auto* t = ui.element("itemName", {100, 100}, {400, 50})->addComponent<Text>();
    t->setText("Picked up a Elevator Card!");
    t->setColor(Color(0, 1, 0, 1));
    t->setFontSize(26);
    struct Case {
        TextAnchor anchor;
        bool leftEdge, rightEdge;
    };
    for (Case c : {Case{TextAnchor::UpperLeft, true, false}, Case{TextAnchor::MiddleCenter, false, false},
                   Case{TextAnchor::LowerRight, false, true}}) {
        t->setAlignment(c.anchor);
        ui.frame();
        auto b = UiTestWorld::bounds(ui.verticesOf(Color(0, 1, 0, 1)));
        // Guards the edge checks: with little or no text drawn, the bounds would say nothing about
        // alignment.
        ASSERT_GT(b.width(), 100);
        EXPECT_GE(b.x0, 100 - 1);
        EXPECT_LE(b.x1, 500 + 1);
        // Glyphs may reach a few pixels past their line box.
        EXPECT_GE(b.y0, 450 - 3);
        EXPECT_LE(b.y1, 500 + 3);
        // Both flags are compared for equality, so a wrong anchor fails either way: centred text
        // must stay clear of both edges, and left-aligned text must not reach the right one.
        EXPECT_EQ(std::fabs(b.x0 - 100) < 3, c.leftEdge);
        EXPECT_EQ(std::fabs(b.x1 - 500) < 10, c.rightEdge);
    }
}

}  // namespace
}  // namespace zz

namespace zz {
namespace {

TEST(ScreenOverlay, DrawsItsPictureOverTheScreenUntilCleared) {
    test::UiTestWorld ui;
    auto* overlay = ui.world.createGameObject("hurt")->addComponent<ScreenOverlay>();
    // The overlay's colour tints its white sprite, so the picture comes out in exactly this
    // half-transparent red and can be found by it.
    const Color red(1, 0, 0, 0.5f);
    overlay->setColor(red);
    ui.frame();
    EXPECT_TRUE(ui.verticesOf(red).empty()) << "no picture, nothing drawn";
    overlay->setSprite(Sprite::solid(Color::white()));
    ui.frame();
    // Without an inset the picture covers the whole 800 by 600 screen, although the overlay sits
    // on a plain object outside the canvas.
    auto full = test::UiTestWorld::bounds(ui.verticesOf(red));
    EXPECT_NEAR(full.width(), 800, 0.01);
    EXPECT_NEAR(full.height(), 600, 0.01);
    // The inset is x, y, width and height in pixels, with y from the top: 50 is the upper edge.
    overlay->setPixelInset({100, 50, 200, 100});
    ui.frame();
    auto inset = test::UiTestWorld::bounds(ui.verticesOf(red));
    EXPECT_NEAR(inset.x0, 100, 0.01);
    EXPECT_NEAR(inset.y0, 50, 0.01);
    EXPECT_NEAR(inset.width(), 200, 0.01);
    overlay->clear();
    ui.frame();
    EXPECT_TRUE(ui.verticesOf(red).empty());
}

}  // namespace
}  // namespace zz

namespace zz {
namespace {

TEST(Text, BoldAndItalicChangeHowTheLineIsDrawn) {
    test::UiTestWorld ui;
    auto* t = ui.element("label", {100, 100}, {400, 50})->addComponent<Text>();
    t->setText("Documents");
    t->setFontSize(26);
    t->setColor(Color(0, 1, 0, 1));
    // Restyles the one Text and returns its vertices, so the three results differ by style alone.
    auto draw = [&](FontStyle s) {
        t->setFontStyle(s);
        ui.frame();  // asks for the style's font
        ui.frame();  // drawn with it
        return ui.verticesOf(Color(0, 1, 0, 1));
    };
    auto normal = draw(FontStyle::Normal), bold = draw(FontStyle::Bold), italic = draw(FontStyle::Italic);
    // These sizes must match before the loop below, which reads the italic vertices with the
    // normal line's indices.
    ASSERT_EQ(bold.size(), normal.size()) << "one quad a glyph in every style";
    ASSERT_EQ(italic.size(), normal.size());
    // The bold face is heavier and wider.
    EXPECT_GT(UiTestWorld::bounds(bold).width(), 1.05f * UiTestWorld::bounds(normal).width());
    // Italic glyphs are other pictures (slanted by the rasteriser) on the same line.
    int otherPictures = 0;
    // Different texture coordinates mean another picture in the atlas. Some may coincide by
    // chance, so more than half is enough.
    for (size_t i = 0; i < normal.size(); ++i) otherPictures += italic[i].uv.x != normal[i].uv.x;
    EXPECT_GT(otherPictures, int(normal.size()) / 2);
    EXPECT_NEAR(UiTestWorld::bounds(italic).y1, UiTestWorld::bounds(normal).y1, 2.0f);
    // Bold comes from a font file of its own, while italic uses the regular file with the italic
    // flag set; the pairs of file and flag tell them apart.
    std::set<std::pair<std::string, bool>> faces;
    for (const FontAtlas::Key& k : ui.world.system<UiSystem>().fonts().built())
        if (k.pixels == 26) faces.insert({k.file, k.italic});
    EXPECT_TRUE(faces.count({"fonts/DejaVuSans-Bold.ttf", false}));
    EXPECT_TRUE(faces.count({"fonts/DejaVuSans.ttf", true}));
}

}  // namespace
}  // namespace zz
