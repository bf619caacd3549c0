// The game in a window (SDL's offscreen driver): the main menu as it is drawn, its Quit button
// ending the window loop, and the loading screen shown for New game's way into the level (the
// loading scene, the level's build and its navigation bake).
#include "app/runner/Runner.h"
#include "app/runner/WindowedGame.h"
#include "engine/core/GameObject.h"
#include "engine/core/LoadProgress.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/core/WorldSystem.h"
#include "engine/input/Input.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/render/Camera.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/scene/Application.h"
#include "engine/scene/SceneFile.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiSystem.h"
#include "engine/audio/Audio.h"
#include "game/core/MyUIManager.h"
#include <SDL.h>
#include <nlohmann/json.hpp>
#include <gtest/gtest.h>
#include <stb_image.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Notes what the loading screen showed last, without repeats.
void noteLabel(std::vector<std::string>& labels) {
    if (const zz::LoadingScreen* s = zz::LoadingScreen::current();
        s && s->picturesShown() > 0 && (labels.empty() || labels.back() != s->lastLabel()))
        labels.push_back(s->lastLabel());
}

// Looks at the loading screen between the scene-change notice and the scene manager's end of
// frame (a scene load may bake right away, so the picture changes again inside it).
class BeforeSceneLoad : public zz::WorldSystem {
public:
    using WorldSystem::WorldSystem;
    int order() const override { return 995; }
    void endFrame() override { noteLabel(labels); }
    std::vector<std::string> labels;
};

// Runs last in every frame (after the scene manager's end of frame): drives the test and
// notes what the loading screen showed.
class FrameDriver : public zz::WorldSystem {
public:
    using WorldSystem::WorldSystem;
    int order() const override { return 1001; }
    void endFrame() override {
        ++frames;
        if (BeforeSceneLoad* before = world().findSystem<BeforeSceneLoad>()) {
            for (const std::string& l : before->labels)
                if (labels.empty() || labels.back() != l) labels.push_back(l);
            before->labels.clear();
        }
        noteLabel(labels);
        if (onFrame) onFrame(world(), frames);
    }
    int frames = 0;
    std::vector<std::string> labels;
    std::function<void(zz::World&, int)> onFrame;
};

void loadMenu(zz::World& w) {
    zz::SceneManager& scenes = w.system<zz::SceneManager>();
    scenes.loadBuildList(zz::BuildList::defaultPath());
    scenes.loadNow(0);
}

// A screen point (pixels from the top-left) over the named button at the last UI layout.
std::optional<zz::Vector2> pointOver(zz::World& w, const char* name) {
    zz::GameObject* o = w.find(name);
    const zz::Button* button = o ? o->getComponent<zz::Button>() : nullptr;
    zz::UiSystem& ui = w.system<zz::UiSystem>();
    const zz::Vector2 screen = ui.screenSize();
    for (float y = 2; y < screen.y; y += 3)
        for (float x = 2; x < screen.x; x += 3)
            if (button && ui.controlAt({x, y}) == button) return zz::Vector2(x, y);
    return std::nullopt;
}

void pushMouse(Uint32 type, const zz::Vector2& at) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = static_cast<Sint32>(at.x);
        e.motion.y = static_cast<Sint32>(at.y);
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = static_cast<Sint32>(at.x);
        e.button.y = static_cast<Sint32>(at.y);
    }
    SDL_PushEvent(&e);
}

struct Shot {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    glm::ivec3 at(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * width + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
    // Pixels in the rectangle [x0, x1) x [y0, y1) that pass `test`.
    int count(int x0, int y0, int x1, int y1, const std::function<bool(glm::ivec3)>& test) const {
        int n = 0;
        for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(width, x1); ++x) n += test(at(x, y)) ? 1 : 0;
        return n;
    }
};

bool readShot(const std::string& path, Shot& shot) {
    int channels = 0;
    unsigned char* data = stbi_load(path.c_str(), &shot.width, &shot.height, &channels, 3);
    if (!data) return false;
    shot.rgb.assign(data, data + static_cast<size_t>(shot.width) * shot.height * 3);
    stbi_image_free(data);
    return true;
}

bool red(glm::ivec3 c) { return c.r > 90 && c.r > 2 * c.g && c.r > 2 * c.b; }
bool light(glm::ivec3 c) { return c.r > 170 && c.g > 170 && c.b > 170; }

