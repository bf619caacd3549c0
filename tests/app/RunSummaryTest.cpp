// The few lines a headless run prints at its end with --summary: run through the real
// executable on the Arena (zombies with their state switches, the player's health) and on the
// menu (neither), and refused without --headless.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct AppResult {
    int status = -1;
    std::string out, err;
};

AppResult runApp(const std::string& args) {
    const fs::path dir = fs::path(::testing::TempDir()) / ("zz_summary_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string out = (dir / "out.txt").string(), err = (dir / "err.txt").string();
    // A preference file of its own, so the run leaves the user's store alone.
    const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null " + std::string(ZZ_APP_PATH) + " " + args +
                            " --prefs " + (dir / "prefs.json").string() + " > " + out + " 2> " + err;
    const int raw = std::system(cmd.c_str());
    auto slurp = [](const std::string& path) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    AppResult r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
    fs::remove_all(dir);
    return r;
}

// The summary: everything from its heading on.
std::string summaryOf(const std::string& out) {
    const size_t at = out.find("--- ");
    return at == std::string::npos ? std::string() : out.substr(at);
}

TEST(RunSummary, ArenaRunListsEveryZombieWithItsSwitchesAndThePlayersHealth) {
    const AppResult r = runApp("--headless --scene Arena --seconds 3 --seed 7 --summary");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string s = summaryOf(r.out);
    ASSERT_FALSE(s.empty()) << r.out;
    EXPECT_NE(s.find("--- Arena after 3.0 s of game time (180 frames) ---\n"), std::string::npos) << s;
    EXPECT_NE(s.find("Zombies: 3\n"), std::string::npos) << s;
    for (const char* zombie : {"Zombie Idle: now ", "Zombie Patrol: now ", "Zombie Hungry: now "})
        EXPECT_NE(s.find(zombie), std::string::npos) << zombie << "\n" << s;
    // The hungry one smells the food at once: its switch is listed with the reason.
    EXPECT_NE(s.find("Idle -> Pursuit: Idle returned Pursuit: sees food"), std::string::npos) << s;
    EXPECT_NE(s.find("Player: health 100\n"), std::string::npos) << s;
}

TEST(RunSummary, MenuRunHasNoZombiesAndNoPlayer) {
    const AppResult r = runApp("--headless --scene Menu --frames 2 --summary");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string s = summaryOf(r.out);
    EXPECT_NE(s.find("--- Menu after "), std::string::npos) << r.out;
    EXPECT_NE(s.find("Zombies: 0\n"), std::string::npos) << s;
    EXPECT_NE(s.find("Player: none in this scene\n"), std::string::npos) << s;
}

TEST(RunSummary, WithoutTheFlagNothingIsAddedAndWithoutHeadlessItIsRefused) {
    const AppResult plain = runApp("--headless --scene Menu --frames 2");
    EXPECT_EQ(plain.status, 0);
    EXPECT_TRUE(summaryOf(plain.out).empty()) << plain.out;
    const AppResult windowed = runApp("--summary");
    EXPECT_EQ(windowed.status, 2);
    EXPECT_NE(windowed.err.find("--summary need --headless"), std::string::npos) << windowed.err;
}

// --profile: a table of the frame's stages after the run, and the same game as without it.
TEST(RunProfile, ArenaRunEndsWithEachStagesMeanAndPercentileAndPlaysTheSameGame) {
    const AppResult profiled = runApp("--headless --scene Arena --seconds 2 --seed 3 --summary --profile");
    ASSERT_EQ(profiled.status, 0) << profiled.err;
    const size_t at = profiled.out.find("Profile: 120 frames");
    ASSERT_NE(at, std::string::npos) << profiled.out;
    const std::string table = profiled.out.substr(at);
    EXPECT_NE(table.find("mean ms"), std::string::npos) << table;
    EXPECT_NE(table.find("p99 ms"), std::string::npos) << table;
    for (const char* stage : {"\nFrame ", "\n  Physics steps ", "\n    Trigger callbacks ", "\n  Updates ",
                              "\n  Animation ", "\n  Navigation ", "\n  UI ", "\nAI "})
        EXPECT_NE(table.find(stage), std::string::npos) << stage << "\n" << table;
    const AppResult plain = runApp("--headless --scene Arena --seconds 2 --seed 3 --summary");
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out.find("Profile:"), std::string::npos) << plain.out;
    // The summary up to the player's line (the log that follows comes as objects go).
    auto upToPlayer = [](const std::string& out) {
        const std::string s = summaryOf(out);
        return s.substr(0, s.find('\n', s.find("Player: ")));
    };
    EXPECT_EQ(upToPlayer(plain.out), upToPlayer(profiled.out.substr(0, at)));
}

}  // namespace
