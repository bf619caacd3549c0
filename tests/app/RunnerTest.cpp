// The headless runner: its command line, scripted input applied at the right frames, the
// report, exit statuses of the real executable, and every scene of the build list loading.
#include "app/runner/InputScript.h"
#include "app/runner/Runner.h"
#include "app/runner/RunnerOptions.h"
#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/scene/Application.h"
#include "engine/scene/SceneManager.h"
#include "tests/TempDir.h"
#include "tests/TestName.h"
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using zz::app::RunnerOptions;
using zz::app::UsageError;

using zztest::TempDir;

// Reads a whole file in one go. A file that can't be opened gives an empty string rather than an
// error, so a report that was never written shows up later, when json::parse throws on the empty
// text.
std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// --- the command line ---

struct BadLine {
    std::vector<std::string> args;
    // Must occur somewhere in the exception's message; the rest of the wording is free to change.
    const char* mention;
};

class BadCommandLines : public ::testing::TestWithParam<BadLine> {};

// FAIL() records a failure and returns from the test instead of throwing, so the catch below can't
// swallow it. An exception of a type other than UsageError passes the catch and fails the test
// too.
TEST_P(BadCommandLines, AreRejectedWithAMessageNamingTheProblem) {
    try {
        RunnerOptions::parse(GetParam().args);
        FAIL() << "accepted";
    } catch (const UsageError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().mention), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Flags, BadCommandLines,
    ::testing::Values(BadLine{{"--headless", "--bogus"}, "--bogus"}, BadLine{{"--headless", "--frames"}, "--frames"},
                      BadLine{{"--headless", "--frames", "ten"}, "ten"}, BadLine{{"--headless", "--frames", "-1"}, "-1"},
                      BadLine{{"--headless", "--seconds", "nan"}, "nan"}, BadLine{{"--headless", "--dt", "0"}, "--dt"},
                      BadLine{{"--headless", "--dt", "-0.1"}, "--dt"}, BadLine{{"--headless", "--seed", "x"}, "--seed"},
                      BadLine{{"--headless", "--frames", "2", "--seconds", "1"}, "together"},
                      BadLine{{"--headless", "--scene", ""}, "--scene"},
                      BadLine{{"--headless", "--screenshot", "a.png"}, "--screenshot"},
                      BadLine{{"--replay", "r.json", "--autoplay"}, "--autoplay"}),
    [](const auto& info) {
        // The whole command line becomes the test's name. An empty argument is spelled out, since
        // it would otherwise vanish: --headless --scene "" gives "--headless --scene empty ".
        // GoogleTest takes only unique names of letters, digits and underscores, hence the pass
        // through testName.
        std::string line;
        for (const std::string& a : info.param.args) line += (a.empty() ? "empty" : a) + " ";
        return zztest::testName(line);
    });

TEST(RunnerOptions, ReadsEveryFlag) {
    RunnerOptions o = RunnerOptions::parse({"--headless", "--scene", "2", "--seconds", "1.5", "--dt", "0.05", "--seed",
                                            "7", "--input", "in.json", "--prefs", "p.json", "--report", "r.json",
                                            "--dump", "Player", "--dump", "Zombie"});
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.scene, "2");
    // seconds and seed are dereferenced because they may be absent. --seconds and --frames exclude
    // each other, so this line can carry only one of them; --frames is read in the windowed line
    // below.
    EXPECT_DOUBLE_EQ(*o.seconds, 1.5);
    EXPECT_DOUBLE_EQ(o.dt, 0.05);
    EXPECT_EQ(*o.seed, 7u);
    EXPECT_EQ(o.inputFile, "in.json");
    EXPECT_EQ(o.prefsFile, "p.json");
    EXPECT_EQ(o.reportFile, "r.json");
    // --dump may be repeated. Each use adds a name and the order of the flags is kept, which the
    // order of the report's objects relies on.
    EXPECT_EQ(o.dumps, (std::vector<std::string>{"Player", "Zombie"}));
    // The same --screenshot that is refused next to --headless is accepted here. The parser takes
    // out --frames 3, which it knows, and passes on the other two words untouched and in order.
    RunnerOptions windowed = RunnerOptions::parse({"--screenshot", "a.png", "--frames", "3"});
    EXPECT_FALSE(windowed.headless);
    EXPECT_EQ(windowed.rest, (std::vector<std::string>{"--screenshot", "a.png"})) << "left for the window loop";
}