class WindowedGame : public ::testing::TestWithParam<zz::GraphicsApi> {
protected:
    // A store of the test's own: the menu shows Continue by what is stored.
    void SetUp() override {
        zz::Application::clearQuit();
        fs::create_directories(prefsDir);
        zz::PlayerPrefs::open((prefsDir / "prefs.json").string());
    }
    void TearDown() override {
        zz::Application::clearQuit();
        std::error_code ignored;
        fs::remove_all(prefsDir, ignored);
    }
    fs::path prefsDir = fs::temp_directory_path() / ("zz_app_window_prefs_" + std::to_string(::getpid()));
    zz::WindowedRunOptions options(int width, int height, int frames) const {
        zz::WindowedRunOptions o;
        o.window.api = GetParam();
        o.window.width = width;
        o.window.height = height;
        o.window.hidden = true;
        o.frames = frames;
        return o;
    }
    std::string shotPath(const std::string& stem) const {
        const fs::path dir = fs::path(ZZ_BINARY_DIR) / "screenshots";
        fs::create_directories(dir);
        return (dir / (stem + (GetParam() == zz::GraphicsApi::OpenGL33 ? "_gl33" : "_gles30") + ".png")).string();
    }
};

TEST_P(WindowedGame, MenuShowsTheLitRoomTheTitleAndItsButtons) {
    constexpr int kW = 640, kH = 360;
    zz::World world;
    zz::WindowedRunOptions o = options(kW, kH, 3);
    o.screenshotPath = shotPath("menu");
    ASSERT_EQ(zz::app::runWindowedGame(world, o, loadMenu), 0);
    Shot shot;
    ASSERT_TRUE(readShot(o.screenshotPath, shot)) << o.screenshotPath;
    ASSERT_EQ(shot.width, kW);

    // Not a black window: the dark lobby's floor, walls and furniture show round the buttons.
    const int lit = shot.count(0, 0, kW, kH, [](glm::ivec3 c) { return c.r + c.g + c.b > 40; });
    EXPECT_GT(lit, kW * kH / 8);

    // The canvas is 720 units tall: half a unit per pixel here, origin at the screen's middle.
    const float s = kH / 720.0f;
    auto sx = [&](float u) { return static_cast<int>(kW / 2 + u * s); };
    auto sy = [&](float u) { return static_cast<int>(kH / 2 - u * s); };
    // The title's red letters, centred above the buttons.
    EXPECT_GT(shot.count(sx(-300), sy(215), sx(300), sy(125), red), 400);
    // Nothing stored: no Continue; New game (focused, lit red) above Quit (dark red), each
    // with its light label in the middle.
    const glm::ivec3 newGame = shot.at(sx(-125), sy(-36)), quit = shot.at(sx(-125), sy(-112));
    EXPECT_TRUE(red(newGame)) << newGame.r << " " << newGame.g << " " << newGame.b;
    EXPECT_GT(newGame.r, quit.r + 40);
    EXPECT_GT(quit.r, 2 * quit.g);
    EXPECT_GT(shot.count(sx(-60), sy(-16), sx(60), sy(-56), light), 40);
    EXPECT_GT(shot.count(sx(-60), sy(-92), sx(60), sy(-132), light), 40);
    EXPECT_EQ(shot.count(sx(-60), sy(60), sx(60), sy(20), light), 0);  // where Continue would be
    // Nothing light outside the labels in the button column's margins.
    EXPECT_EQ(shot.count(sx(-138), sy(-8), sx(-100), sy(-140), light), 0);
}

TEST_P(WindowedGame, WithACheckpointTheMenuShowsContinueLitAboveNewGame) {
    zz::PlayerPrefs::setInt("Saved", 1);
    constexpr int kW = 640, kH = 360;
    zz::World world;
    zz::WindowedRunOptions o = options(kW, kH, 3);
    o.screenshotPath = shotPath("menu_continue");
    ASSERT_EQ(zz::app::runWindowedGame(world, o, loadMenu), 0);
    Shot shot;
    ASSERT_TRUE(readShot(o.screenshotPath, shot)) << o.screenshotPath;
    const float s = kH / 720.0f;
    auto sx = [&](float u) { return static_cast<int>(kW / 2 + u * s); };
    auto sy = [&](float u) { return static_cast<int>(kH / 2 - u * s); };
    const glm::ivec3 cont = shot.at(sx(-125), sy(40)), newGame = shot.at(sx(-125), sy(-36));
    EXPECT_TRUE(red(cont)) << cont.r << " " << cont.g << " " << cont.b;
    EXPECT_GT(cont.r, newGame.r + 40);
    EXPECT_GT(shot.count(sx(-60), sy(60), sx(60), sy(20), light), 40);
}

