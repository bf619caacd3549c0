// TrueType text: accented Latin text has its glyphs, sizes follow the window's scale into the
// atlas, and in a real window the glyphs come out crisp at two window sizes (screenshots).
#include "UiTestWorld.h"

#include "engine/core/Log.h"
#include "engine/ui/FontAtlas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <stb_image_write.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace zz {
namespace {

const char* kAccented = "\xC3\x87" "a br\xC3\xBB" "le \xE2\x80\x94 \xC3\xA9nergie";  // Ça brûle — énergie

// Glyph heights of the last pass: the tallest quad of one colour.
float tallestGlyph(const test::UiTestWorld& ui, Color c) {
    auto vs = ui.verticesOf(c);
    float tallest = 0;
    for (size_t i = 0; i + 3 < vs.size(); i += 4) tallest = std::max(tallest, vs[i + 2].pos.y - vs[i].pos.y);
    return tallest;
}

TEST(Fonts, AccentedTextHasItsOwnGlyphsInTheFace) {
    test::UiTestWorld ui;
    auto* t = ui.element("note", {10, 10}, {700, 80})->addComponent<Text>();
    t->setText(kAccented);
    t->setFontSize(32);
    ui.frame();
    ui.frame();
    ImFont* font = ui.world.system<UiSystem>().fonts().font({}, FontStyle::Normal, 32);
    ASSERT_TRUE(font);
    EXPECT_FLOAT_EQ(font->FontSize, 32.0f);
    for (ImWchar c : {0x00C7, 0x00FB, 0x2014, 0x00E9, 0x0152, 0x017E, 0x00DF, 0x20AC}) {
        const ImFontGlyph* g = font->FindGlyphNoFallback(c);
        ASSERT_TRUE(g) << "U+" << std::hex << c;
        EXPECT_TRUE(g->Visible) << "U+" << std::hex << c;
    }
    // Every glyph of the line is drawn, none falls back to the replacement box.
    EXPECT_EQ(ui.verticesOf(Color::white()).size(), 4u * 15u) << "15 visible glyphs, spaces are not drawn";
}

TEST(Fonts, TextFollowsTheWindowScaleIntoTheAtlasAndOldSizesLeaveIt) {
    test::UiTestWorld ui;
    ui.canvas->setReferenceResolution({800, 600});
    auto* t = ui.element("hud", {10, 10}, {700, 80})->addComponent<Text>();
    t->setText("HEALTH 100");
    t->setFontSize(20);
    ui.frame();
    const float small = tallestGlyph(ui, Color::white());
    ui.world.system<Input>().state().setScreenSize(1600, 1200);  // twice the window
    ui.frame();  // canvas text has its new size in the first frame
    const float large = tallestGlyph(ui, Color::white());
    EXPECT_NEAR(large / small, 2.0f, 0.15f);
    ImFont* font = ui.world.system<UiSystem>().fonts().font({}, FontStyle::Normal, 40);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->FontSize, 40.0f);
    auto sizes = [&] {
        std::vector<int> out;
        for (const FontAtlas::Key& k : ui.world.system<UiSystem>().fonts().built()) out.push_back(k.pixels);
        return out;
    };
    EXPECT_NE(std::find(sizes().begin(), sizes().end(), 40), sizes().end()) << "rasterised at 40 pixels, not scaled";
    for (int i = 0; i < 650; ++i) ui.frame();
    t->setFontSize(21);  // a new size rebuilds the atlas; 20 x 1 was not drawn for long
    ui.frame();
    ui.frame();
    const auto now = sizes();
    EXPECT_EQ(std::find(now.begin(), now.end(), 20), now.end());
    EXPECT_NE(std::find(now.begin(), now.end(), 42), now.end());
}