struct BadInput {
    const char* what;
    const char* text;
    const char* mention;
};

class BadInputFiles : public ::testing::TestWithParam<BadInput> {};

// The text comes straight from the parameter and no file is read: "in.json" is just the name the
// messages have to carry. Axis and button names are checked against the input state of a real
// world, so Sideways and Jmup are refused while parsing and not silently ignored during a run.
TEST_P(BadInputFiles, NameTheFileAndTheEvent) {
    zz::World world;
    const zz::InputState& state = world.system<zz::Input>().state();
    try {
        zz::app::InputScript::parse(GetParam().text, "in.json", &state);
        FAIL() << GetParam().what;
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("in.json"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find(GetParam().mention), std::string::npos) << e.what();
    }
}

// An event has a time, exactly one of the kinds (axis, button, key, mouse) and the field that goes
// with it: value for an axis, state with "down" or "up" for a button or key. That is why a value
// on a key event is a stray field. Events are counted from 0, so the bare 3 after one good event
// is reported as event 1.
INSTANTIATE_TEST_SUITE_P(
    Files, BadInputFiles,
    ::testing::Values(BadInput{"not json", "[{", "malformed"}, BadInput{"not an array", "{}", "array"},
                      BadInput{"no time", R"([{"axis": "Horizontal", "value": 1}])", "time"},
                      BadInput{"negative time", R"([{"time": -1, "axis": "Horizontal", "value": 1}])", "time"},
                      BadInput{"two kinds", R"([{"time": 0, "axis": "Horizontal", "button": "Jump", "value": 1}])",
                               "exactly one"},
                      BadInput{"no value", R"([{"time": 0, "axis": "Horizontal"}])", "value"},
                      BadInput{"unknown axis", R"([{"time": 0, "axis": "Sideways", "value": 1}])", "Sideways"},
                      BadInput{"unknown button", R"([{"time": 0, "button": "Jmup", "state": "down"}])", "Jmup"},
                      BadInput{"bad state", R"([{"time": 0, "button": "Jump", "state": "pressed"}])", "state"},
                      BadInput{"unknown key name", R"([{"time": 0, "key": "Escapee", "state": "down"}])", "Escapee"},
                      BadInput{"stray field", R"([{"time": 0, "key": "Escape", "state": "up", "value": 1}])",
                               "event 0: unknown key 'value'"},
                      BadInput{"second event bad", R"([{"time": 0, "key": "Escape", "state": "up"}, 3])", "event 1"}),
    [](const auto& info) { return zztest::testName(info.param.what); });

// --- scripted input, through the runner's own frame loop ---

struct InputTrace {
    double time;
    float horizontal, mouseX;
    bool jumpDown, jumpHeld, escapeDown;
};
// Filled by InputRecorder and read by the test after the run. It outlives any one runner, so a
// test has to clear it before running or it would count older frames as well.
std::vector<InputTrace> g_trace;

class InputRecorder : public zz::Behaviour {
    ZZ_COMPONENT(InputRecorder, zz::Behaviour)

protected:
    // Adds exactly one entry per update, so the entry at index i belongs to frame i + 1. The
    // test's frame arithmetic depends on this.
    void update() override {
        g_trace.push_back({zz::Time::time(), zz::Input::getAxis("Horizontal"), zz::Input::getAxis("Mouse X"),
                           zz::Input::getButtonDown("Jump"), zz::Input::getButton("Jump"),
                           zz::Input::getKeyDown("Escape")});
    }
};
ZZ_DEFINE_COMPONENT(InputRecorder) {}

