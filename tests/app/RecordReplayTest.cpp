// Recorded play: --record writes what the input layer produced in every frame, --replay plays it
// back headless and ends in the same state, byte for byte, as the recorded run; both print the
// hash of the world's state. Recordings are files from outside, so bad ones get a clear error.
#include "app/runner/InputRecording.h"
#include "app/runner/RunnerOptions.h"
#include "engine/input/InputBindings.h"
#include "tests/TempDir.h"
#include "tests/app/GameRun.h"
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

using zztest::GameRun;
using zztest::runGame;
using zztest::slurp;
using zztest::TempDir;

// Input script for PlayerArena. The tests that need the player to act pass it with --input; the
// others leave it out.
const std::string kScript = std::string(ZZ_CONTENT_DIR) + "/scenes/PlayerArena.input.json";

// Records a scripted run, replays it, and compares the two hashes and the two reports. A third run
// without the script then shows that the hash depends on the input.
TEST(RecordReplay, AHeadlessRunReplaysToTheSameStateByteForByte) {
    TempDir dir;
    const GameRun rec = runGame(dir, "--headless --scene PlayerArena --seconds 12 --seed 77 --input " + kScript +
                                         " --prefs " + dir.file("p.json") + " --dump Player --report " +
                                         dir.file("a.json") + " --record " + dir.file("rec.json"));
    ASSERT_EQ(rec.status, 0) << rec.err;
    // Checked before the hashes are compared, because two runs that both printed no hash would
    // otherwise count as equal.
    ASSERT_NE(rec.hash(), "") << rec.out;
    const GameRun play = runGame(dir, "--replay " + dir.file("rec.json") + " --dump Player --report " + dir.file("b.json"));
    ASSERT_EQ(play.status, 0) << play.err;
    EXPECT_EQ(play.hash(), rec.hash());
    const json a = json::parse(slurp(dir.file("a.json"))), b = json::parse(slurp(dir.file("b.json")));
    // Compared as text, which is stricter than comparing JSON values: 1 and 1.0 are equal as
    // numbers but differ once dumped.
    EXPECT_EQ(a["objects"].dump(), b["objects"].dump()) << "the player ends where he ended";
    EXPECT_EQ(a["frames"], b["frames"]);
    EXPECT_EQ(a["gameTime"], b["gameTime"]);
    EXPECT_EQ(a["log"], b["log"]) << "the same things happened";
    EXPECT_FALSE(fs::exists(dir.file("data"))) << "a replay keeps away from the player's store";

    // The recording holds the input: without it the same run ends elsewhere.
    const GameRun idle = runGame(dir, "--headless --scene PlayerArena --seconds 12 --seed 77 --prefs " +
                                          dir.file("q.json") + " --record " + dir.file("idle.json"));
    ASSERT_EQ(idle.status, 0) << idle.err;
    // Scene, length and seed match the first run, and the store is a fresh file. That leaves the
    // missing script as the reason for the different end.
    EXPECT_NE(idle.hash(), rec.hash());
}

TEST(RecordReplay, TheStoredValuesOfTheRecordedRunComeWithTheRecording) {
    TempDir dir;
    // A checkpoint in the store moves the player at start; the replay must start there too.
    std::ofstream(dir.file("p.json")) << R"({"version": 1, "values": {"Player X": {"float": 3.5},
        "Player Y": {"float": 0.95}, "Player Z": {"float": -2.0}, "Saved": {"int": 1}}})";
    // No --input here, so the stored position is what sets this run apart from a plain start. The
    // replay below is not given p.json and has to find those values in the recording.
    const GameRun rec = runGame(dir, "--headless --scene PlayerArena --frames 90 --prefs " + dir.file("p.json") +
                                         " --dump Player --report " + dir.file("a.json") + " --record " +
                                         dir.file("rec.json"));
    ASSERT_EQ(rec.status, 0) << rec.err;
    const GameRun play = runGame(dir, "--replay " + dir.file("rec.json") + " --dump Player --report " + dir.file("b.json"));
    ASSERT_EQ(play.status, 0) << play.err;
    EXPECT_EQ(play.hash(), rec.hash());
    EXPECT_EQ(json::parse(slurp(dir.file("a.json")))["objects"], json::parse(slurp(dir.file("b.json")))["objects"]);
}