// Text nobody paints asks the atlas for nothing; the first frame it is painted in, it is
// drawn from its own size already, as in every frame after.
TEST(Fonts, UnpaintedTextAsksForNoSizeAndIsCrispTheFirstFrameItIsPainted) {
    test::UiTestWorld ui;
    UiSystem& system = ui.world.system<UiSystem>();
    system.setPaintWithoutGpu(false);
    auto* t = ui.element("hud", {10, 10}, {700, 80})->addComponent<Text>();
    t->setText("AMMO 37");
    t->setFontSize(37);
    auto has37 = [&] {
        for (const FontAtlas::Key& k : system.fonts().built())
            if (k.pixels == 37) return true;
        return false;
    };
    const int builds = system.fonts().builds();
    ui.frame();
    ui.frame();
    EXPECT_FALSE(has37());
    EXPECT_EQ(system.fonts().builds(), builds);
    system.setPaintWithoutGpu(true);
    ui.frame();
    EXPECT_TRUE(has37());
    const auto first = ui.verticesOf(Color::white());
    ui.frame();
    const auto next = ui.verticesOf(Color::white());
    ASSERT_FALSE(first.empty());
    ASSERT_EQ(first.size(), next.size());
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].pos.x, next[i].pos.x);
        EXPECT_EQ(first[i].pos.y, next[i].pos.y);
        EXPECT_EQ(first[i].uv.x, next[i].uv.x);
        EXPECT_EQ(first[i].uv.y, next[i].uv.y);
    }
}

TEST(Fonts, FacesAreChosenByFileAndAMissingOneFallsBackWithALogLine) {
    test::UiTestWorld ui;
    auto* t = ui.element("code", {10, 10}, {700, 80})->addComponent<Text>();
    t->setText("iiiii");
    t->setFontSize(24);
    ui.frame();
    ui.frame();
    const float sans = test::UiTestWorld::bounds(ui.verticesOf(Color::white())).width();
    t->setFont("fonts/DejaVuSansMono.ttf");
    ui.frame();
    ui.frame();
    const float mono = test::UiTestWorld::bounds(ui.verticesOf(Color::white())).width();
    EXPECT_GT(mono, 1.5f * sans) << "a monospaced i is as wide as any letter";
    Log::clear();
    t->setFont("fonts/NoSuchFace.ttf");
    ui.frame();
    ui.frame();
    EXPECT_NEAR(test::UiTestWorld::bounds(ui.verticesOf(Color::white())).width(), sans, 0.5f);
    const auto& lines = Log::lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("fonts/NoSuchFace.ttf: cannot be read") != std::string::npos;
    }));
}

TEST(Fonts, WorldPanelsKeepAFewSizesWhileScreenTextKeepsItsOwn) {
    struct Case {
        float size;
        bool world;
        int pixels;
    };
    for (Case c : {Case{13.4f, false, 13}, Case{27.6f, false, 28}, Case{300.0f, false, FontAtlas::kMaxPixels},
                   Case{2.0f, false, 6}, Case{11.0f, true, 11}, Case{17.0f, true, 18}, Case{33.0f, true, 32},
                   Case{35.0f, true, 36}}) {
        EXPECT_EQ(FontAtlas::pixelsFor(c.size, c.world), c.pixels) << c.size << (c.world ? " on a panel" : "");
    }
}