// The events are written out of time order on purpose: 2.0, 1.0, 2.5, 1.5, 3.0. Each must still
// take effect at its own time, so a script need not be sorted.
TEST(Runner, AppliesEachEventAtTheFirstFrameWhoseGameTimeHasReachedIt) {
    TempDir dir;
    RunnerOptions o;
    o.headless = true;
    o.scene = "CoreTest";
    // 200 frames of 1/60 s reach about 3.33 s, which leaves 20 frames after the last event at 3.0
    // s (frame 180) to show that the button stays released.
    o.frames = 200;
    o.prefsFile = dir.file("prefs.json");
    o.inputFile = dir.write("in.json", R"([
        {"time": 2.0, "button": "Jump", "state": "down"},
        {"time": 1.0, "axis": "Horizontal", "value": 1},
        {"time": 2.5, "key": "Escape", "state": "down"},
        {"time": 1.5, "mouse": "Mouse X", "value": 40},
        {"time": 3.0, "button": "Jump", "state": "up"}])");
    zz::app::Runner runner(o);
    runner.prepare();
    // Added after prepare, which sets up the scene, and before the run, so that it is there for
    // the first frame. Added later, it would miss frames and the trace would no longer line up
    // with the frame numbers.
    runner.world().createGameObject("recorder")->addComponent<InputRecorder>();
    g_trace.clear();
    ASSERT_EQ(runner.runHeadless(), 0);
    // The recorder starts in the first frame; frame n has game time n / 60.
    ASSERT_EQ(g_trace.size(), 200u);
    // Takes a frame number counted from 1: at(60) is entry 59, recorded at 60 / 60 = 1.0 s. Frame
    // 59 is at about 0.983 s, just before the axis event is due.
    auto at = [](int frame) { return g_trace[static_cast<size_t>(frame - 1)]; };
    EXPECT_EQ(at(59).horizontal, 0.0f);
    EXPECT_EQ(at(60).horizontal, 1.0f) << "held from the frame at 1.0 s";
    EXPECT_EQ(at(200).horizontal, 1.0f);
    // The checks inside the loop only say at which frame something may happen and would pass if it
    // never did. The counts, compared after the loop, prove that each one happened exactly once.
    int mouseFrames = 0, jumpDowns = 0, escapeDowns = 0;
    for (size_t i = 0; i < g_trace.size(); ++i) {
        const int frame = static_cast<int>(i) + 1;
        if (g_trace[i].mouseX != 0.0f) {
            ++mouseFrames;
            EXPECT_EQ(frame, 90) << "a mouse movement lasts its one frame";
        }
        if (g_trace[i].jumpDown) {
            ++jumpDowns;
            EXPECT_EQ(frame, 120);
        }
        if (g_trace[i].escapeDown) {
            ++escapeDowns;
            EXPECT_EQ(frame, 150);
        }
        // Down at 2.0 s is frame 120 and up at 3.0 s is frame 180. The release already applies in
        // its own frame, so the last held frame is 179.
        EXPECT_EQ(g_trace[i].jumpHeld, frame >= 120 && frame < 180) << frame;
    }
    EXPECT_EQ(mouseFrames, 1);
    EXPECT_EQ(jumpDowns, 1);
    EXPECT_EQ(escapeDowns, 1);
}

TEST(Runner, SecondsCountGameTime) {
    TempDir dir;
    RunnerOptions o = RunnerOptions::parse({"--headless", "--scene", "1", "--seconds", "1", "--dt", "0.1", "--prefs",
                                            dir.file("p.json")});
    zz::app::Runner runner(o);
    runner.prepare();
    runner.runHeadless();
    // One second at 0.1 s a frame is ten frames. 0.1 has no exact binary form, so a sum of ten
    // steps may land slightly beside 1.0; the rounding must not cost or add a frame, and the time
    // below is compared with a tolerance.
    EXPECT_EQ(runner.framesRun(), 10);
    json report = runner.report();
    EXPECT_NEAR(report["gameTime"].get<double>(), 1.0, 1e-5);
    // The scene was asked for by its build list index, 1, but the report gives its name.
    EXPECT_EQ(report["scene"], "CoreTest");
}

class Quitter : public zz::Behaviour {
    ZZ_COMPONENT(Quitter, zz::Behaviour)

protected:
    void update() override {
        // The request is made in the middle of frame 10. That frame still counts as run, so the
        // runner stops at 10 of the 100 frames allowed.
        if (zz::Time::frameCount() == 10) zz::Application::quit();
    }
};
ZZ_DEFINE_COMPONENT(Quitter) {}