// Changes the input inside a recording but leaves its stored end hash alone, so the replay arrives
// at a state the file does not promise.
TEST(RecordReplay, AReplayThatEndsElsewhereFailsNamingBothStates) {
    TempDir dir;
    const GameRun rec = runGame(dir, "--headless --scene PlayerArena --seconds 6 --input " + kScript + " --prefs " +
                                         dir.file("p.json") + " --record " + dir.file("rec.json"));
    ASSERT_EQ(rec.status, 0) << rec.err;
    json doc = json::parse(slurp(dir.file("rec.json")));
    // Frames 0 to 29 stay as recorded and the rest get a full first axis. The index follows the
    // order of the recording's own "axes" name list.
    for (size_t i = 30; i < doc["frames"].size(); ++i) doc["frames"][i]["axes"][0] = 1.0;  // strafe right throughout
    // The unnamed stream closes at the end of this statement, so the file is complete before the
    // replay opens it.
    std::ofstream(dir.file("changed.json")) << doc.dump();
    const GameRun play = runGame(dir, "--replay " + dir.file("changed.json"));
    // Status 1 means the replay ran and ended elsewhere. A recording that is refused before its
    // first frame gives 2, as the BadRecordings cases expect.
    EXPECT_EQ(play.status, 1) << play.err;
    EXPECT_NE(play.err.find("changed.json"), std::string::npos) << play.err;
    EXPECT_NE(play.err.find(rec.hash()), std::string::npos) << play.err;
}

TEST(RecordReplay, AWindowedRunReplaysHeadlessToTheSameState) {
    TempDir dir;
    // Without a display SDL's offscreen driver gives the window and its GL context.
    const GameRun rec = runGame(dir, "--scene PlayerArena --frames 40 --width 320 --height 180 --prefs " +
                                         dir.file("p.json") + " --record " + dir.file("rec.json"),
                                "SDL_VIDEODRIVER=offscreen");
    ASSERT_EQ(rec.status, 0) << rec.err;
    ASSERT_NE(rec.hash(), "");
    // The replay is told nothing of the 320 by 180 window, so anything about it that bears on the
    // state has to come from the recording.
    const GameRun play = runGame(dir, "--replay " + dir.file("rec.json"));
    ASSERT_EQ(play.status, 0) << play.err;
    EXPECT_EQ(play.hash(), rec.hash());
}

// --- hostile recordings ---

// A recording for the shipped bindings, with FRAME standing for its frames.
std::string validRecording() {
    // The names come from the shipped bindings because a recording made for other bindings is
    // refused, and each case should fail only for the fault it plants.
    const zz::InputBindings b = zz::InputBindings::loadFile(std::string(ZZ_CONTENT_DIR) + "/input/bindings.json");
    json axes = json::array(), buttons = json::array();
    for (const auto& a : b.axes) axes.push_back(a.name);
    for (const auto& x : b.buttons) buttons.push_back(x.name);
    // The spacing matters: cases below search for the exact text "seed": 1 and "scene": 1. If it
    // changed here, their replacement would match nothing and they would test an unaltered
    // recording.
    return R"({"format": "zazaredu input recording", "version": 1, "seed": 1, "scene": 1, "axes": )" + axes.dump() +
           R"(, "buttons": )" + buttons.dump() + R"(, "prefs": {}, "endHash": "", "frames": [FRAME]})";
}

// A frame's axes, all at rest: as many as the bindings have.
std::string restingAxes() {
    const zz::InputBindings b = zz::InputBindings::loadFile(std::string(ZZ_CONTENT_DIR) + "/input/bindings.json");
    // Integers on purpose: three axes dump as [0,0,0] with no spaces or decimals. The case for an
    // axis beyond float range cuts the first two characters and puts [1e300 in their place, which
    // gives [1e300,0,0] with the count still right.
    return json(std::vector<int>(b.axes.size(), 0)).dump();
}

// Puts the given text in place of the 5-letter placeholder. It may hold several frames separated
// by commas, or something that is no frame at all.
std::string withFrame(const std::string& frame) {
    std::string r = validRecording();
    r.replace(r.find("FRAME"), 5, frame);
    return r;
}

// Must stay above kFrame, which is built from it: constants in one file are initialised from top
// to bottom.
const std::string kAxes = restingAxes();
const std::string kFrame = R"({"dt": 0.02, "axes": )" + kAxes + "}";

// One bad recording: what names the case and its test, make prepares the given path, and each text
// in mentions must appear in the error.
struct BadRecording {
    const char* what;
    // May leave the path empty or put something there that is not a regular file.
    std::function<void(const std::string& file)> make;
    std::vector<std::string> mentions;
};