TEST_P(WindowedGame, ClickingQuitClosesTheWindowAndEndsWithStatusZero) {
    zz::World world;
    FrameDriver& driver = world.system<FrameDriver>();
    std::optional<zz::Vector2> at;
    driver.onFrame = [&](zz::World& w, int frame) {
        if (frame == 1) at = pointOver(w, "Quit Button");
        if (!at) return;
        // One step a frame, as a person would: onto the button, press, release.
        if (frame == 1) pushMouse(SDL_MOUSEMOTION, *at);
        if (frame == 2) pushMouse(SDL_MOUSEBUTTONDOWN, *at);
        if (frame == 3) pushMouse(SDL_MOUSEBUTTONUP, *at);
    };
    EXPECT_EQ(zz::app::runWindowedGame(world, options(320, 240, 300), loadMenu), 0);
    ASSERT_TRUE(at) << "no Quit button on the screen";
    EXPECT_TRUE(zz::Application::quitRequested());
    // The release reaches the button in frame 4, and that frame is the last.
    EXPECT_EQ(driver.frames, 4);
}

TEST_P(WindowedGame, NewGameShowsTheLoadingScreenForTheLevelAndItsNavigationBake) {
    zz::World world;
    // No cache: the level's mesh is really baked, with progress.
    world.system<zz::NavigationSystem>().setCacheDirectory({});
    world.system<BeforeSceneLoad>();
    FrameDriver& driver = world.system<FrameDriver>();
    // Every label and fraction the loading screen is given, in order.
    std::vector<std::pair<std::string, float>> told;
    driver.onFrame = [&told](zz::World& w, int frame) {
        // The pad's confirm button, pressed in frame 3 and let go after it.
        w.system<zz::Input>().script().setButton("Jump", frame == 2);
        if (frame != 1) return;
        zz::LoadProgress& progress = w.system<zz::LoadProgress>();
        progress.setListener([&told, screen = progress.listener()](std::string_view label, float f) {
            told.emplace_back(std::string(label), f);
            screen(label, f);
        });
    };
    zz::WindowedRunOptions o = options(320, 240, 5);
    o.screenshotPath = shotPath("level_after_new_game");
    EXPECT_EQ(zz::app::runWindowedGame(world, o, loadMenu), 0);
    EXPECT_EQ(world.system<zz::SceneManager>().sceneName(), "Zazaredu");
    // The level is on the screen after its loading pictures (the player's view of it).
    Shot shot;
    ASSERT_TRUE(readShot(o.screenshotPath, shot));
    EXPECT_GT(shot.count(0, 0, 320, 240, [](glm::ivec3 c) { return c.r + c.g + c.b > 60; }), 320 * 240 / 4);
    // The loading scene, then every stage of the level's build and its bake, each shown, the
    // bar of each load growing to full.
    std::vector<std::string> labels;
    for (size_t i = 0; i < told.size(); ++i) {
        const bool newLoad = told[i].first.rfind("Loading ", 0) == 0 && told[i].first.find('(') == std::string::npos;
        if (i > 0 && !newLoad) EXPECT_GE(told[i].second, told[i - 1].second) << told[i].first;
        if (labels.empty() || labels.back() != told[i].first) labels.push_back(told[i].first);
    }
    const std::vector<std::string> expected{
        "Loading Loading", "Loading Loading (reading)", "Loading Loading (models)", "Loading Loading (objects)",
        "Loading Loading (starting)", "Loading Zazaredu", "Loading Zazaredu (reading)", "Loading Zazaredu (models)",
        "Loading Zazaredu (objects)", "Loading Zazaredu (starting)", "Baking navigation mesh"};
    EXPECT_EQ(labels, expected);
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back().second, 1.0f);
    EXPECT_EQ(driver.labels.back(), "Baking navigation mesh") << "the screen showed the bar";
    EXPECT_TRUE(world.system<zz::NavigationSystem>().lastBake().ok);
    EXPECT_FALSE(world.system<zz::NavigationSystem>().lastBake().fromCache);
}