TEST(Runner, AQuitFromGameCodeEndsTheRunAfterThatFrame) {
    TempDir dir;
    zz::app::Runner runner(RunnerOptions::parse({"--headless", "--frames", "100", "--prefs", dir.file("p.json")}));
    runner.prepare();
    runner.world().createGameObject("quitter")->addComponent<Quitter>();
    runner.runHeadless();
    // The quit request is static and not tied to this runner's world. Left set, it could end the
    // run of a later test in the same process.
    zz::Application::clearQuit();
    EXPECT_EQ(runner.framesRun(), 10);
}

class Pauser : public zz::Behaviour {
    ZZ_COMPONENT(Pauser, zz::Behaviour)

protected:
    // With a time scale of 0 game time stands still, so the asked-for second is never reached and
    // only the runner's frame limit can end the run.
    void update() override { zz::Time::setTimeScale(0.0f); }
};
ZZ_DEFINE_COMPONENT(Pauser) {}

TEST(Runner, ARunInGameSecondsEndsEvenWhenTheGameStaysPaused) {
    TempDir dir;
    zz::app::Runner runner(RunnerOptions::parse({"--headless", "--seconds", "1", "--prefs", dir.file("p.json")}));
    runner.prepare();
    runner.world().createGameObject("pauser")->addComponent<Pauser>();
    // Emptied so that the last line checked below comes from this run. The runner has to log
    // something for back() to be valid.
    zz::Log::clear();
    runner.runHeadless();
    // The limit is (1 + 60) s * 60 frames = 3660: 60 frames for the second and 3600 for the minute
    // of patience.
    EXPECT_EQ(runner.framesRun(), 3660) << "the second asked for plus a minute, in frames of 1/60 s";
    EXPECT_NE(zz::Log::lines().back().find("paused"), std::string::npos);
}

// --- the executable ---

struct AppRun {
    // The program's exit status, or -1 if it did not exit normally, for example when a signal
    // ended it.
    int status;
    std::string out, err;
};