class BadRecordings : public ::testing::TestWithParam<BadRecording> {};

TEST_P(BadRecordings, EndTheRunBeforeItsFirstFrameNamingTheFileAndThePlace) {
    TempDir dir;
    const std::string file = dir.file("rec.json");
    GetParam().make(file);
    const GameRun r = runGame(dir, "--replay " + file);
    EXPECT_EQ(r.status, 2) << r.err;
    // Exactly one newline, so the whole complaint is a single line.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("rec.json"), std::string::npos) << r.err;
    for (const std::string& m : GetParam().mentions) EXPECT_NE(r.err.find(m), std::string::npos) << m << ": " << r.err;
}

// Makes a writer for the given contents. The text is captured by value because the writer runs
// long after this call has returned.
std::function<void(const std::string&)> text(std::string t) {
    return [t](const std::string& f) { std::ofstream(f, std::ios::binary) << t; };
}

// The cases go from the file itself to its header and then to its frames. Opening a FIFO to read
// would wait for a writer, and /dev/zero never ends, so both must be refused by kind. The huge
// file is one byte stretched to 300 << 20 = 314572800 bytes. Frames count from 0, so a wrong
// second frame is reported as frame 1.
INSTANTIATE_TEST_SUITE_P(
    Files, BadRecordings,
    ::testing::Values(
        BadRecording{"missing", [](const std::string&) {}, {"cannot be opened"}},
        BadRecording{"a FIFO", [](const std::string& f) { ::mkfifo(f.c_str(), 0600); }, {"a FIFO"}},
        BadRecording{"a device", [](const std::string& f) { fs::create_symlink("/dev/zero", f); }, {"a device"}},
        BadRecording{"huge", [](const std::string& f) { std::ofstream(f) << "{"; fs::resize_file(f, 300u << 20); },
                     {"larger than"}},
        BadRecording{"malformed", text(R"({"format": )"), {"malformed JSON"}},
        BadRecording{"another kind of file", text(R"({"version": 1, "values": {}})"), {"not an input recording"}},
        BadRecording{"another version", text(R"({"format": "zazaredu input recording", "version": 9})"), {"version"}},
        BadRecording{"a negative seed", text(std::regex_replace(withFrame(kFrame), std::regex("\"seed\": 1"), "\"seed\": -1")),
                     {"seed"}},
        BadRecording{"a scene past the build list",
                     text(std::regex_replace(withFrame(kFrame), std::regex("\"scene\": 1"), "\"scene\": 77")), {"77"}},
        BadRecording{"other bindings",
                     text(std::regex_replace(withFrame(kFrame), std::regex("\"Horizontal\""), "\"Sideways\"")),
                     {"other input bindings"}},
        BadRecording{"a frame without its time", text(withFrame(R"({"axes": )" + kAxes + "}")), {"frame 0", "dt"}},
        BadRecording{"a negative frame time", text(withFrame(R"({"dt": -1, "axes": )" + kAxes + "}")), {"frame 0", "dt"}},
        BadRecording{"a frame time that is not a number",
                     text(withFrame(R"({"dt": "NaN", "axes": )" + kAxes + "}")), {"frame 0", "dt"}},
        BadRecording{"too few axes", text(withFrame(R"({"dt": 0.02, "axes": [0, 0]})")), {"frame 0", "axes"}},
        BadRecording{"an axis beyond float range", text(withFrame(R"({"dt": 0.02, "axes": [1e300)" + kAxes.substr(2) + "}")),
                     {"frame 0", "axis"}},
        BadRecording{"a button past the list",
                     text(withFrame(R"({"dt": 0.02, "axes": )" + kAxes + R"(, "buttons": [[99, 1, "h"]]})")),
                     {"frame 0", "button index"}},
        BadRecording{"an unknown button flag",
                     text(withFrame(R"({"dt": 0.02, "axes": )" + kAxes + R"(, "buttons": [[0, 1, "hx"]]})")),
                     {"frame 0", "flag"}},
        BadRecording{"a key past every slot",
                     text(withFrame(R"({"dt": 0.02, "axes": )" + kAxes + R"(, "keys": [[100000, "h"]]})")),
                     {"frame 0", "key slot"}},
        BadRecording{"a huge screen",
                     text(withFrame(R"({"dt": 0.02, "axes": )" + kAxes + R"(, "screen": [1e9, 10]})")),
                     {"frame 0", "screen"}},
        BadRecording{"an unknown frame key",
                     text(withFrame(R"({"dt": 0.02, "axes": )" + kAxes + R"(, "teleport": 1})")),
                     {"frame 0", "teleport"}},
        BadRecording{"a second frame that is wrong", text(withFrame(kFrame + ", 7")), {"frame 1"}}),
    [](const ::testing::TestParamInfo<BadRecording>& info) {
        std::string n = info.param.what;
        // GoogleTest allows only letters, digits and underscores here, so "a FIFO" becomes a_FIFO.
        // Two descriptions must not end up the same, since test names have to be unique.
        for (char& c : n)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

TEST(RecordReplay, AReplayTakesNothingTheRecordingHolds) {
    for (const char* flag : {"--input", "--frames", "--seconds", "--dt", "--seed", "--scene", "--prefs", "--record"}) {
        SCOPED_TRACE(flag);
        try {
            // Nothing creates r.json, so the refusal has to come from the options alone.
            zz::app::RunnerOptions::parse({"--replay", "r.json", flag, "1"});
            // Reached only when parse does not throw. It records the failure and lets the loop go
            // on to the next flag.
            ADD_FAILURE() << "accepted";
        } catch (const zz::app::UsageError& e) {
            EXPECT_NE(std::string(e.what()).find(flag), std::string::npos) << e.what();
        }
    }
    EXPECT_TRUE(zz::app::RunnerOptions::parse({"--replay", "r.json"}).headless) << "a replay runs headless";
}

TEST(InputRecordingFile, WritesAndReadsBackEveryValueBitForBit) {
    zz::app::InputRecording rec;
    // The largest 64-bit value. A double cannot hold it, so a seed that passed through one would
    // come back changed.
    rec.seed = 18446744073709551615ull;
    rec.scene = 3;
    rec.axisNames = {"A"};
    rec.buttonNames = {"B", "C"};
    // JSON has no number for infinity, so this value needs a form of its own in the text.
    rec.prefs["Player X"] = std::numeric_limits<float>::infinity();
    rec.prefs["Saved"] = int32_t(1);
    // The quote inside the string has to be escaped on writing and restored on reading.
    rec.prefs["Name"] = std::string("x\"y");
    zz::app::InputRecording::Frame f;
    // One third has no exact decimal form, so it survives only if enough digits are written.
    f.dt = 1.0f / 3.0f;
    f.input.axes = {0.1f};
    f.input.buttons = {{0.7f, true, true, false}, {}};
    f.input.keys = {{516, true, false, true}};
    f.input.mouse = {1e-7f, 3.3f};
    f.input.mouseDelta = {-0.3f, 7.0f};
    f.input.wheel = -1.0f;
    zz::TouchPoint t;
    t.id = -5;
    t.position = {2.2f, 3.3f};
    t.began = true;
    f.input.touches = {t};
    f.input.touchSeen = true;
    f.input.screen = {640, 480};
    f.view = {640, 480};
    // The same frame twice. The checks below look at the second, which must come back whole even
    // though it repeats the first.
    rec.frames = {f, f};
    rec.endHash = "0123456789abcdef";
    const zz::app::InputRecording back = zz::app::InputRecording::parse(rec.toText(), "mem");
    // Equal texts cannot reveal a value that toText leaves out, as it would be absent from both.
    // The checks that follow therefore compare the fields themselves.
    EXPECT_EQ(back.toText(), rec.toText());
    EXPECT_EQ(back.seed, rec.seed);
    ASSERT_EQ(back.frames.size(), 2u);
    EXPECT_EQ(back.frames[1].dt, f.dt);
    EXPECT_EQ(back.frames[1].input.axes, f.input.axes);
    EXPECT_EQ(back.frames[1].input.buttons, f.input.buttons);
    EXPECT_EQ(back.frames[1].input.keys, f.input.keys);
    EXPECT_EQ(back.frames[1].input.mouse, f.input.mouse);
    EXPECT_EQ(back.frames[1].input.touches.front().id, -5);
    EXPECT_TRUE(back.frames[1].input.touches.front().began);
    // std::get throws if the value came back as another type, so this also checks that a float
    // stayed a float.
    EXPECT_EQ(std::get<float>(back.prefs.at("Player X")), std::numeric_limits<float>::infinity());
    EXPECT_EQ(std::get<std::string>(back.prefs.at("Name")), "x\"y");
}

}  // namespace
