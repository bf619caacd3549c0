// The window's loading screen (a bar proportional to the work done and a label, drawn between
// frames) and the window loop's quit hook, on a real GL context of SDL's offscreen driver.
#include "engine/core/Behaviour.h"
#include "engine/core/Fields.h"
#include "engine/core/World.h"
#include "engine/platform/Window.h"
#include "engine/render/Screenshot.h"
#include "engine/render/WindowedRun.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace zz {

// Asks the window loop to stop when its object has seen `frames` updates.
class StopAfterFrames : public Behaviour {
    ZZ_COMPONENT(StopAfterFrames, Behaviour)
public:
    int frames = 3;
    int seen = 0;
    bool* stop = nullptr;
    LoadingScreen* screenSeen = nullptr;

protected:
    void update() override {
        screenSeen = LoadingScreen::current();
        if (++seen >= frames && stop) *stop = true;
    }
};
ZZ_DEFINE_COMPONENT(StopAfterFrames) {}

namespace {

constexpr int kWidth = 320, kHeight = 240;

std::unique_ptr<Window> openWindow() {
    WindowSettings s;
    s.width = kWidth;
    s.height = kHeight;
    s.hidden = true;
    s.vsync = false;
    return Window::create(s);
}

struct Pixels {
    std::vector<uint8_t> rgba;  // rows from the bottom, as GL reads them
    int width = 0, height = 0;
    // (x, y) from the top-left corner.
    glm::ivec3 at(int x, int y) const {
        const size_t i = (static_cast<size_t>(height - 1 - y) * width + x) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
};

Pixels readBack(const Window& window) {
    Pixels p;
    p.width = window.width();
    p.height = window.height();
    p.rgba.resize(static_cast<size_t>(p.width) * p.height * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, p.width, p.height, GL_RGBA, GL_UNSIGNED_BYTE, p.rgba.data());
    return p;
}

bool barFill(const glm::ivec3& c) { return c.r > 120 && c.g < 60 && c.b < 60; }
bool trough(const glm::ivec3& c) { return c.r < 40 && c.g < 40 && c.b < 40 && c.r > 8; }

// The bar's middle row, scanned across: where the fill ends, as a fraction of the bar.
float filledShare(const Pixels& p) {
    const int y = kHeight * 11 / 20 + kHeight / 48;
    int fill = 0, empty = 0;
    for (int x = 0; x < p.width; ++x) {
        const glm::ivec3 c = p.at(x, y);
        if (barFill(c)) ++fill;
        else if (trough(c)) ++empty;
    }
    return fill + empty > 0 ? static_cast<float>(fill) / static_cast<float>(fill + empty) : -1.0f;
}

TEST(LoadingScreen, DrawsABarProportionalToTheFractionAndALabelOnADarkScreen) {
    auto window = openWindow();
    ASSERT_TRUE(window);
    LoadingScreen screen(*window);
    struct Case {
        float fraction, expected;
    };
    // Out-of-range and non-finite fractions are clamped to an empty or full bar.
    for (Case c : {Case{0.0f, 0.0f}, Case{0.25f, 0.25f}, Case{0.5f, 0.5f}, Case{1.0f, 1.0f}, Case{1.7f, 1.0f},
                   Case{-0.3f, 0.0f}, Case{std::nanf(""), 0.0f}}) {
        screen.draw("Baking navigation mesh", c.fraction);
        const Pixels p = readBack(*window);
        EXPECT_NEAR(filledShare(p), c.expected, 0.02f) << "fraction " << c.fraction;
        // Corners stay the dark background.
        for (glm::ivec3 corner : {p.at(1, 1), p.at(kWidth - 2, kHeight - 2)})
            EXPECT_LT(corner.r + corner.g + corner.b, 30);
        // The label: light strokes in the band above the bar, none in the band below it.
        int lightAbove = 0, lightBelow = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const glm::ivec3 px = p.at(x, y);
                if (px.r < 150 || px.g < 150 || px.b < 150) continue;
                (y < kHeight * 11 / 20 ? lightAbove : lightBelow)++;
            }
        EXPECT_GT(lightAbove, 150) << "fraction " << c.fraction;
        EXPECT_EQ(lightBelow, 0);
    }
    EXPECT_EQ(screen.lastLabel(), "Baking navigation mesh");
    EXPECT_EQ(screen.lastFraction(), 0.0f);

    // A picture half way, for people to look at.
    screen.draw("Baking navigation mesh", 0.5f);
    const Pixels half = readBack(*window);
    std::vector<uint8_t> topFirst(half.rgba.size());
    const size_t row = static_cast<size_t>(half.width) * 4;
    for (int y = 0; y < half.height; ++y)
        std::copy_n(half.rgba.begin() + static_cast<long>((half.height - 1 - y) * row), row,
                    topFirst.begin() + static_cast<long>(y * row));
    const std::filesystem::path dir = std::filesystem::path(ZZ_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(writePng((dir / "loading_screen.png").string(), topFirst, half.width, half.height));
}

TEST(LoadingScreen, ShowsAtMostThirtyPicturesASecondButAlwaysANewLabel) {
    auto window = openWindow();
    ASSERT_TRUE(window);
    double now = 10.0;
    LoadingScreen screen(*window, [&now] { return now; });
    EXPECT_TRUE(screen.show("Baking navigation mesh", 0.1f));
    EXPECT_FALSE(screen.show("Baking navigation mesh", 0.2f));  // same instant
    now += LoadingScreen::kMinInterval * 0.5;
    EXPECT_FALSE(screen.show("Baking navigation mesh", 0.3f));
    EXPECT_EQ(screen.lastFraction(), 0.1f);  // the skipped reports drew nothing
    now += LoadingScreen::kMinInterval * 0.6;
    EXPECT_TRUE(screen.show("Baking navigation mesh", 0.4f));
    EXPECT_TRUE(screen.show("Loading Arena", 0.0f));  // another task shows at once
    EXPECT_EQ(screen.picturesShown(), 3);
    // A stream of reports over one second gives about thirty pictures.
    for (int i = 0; i < 1000; ++i) {
        now += 0.001;
        screen.show("Loading Arena", i / 1000.0f);
    }
    EXPECT_GE(screen.picturesShown(), 3 + 28);
    EXPECT_LE(screen.picturesShown(), 3 + 31);
}

TEST(LoadingScreen, ReportOutsideAWindowRunDoesNothing) {
    EXPECT_EQ(LoadingScreen::current(), nullptr);
    LoadingScreen::report("Baking navigation mesh", 0.5f);  // headless: must not touch GL
}

TEST(WindowedLoop, QuitRequestEndsTheRunAfterThatFrameWithStatusZero) {
    World world;
    bool stop = false;
    StopAfterFrames* watcher = nullptr;
    WindowedRunOptions options;
    options.window.width = kWidth;
    options.window.height = kHeight;
    options.window.hidden = true;
    options.frames = 500;  // the safety net: the quit must come long before
    options.quitRequested = [&stop] { return stop; };
    const int status = runWindowed(world, options, [&](World& w) {
        watcher = w.createGameObject("Watcher")->addComponent<StopAfterFrames>();
        watcher->frames = 4;
        watcher->stop = &stop;
    });
    EXPECT_EQ(status, 0);
    ASSERT_NE(watcher, nullptr);
    EXPECT_EQ(watcher->seen, 4);
    // The loading screen belongs to the run: there while it runs, gone after.
    EXPECT_NE(watcher->screenSeen, nullptr);
    EXPECT_EQ(LoadingScreen::current(), nullptr);
}

}  // namespace
}  // namespace zz