// Runs the real executable through the shell and waits for it. Without the display variables it
// can't open a window on the desktop, and both sound layers are told to stay silent. The arguments
// are pasted in unquoted, so the shell splits them at spaces and no path in them may contain one.
// Both output files are overwritten by the next call with the same folder.
AppRun runApp(const TempDir& dir, const std::string& args) {
    const std::string out = dir.file("stdout.txt"), err = dir.file("stderr.txt");
    const std::string cmd = std::string("env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null ") +
                            ZZ_APP_PATH + " " + args + " > " + out + " 2> " + err;
    int raw = std::system(cmd.c_str());
    return AppRun{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
}

// A windowed game may run for hours: it keeps a window of the log; a headless run keeps all of
// it for its report.
TEST(Runner, AWindowedGameKeepsAWindowOfTheLogAndAHeadlessRunAllOfIt) {
    TempDir dir;
    for (bool headless : {false, true}) {
        SCOPED_TRACE(headless ? "headless" : "windowed");
        std::vector<std::string> args = {"--prefs", dir.file("prefs.json")};
        if (headless) args.insert(args.begin(), "--headless");
        zz::app::Runner runner(RunnerOptions::parse(args));
        runner.prepare();
        // 0 stands for no limit.
        EXPECT_EQ(zz::Log::keptLines(), headless ? 0u : zz::app::Runner::kWindowedLogLines);
    }
    // The limit belongs to the log and not to a runner, so it outlives the runners above. It is
    // put back to unlimited for the tests that follow.
    zz::Log::setKeptLines(0);
}

// Asking SDL for no sound (its dummy driver) is asking for no sound at all: a windowed game (on
// SDL's offscreen driver here) then opens OpenAL's null output instead of probing the system's
// sound back ends, which print errors on a machine without a sound card.
TEST(App, WithSDLsDummyAudioAWindowedGameStartsQuietly) {
    TempDir dir;
    const std::string out = dir.file("stdout.txt"), err = dir.file("stderr.txt");
    // Unlike runApp, this removes ALSOFT_DRIVERS instead of setting it to null. The program has to
    // choose the null output by itself from SDL's dummy driver; with the variable set, the test
    // would pass without that choice.
    const std::string cmd = std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u ALSOFT_DRIVERS SDL_AUDIODRIVER=dummy ") +
                            ZZ_APP_PATH + " --scene PlayerArena --frames 3 --prefs " + dir.file("prefs.json") + " > " +
                            out + " 2> " + err;
    const int raw = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(raw)) << slurp(err);
    EXPECT_EQ(WEXITSTATUS(raw), 0) << slurp(err);
    const std::string errors = slurp(err);
    // ALSA and OpenAL Soft begin their own messages with these words, so finding either means that
    // a real sound back end was probed.
    EXPECT_EQ(errors.find("ALSA lib"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("AL lib"), std::string::npos) << errors;
}

struct ExitCase {
    const char* what;
    // $DIR stands for the test's temporary folder, which isn't known until the test runs.
    std::string args;
    int status;
    const char* mention;  // in the one line on standard error
};

class ExitStatus : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ExitStatus, EndsBeforeTheFirstFrameWithOneClearMessage) {
    // Every case gets a fresh folder with all the files a case may name. The FIFO has no writer,
    // so a plain open for reading would block forever: the program has to look at the kind of file
    // before opening it. The same goes for /dev/zero, which never ends.
    TempDir dir;
    dir.write("malformed.json", "[{\"time\": 1, \"axis\": ");
    dir.write("unknown.json", R"([{"time": 1, "button": "Teleport", "state": "down"}])");
    dir.write("README", "# Notes\nNot a preference store.\n");
    // Correct JSON in form, but the number is far beyond the largest double, about 1.8e308.
    dir.write("huge-number.json", "[{\"time\": 1e99999, \"axis\": \"Horizontal\", \"value\": 1}]");
    ::mkfifo(dir.file("fifo").c_str(), 0600);
    fs::create_directories(dir.file("folder"));
    // Replaces every $DIR, not just the first. The loop ends because the folder's path does not
    // itself contain $DIR.
    std::string args = GetParam().args;
    for (std::string from = "$DIR"; args.find(from) != std::string::npos;)
        args.replace(args.find(from), from.size(), dir.path.string());
    // The case's own flags come last, so they win over these.
    AppRun r = runApp(dir, "--prefs " + dir.file("prefs.json") + " --report " + dir.file("report.json") + " " + args);
    EXPECT_EQ(r.status, GetParam().status) << r.err;
    // A refusal has exactly one newline on standard error, so the message is a single line without
    // a usage text or a trace after it. For status 0 the mention is empty and not checked.
    if (GetParam().status == 2) {
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(GetParam().mention), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir.file("report.json"))) << "no frame ran";
    }
    EXPECT_EQ(slurp(dir.file("README")), "# Notes\nNot a preference store.\n") << "a file that is no store is left alone";
}

// The last two cases sit on either side of the seed's range: 18446744073709551615 is 2^64 - 1, the
// largest unsigned 64-bit value, and one more must be refused rather than wrap round to 0.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, ExitStatus,
    ::testing::Values(ExitCase{"normal", "--headless --frames 3", 0, ""},
                      ExitCase{"wrong flag", "--headless --frams 3", 2, "--frams"},
                      ExitCase{"missing input file", "--headless --input $DIR/none.json", 2, "none.json"},
                      ExitCase{"malformed input", "--headless --input $DIR/malformed.json", 2, "malformed.json"},
                      ExitCase{"unknown input name", "--headless --input $DIR/unknown.json", 2, "Teleport"},
                      ExitCase{"unknown scene name", "--headless --scene Nowhere", 2, "Nowhere"},
                      ExitCase{"scene index out of range", "--headless --scene 99", 2, "99"},
                      ExitCase{"report folder missing", "--headless --frames 1 --report $DIR/no/such/r.json", 2,
                               "no such directory"},
                      ExitCase{"bad frame count", "--headless --frames many", 2, "many"},
                      ExitCase{"input number past double range", "--headless --input $DIR/huge-number.json", 2,
                               "huge-number.json"},
                      ExitCase{"input is a FIFO", "--headless --input $DIR/fifo", 2, "fifo: a FIFO"},
                      ExitCase{"input is a device", "--headless --input /dev/zero", 2, "/dev/zero: a device"},
                      ExitCase{"input is a folder", "--headless --input $DIR/folder", 2, "folder: a folder"},
                      ExitCase{"prefs is a README", "--headless --prefs $DIR/README", 2, "not a preference store"},
                      ExitCase{"prefs is a device", "--headless --prefs /dev/zero", 2, "a device"},
                      ExitCase{"prefs is a FIFO", "--headless --prefs $DIR/fifo", 2, "a FIFO"},
                      ExitCase{"report is a folder", "--headless --frames 1 --report $DIR/folder", 2, "folder"},
                      ExitCase{"largest seed", "--headless --frames 1 --seed 18446744073709551615", 0, ""},
                      ExitCase{"seed past 64 bits", "--headless --seed 18446744073709551616", 2, "--seed"}),
    [](const ::testing::TestParamInfo<ExitCase>& info) {
        // GoogleTest allows no spaces in a test's name. Just the spaces are replaced, so a case's
        // description may hold only letters, digits and spaces, and must be unique.
        std::string n = info.param.what;
        for (char& c : n)
            if (c == ' ') c = '_';
        return n;
    });