// A hidden window of the given size with a GL 3.3 core context.
class GlWindow {
public:
    GlWindow(int width, int height) : _width(width), _height(height) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
        }
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        _window = SDL_CreateWindow("fonts", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (_window) _context = SDL_GL_CreateContext(_window);
    }
    ~GlWindow() {
        if (_context) SDL_GL_DeleteContext(_context);
        if (_window) SDL_DestroyWindow(_window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    bool ok() const { return _context != nullptr; }
    // The back buffer as grey levels, top row first.
    std::vector<uint8_t> grey() const {
        std::vector<uint8_t> rgba(size_t(_width) * _height * 4), out(size_t(_width) * _height);
        glReadPixels(0, 0, _width, _height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        for (int y = 0; y < _height; ++y)
            for (int x = 0; x < _width; ++x) out[size_t(y) * _width + x] = rgba[(size_t(_height - 1 - y) * _width + x) * 4];
        return out;
    }

private:
    int _width, _height;
    SDL_Window* _window = nullptr;
    SDL_GLContext _context = nullptr;
};

struct Ink {
    int lit = 0, solid = 0, top = 1 << 30, bottom = -1;
};

// Pixels of the text's box: lit (any ink), solid (nearly full white), and the inked rows.
Ink measure(const std::vector<uint8_t>& grey, int width, int x0, int y0, int x1, int y1) {
    Ink ink;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const int v = grey[size_t(y) * width + x];
            if (v < 32) continue;
            ++ink.lit;
            ink.solid += v > 224;
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
        }
    return ink;
}

TEST(FontWindow, AccentedTextIsCrispAtTwoWindowSizes) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(ZZ_BINARY_DIR) / "screenshots";
    fs::create_directories(dir);
    struct Shot {
        int width, height;
        Ink ink;
    };
    std::vector<Shot> shots;
    for (auto [w, h] : {std::pair{640, 360}, std::pair{1280, 720}}) {
        GlWindow window(w, h);
        if (!window.ok()) GTEST_SKIP() << "no GL context: " << SDL_GetError();
        test::UiTestWorld ui;
        ui.world.system<Input>().state().setScreenSize(w, h);
        ui.canvas->setReferenceResolution({640, 360});  // the HUD keeps its layout on every window
        auto* t = ui.element("subtitle", {20, 150}, {600, 60})->addComponent<Text>();
        t->setText(kAccented);
        t->setFontSize(36);
        t->setAlignment(TextAnchor::MiddleLeft);
        auto* small = ui.element("note", {20, 60}, {600, 40})->addComponent<Text>();
        small->setText("Note : l'\xC3\xA9" "lectricit\xC3\xA9 revient \xC3\xA0 minuit.");
        small->setFontSize(14);
        // The first frame: the window's first picture is already crisp.
        glViewport(0, 0, w, h);
        glClearColor(0.02f, 0.02f, 0.03f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        ui.frame();
        const std::vector<uint8_t> grey = window.grey();
        std::vector<uint8_t> rgb(grey.size() * 3);
        for (size_t i = 0; i < grey.size(); ++i) rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = grey[i];
        const std::string file = (dir / ("text_" + std::to_string(w) + "x" + std::to_string(h) + ".png")).string();
        EXPECT_TRUE(stbi_write_png(file.c_str(), w, h, 3, rgb.data(), w * 3));
        const float s = float(h) / 360.0f;
        // The subtitle's box, top-left origin: canvas y 150..210 of 360.
        shots.push_back({w, h, measure(grey, w, 0, int((360 - 215) * s), w, int((360 - 145) * s))});
    }
    for (const Shot& shot : shots) {
        SCOPED_TRACE(std::to_string(shot.width) + " x " + std::to_string(shot.height));
        ASSERT_GT(shot.ink.lit, 500);
        // Hinted glyphs drawn at their own size: stems and bars are whole white pixels, only
        // curves and diagonals are grey (0.64 and 0.78 of the inked pixels here). The same
        // line from a font of half the size scaled up twice is grey all round its strokes
        // (0.02 and 0.41).
        const double solidShare = double(shot.ink.solid) / shot.ink.lit;
        EXPECT_GT(solidShare, 0.55) << shot.ink.solid << " solid of " << shot.ink.lit << " lit";
    }
    ASSERT_EQ(shots.size(), 2u);
    const double heights = double(shots[1].ink.bottom - shots[1].ink.top) / (shots[0].ink.bottom - shots[0].ink.top);
    EXPECT_NEAR(heights, 2.0, 0.12) << "the text doubles with the window (cedilla to descender)";
}

}  // namespace
}  // namespace zz