// Up close to the Arena's idle zombie, through a camera of the test's own: the skinned model
// is drawn (the picture differs from the same view with the zombie's renderers switched off).
TEST_P(WindowedGame, ArenaZombieCloseUpShowsTheSkinnedModel) {
    constexpr int kW = 320, kH = 240;
    auto shoot = [&](const std::string& stem, bool drawZombie) {
        zz::World world;
        FrameDriver& driver = world.system<FrameDriver>();
        driver.onFrame = [drawZombie](zz::World& w, int frame) {
            if (frame != 2) return;
            if (zz::GameObject* player = w.find("Player")) player->setActive(false);
            zz::GameObject* cam = w.createGameObject("Shot Camera");
            // Zombie Idle stands at (0, 0, 8) facing -z: look at it from 2.2 m in front.
            cam->transform().setPosition({0.3f, 1.35f, 5.8f});
            cam->transform().setRotation(zz::math::euler(8.0f, -8.0f, 0.0f));
            cam->addComponent<zz::Camera>()->setMainCamera(true);
            zz::GameObject* zombie = w.find("Zombie Idle");
            for (auto* r : zombie->getComponentsInChildren<zz::SkinnedMeshRenderer>()) r->setEnabled(drawZombie);
        };
        zz::WindowedRunOptions o = options(kW, kH, 6);
        o.screenshotPath = shotPath(stem);
        EXPECT_EQ(zz::app::runWindowedGame(world, o, [](zz::World& w) {
            zz::SceneManager& scenes = w.system<zz::SceneManager>();
            scenes.loadBuildList(zz::BuildList::defaultPath());
            scenes.loadNow("Arena");
        }), 0);
        Shot shot;
        EXPECT_TRUE(readShot(o.screenshotPath, shot)) << o.screenshotPath;
        return shot;
    };
    const Shot with = shoot("arena_zombie_close", true);
    const Shot without = shoot("arena_zombie_hidden", false);
    ASSERT_EQ(with.width, kW);
    ASSERT_EQ(without.width, kW);
    int differ = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const glm::ivec3 d = with.at(x, y) - without.at(x, y);
            if (std::abs(d.r) + std::abs(d.g) + std::abs(d.b) > 24) ++differ;
        }
    // A body 1.8 m tall at 2.2 m fills a good part of a 60-degree view.
    EXPECT_GT(differ, kW * kH / 20);
}

// The three zombie models side by side, idling under a lamp: three figures, and no two alike.
TEST_P(WindowedGame, ZombieVariantsStandSideBySideEachInItsOwnLook) {
    constexpr int kW = 480, kH = 270;
    zz::World world;
    zz::WindowedRunOptions o = options(kW, kH, 8);
    o.screenshotPath = shotPath("zombie_variants");
    EXPECT_EQ(zz::app::runWindowedGame(world, o, [](zz::World& w) {
        nlohmann::json objects = nlohmann::json::array();
        const char* variants[] = {"a", "b", "c"};
        for (int i = 0; i < 3; ++i)
            objects.push_back({{"name", std::string("Zombie ") + variants[i]},
                               {"model", std::string("models/zombie_") + variants[i] + ".glb"},
                               {"position", {0.8 * (i - 1), 0, 3.0}},
                               {"rotation", {0, 180, 0}},
                               {"children", {{{"name", "Zombie"}, {"components", {{{"type", "Animator"}, {"fields",
                                   {{"controller", "animation/zombie/zombie.controller.json"}}}}}}}}}});
        objects.push_back({{"name", "Camera"}, {"position", {0, 1.0, 0.8}}, {"rotation", {4, 0, 0}},
                           {"components", {{{"type", "Camera"}, {"fields", {{"mainCamera", true}}}}}}});
        objects.push_back({{"name", "Sun"}, {"rotation", {35, 160, 0}}, {"components", {{{"type", "Light"}}}}});
        w.system<zz::SceneManager>().loadNow(zz::SceneFile::fromJson(
            {{"name", "Variants"}, {"objects", objects}}, "zombie variants"));
    }), 0);
    Shot shot;
    ASSERT_TRUE(readShot(o.screenshotPath, shot)) << o.screenshotPath;
    // Each third holds a figure: pixels unlike the background colour of the top-left corner.
    const glm::ivec3 sky = shot.at(2, 2);
    auto figure = [&](glm::ivec3 c) { return std::abs(c.r - sky.r) + std::abs(c.g - sky.g) + std::abs(c.b - sky.b) > 40; };
    std::vector<glm::vec3> mean;
    for (int k = 0; k < 3; ++k) {
        const int x0 = k * kW / 3, x1 = (k + 1) * kW / 3;
        EXPECT_GT(shot.count(x0, 0, x1, kH, figure), kW * kH / 50) << "third " << k;
        glm::vec3 sum(0.0f);
        int n = 0;
        for (int y = kH / 3; y < 2 * kH / 3; ++y)
            for (int x = x0; x < x1; ++x)
                if (figure(shot.at(x, y))) sum += glm::vec3(shot.at(x, y)), ++n;
        mean.push_back(n ? sum / static_cast<float>(n) : sum);
    }
    // Their clothes differ: the mean colour of each figure's middle is its own.
    for (int a = 0; a < 3; ++a)
        for (int b = a + 1; b < 3; ++b)
            EXPECT_GT(glm::length(mean[static_cast<size_t>(a)] - mean[static_cast<size_t>(b)]), 8.0f) << a << " and " << b;
}