TEST(Executable, ReportsSceneFramesTimeLogPrefsAndDumpedObjects) {
    TempDir dir;
    // A damaged store is reported in the log, which goes to standard output and the report.
    const std::string prefs = dir.write("prefs.json", "{not json");
    AppRun r = runApp(dir, "--headless --scene CoreTest --seconds 2 --dump Crate --dump Hand --seed 5 --prefs " + prefs +
                            " --report " + dir.file("report.json"));
    ASSERT_EQ(r.status, 0) << r.err;
    json report = json::parse(slurp(dir.file("report.json")));
    EXPECT_EQ(report["scene"], "CoreTest");
    // Two seconds at the default step of 1/60 s.
    EXPECT_EQ(report["frames"], 120);
    EXPECT_NEAR(report["gameTime"].get<double>(), 2.0, 1e-5);
    EXPECT_TRUE(report["prefs"].is_object());
    // Stops here if the log is empty, since the first entry is read next. The damaged store must
    // be the first thing logged, as it is read before the scene runs.
    ASSERT_FALSE(report["log"].empty());
    const std::string firstLine = report["log"][0];
    EXPECT_NE(firstLine.find("damaged"), std::string::npos) << firstLine;
    EXPECT_NE(r.out.find(firstLine), std::string::npos) << "the log goes to standard output too";

    // One entry for each --dump, in the order of the flags: Crate, then Hand.
    ASSERT_EQ(report["objects"].size(), 2u);
    const json& crate = report["objects"][0];
    EXPECT_EQ(crate["name"], "Crate");
    EXPECT_EQ(crate["path"], "Crate");
    EXPECT_EQ(crate["active"], true);
    EXPECT_NEAR(crate["position"][1].get<double>(), 0.5, 0.02) << "fell from 3 m onto the ground in the physics steps";
    EXPECT_NEAR(crate["rotation"][1].get<double>(), 30.0, 0.5);
    EXPECT_EQ(crate["components"]["Rigidbody"]["mass"], 2.0);
    EXPECT_TRUE(crate["components"].contains("BoxCollider"));
    const json& hand = report["objects"][1];
    // --dump Hand finds the object by its own name although it lies two levels down. The path
    // joins the names from the root, and the position is the one in the world, with the turn of
    // its parents applied.
    EXPECT_EQ(hand["path"], "Pivot/Arm/Hand");
    EXPECT_NEAR(hand["position"][0].get<double>(), 3.0, 1e-4) << "a yaw of +90 turns forward to the right";
    EXPECT_NEAR(hand["position"][1].get<double>(), 1.0, 1e-4);
    EXPECT_NEAR(hand["position"][2].get<double>(), 0.0, 1e-4);
}

TEST(Executable, SameSeedSameRun) {
    TempDir dir;
    // Both runs share the preference file and differ only in the report's name, so the second
    // can't overwrite the first result. If a run fails to write its report, parsing the empty text
    // throws and the test fails.
    auto runOnce = [&](const std::string& name) {
        AppRun r = runApp(dir, "--headless --scene CoreTest --frames 90 --seed 11 --dump Crate --prefs " +
                                dir.file("p.json") + " --report " + dir.file(name));
        EXPECT_EQ(r.status, 0) << r.err;
        return json::parse(slurp(dir.file(name)))["objects"];
    };
    // Compared exactly, without a tolerance: the same seed and step must give the same numbers to
    // the last digit. Only the dumped objects are compared, not the log or the rest of the report.
    EXPECT_EQ(runOnce("a.json"), runOnce("b.json"));
}

// --- content ---

TEST(Content, EverySceneOfTheBuildListLoadsAndRuns) {
    // One world for all scenes, so each load also has to replace the scene before it, as in the
    // game.
    zz::World world;
    zz::SceneManager& scenes = world.system<zz::SceneManager>();
    scenes.loadBuildList(zz::BuildList::defaultPath());
    const zz::BuildList& list = scenes.buildList();
    ASSERT_GE(list.count(), 1);
    EXPECT_EQ(list.at(0)->name, "Menu") << "index 0 is the main menu";
    for (int i = 0; i < list.count(); ++i) {
        SCOPED_TRACE(list.at(i)->name);
        EXPECT_NO_THROW(scenes.loadNow(i));
        EXPECT_EQ(scenes.sceneIndex(), i);
        // A scene can load and still fail once its components start and update. Five frames at the
        // normal step let that show; an exception here fails the test.
        for (int f = 0; f < 5; ++f) world.runFrame(1.0f / 60.0f);
    }
}

// Equal up to float rounding (Euler angles pass through quaternions); the first difference
// found goes to `where`.
bool sameScene(const json& a, const json& b, const std::string& path, std::string& where) {
    // Two numbers are compared as doubles even if one is stored as an integer and the other as a
    // float, so 1 and 1.0 are equal here despite their different JSON types.
    if (a.is_number() && b.is_number()) {
        const double x = a.get<double>(), y = b.get<double>();
        // The tolerance is 0.001 for values up to 1 in size and grows with larger ones: 200 may
        // differ by 0.2. Under a path containing "rotation" a full turn is also forgiven: 359.9999
        // against 0 differs from 360 by 0.0001 and passes.
        if (std::abs(x - y) <= 1e-3 * std::max(1.0, std::abs(x))) return true;
        // 0 and 360 degrees are the same angle.
        if (path.find("rotation") != std::string::npos && std::abs(std::abs(x - y) - 360.0) < 1e-3) return true;
    } else if (a.type() == b.type() && (a.is_array() || a.is_object()) && a.size() == b.size()) {
        if (a.is_array()) {
            for (size_t i = 0; i < a.size(); ++i)
                if (!sameScene(a[i], b[i], path + "/" + std::to_string(i), where)) return false;
            return true;
        }
        // The sizes are already known to be equal, so finding every key of a in b proves that b
        // has no extra ones.
        for (auto it = a.begin(); it != a.end(); ++it)
            if (!b.contains(it.key()) || !sameScene(it.value(), b[it.key()], path + "/" + it.key(), where))
                return false;
        return true;
    } else if (a == b) {
        return true;
    }
    where = path + ": " + a.dump().substr(0, 200) + " vs " + b.dump().substr(0, 200);
    // Reached only by the innermost pair that differs. The callers return false at once without
    // touching the text, so it keeps the full path to the first difference, with both values cut
    // to 200 characters.
    return false;
}

TEST(Content, EverySceneOfTheBuildListSavesAndLoadsBackTheSame) {
    zz::World world;
    zz::SceneManager& scenes = world.system<zz::SceneManager>();
    scenes.loadBuildList(zz::BuildList::defaultPath());
    for (int i = 0; i < scenes.buildList().count(); ++i) {
        SCOPED_TRACE(scenes.buildList().at(i)->name);
        scenes.loadNow(i);
        const zz::SceneFile first = scenes.capture();
        // Loads from the captured data, not from the scene's file, so what capture leaves out is
        // lost here and can't be filled in again from the original.
        scenes.loadNow(first);
        std::string where;
        // Both sides are captures, taken before and after the round trip. Differences in how the
        // file on disk is written, such as defaults left out, therefore don't count.
        EXPECT_TRUE(sameScene(first.toJson(), scenes.capture().toJson(), "", where)) << where;
    }
}

}  // namespace