// Game over in the test level: the panel offers Continue (focused, lit) above Main menu.
TEST_P(WindowedGame, GameOverOffersContinueAboveMainMenu) {
    constexpr int kW = 640, kH = 360;
    zz::World world;
    FrameDriver& driver = world.system<FrameDriver>();
    driver.onFrame = [](zz::World&, int frame) {
        if (frame == 3) game::MyUIManager::Instance()->ShowGameOver();
    };
    zz::WindowedRunOptions o = options(kW, kH, 6);
    o.screenshotPath = shotPath("game_over");
    ASSERT_EQ(zz::app::runWindowedGame(world, o, [](zz::World& w) {
        zz::SceneManager& scenes = w.system<zz::SceneManager>();
        scenes.loadBuildList(zz::BuildList::defaultPath());
        scenes.loadNow("WaveTest");
    }), 0);
    zz::Time::setTimeScale(1.0f);
    zz::Audio::setGlobalVolume(1.0f);
    Shot shot;
    ASSERT_TRUE(readShot(o.screenshotPath, shot)) << o.screenshotPath;
    const float s = kH / 720.0f;
    auto sx = [&](float u) { return static_cast<int>(kW / 2 + u * s); };
    auto sy = [&](float u) { return static_cast<int>(kH / 2 - u * s); };
    const glm::ivec3 again = shot.at(sx(-95), sy(0)), menu = shot.at(sx(-95), sy(-64));
    EXPECT_TRUE(red(again)) << again.r << " " << again.g << " " << again.b;
    EXPECT_GT(again.r, menu.r + 40);
    EXPECT_GT(shot.count(sx(-60), sy(16), sx(60), sy(-16), light), 20);
    EXPECT_GT(shot.count(sx(-60), sy(-48), sx(60), sy(-80), light), 20);
}

// --input plays in a window as it does headless: here the player presses "Pause" half a
// second in, and the capture shows the panel with its first button lit for a pad to take.
TEST_P(WindowedGame, ScriptedInputPlaysInAWindowAndOpensThePausePanel) {
    const fs::path dir = fs::temp_directory_path() / ("zz_app_window_input_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    struct Cleanup {
        fs::path dir;
        ~Cleanup() {
            std::error_code ignored;
            fs::remove_all(dir, ignored);
        }
    } cleanup{dir};
    const fs::path script = dir / "pause.input.json";
    std::ofstream(script) << R"([{"time": 0.5, "button": "Pause", "state": "down"},
                                  {"time": 0.55, "button": "Pause", "state": "up"}])";
    zz::app::Runner runner(zz::app::RunnerOptions::parse(
        {"--scene", "PlayerArena", "--input", script.string(), "--prefs", (dir / "prefs.json").string()}));
    runner.prepare();
    constexpr int kW = 640, kH = 360;
    zz::WindowedRunOptions o = options(kW, kH, 60);
    o.screenshotPath = shotPath("player_arena_paused");
    o.beforeFrame = [&runner](zz::World&, float dt) { runner.applyInput(dt); };
    ASSERT_EQ(zz::app::runWindowedGame(runner.world(), o), 0);
    EXPECT_FLOAT_EQ(zz::Time::timeScale(), 0.0f);
    zz::GameObject* panel = runner.world().find("Pause Panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->activeSelf());
    zz::Time::setTimeScale(1.0f);

    Shot shot;
    ASSERT_TRUE(readShot(o.screenshotPath, shot)) << o.screenshotPath;
    const float s = kH / 720.0f;
    auto sx = [&](float u) { return static_cast<int>(kW / 2 + u * s); };
    auto sy = [&](float u) { return static_cast<int>(kH / 2 - u * s); };
    // Resume (focused, lit) above Menu (dark).
    const glm::ivec3 resume = shot.at(sx(-90), sy(0)), menu = shot.at(sx(-90), sy(-64));
    EXPECT_TRUE(red(resume)) << resume.r << " " << resume.g << " " << resume.b;
    EXPECT_GT(resume.r, menu.r + 40);
}

INSTANTIATE_TEST_SUITE_P(Contexts, WindowedGame, ::testing::Values(zz::GraphicsApi::OpenGL33, zz::GraphicsApi::OpenGLES30),
                         [](const auto& info) { return info.param == zz::GraphicsApi::OpenGL33 ? "gl33" : "gles30"; });

}  // namespace
