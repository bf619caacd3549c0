// The preference store: values survive reopening; a damaged file is reported once, kept aside
// and replaced by an empty store; a kill at any moment of a write leaves a whole file.
#include "engine/core/Log.h"
#include "engine/platform/PreferenceStore.h"
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct TempDir {
    fs::path path;
    TempDir() {
        // A case of a parameterised test is named "Test/Case": one folder, not two nested.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        path = fs::path(::testing::TempDir()) / ("zz_prefs_" + std::to_string(::getpid()) + "_" + name);
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    std::string file(const std::string& name = "prefs.json") const { return (path / name).string(); }
};

size_t logLinesContaining(const std::string& text) {
    size_t n = 0;
    for (const auto& l : zz::Log::lines()) n += l.find(text) != std::string::npos ? 1 : 0;
    return n;
}

TEST(PreferenceStore, ValuesSurviveReopening) {
    TempDir dir;
    {
        zz::PreferenceStore s(dir.file());
        s.setInt("Saved", 1);
        s.setInt("Weapon3", -7);
        s.setInt("big", INT32_MIN);
        s.setFloat("Player X", 12.625f);
        s.setFloat("Player Y", 0.1f);
        s.setFloat("far", std::numeric_limits<float>::infinity());
        s.setString("name", "Zombie \"wave\" 1\nnext line, ü");
        s.setString("", "empty key");
        s.setInt("Saved", 2);  // overwrite
    }
    zz::PreferenceStore s(dir.file());
    EXPECT_EQ(s.getInt("Saved", -1), 2);
    EXPECT_EQ(s.getInt("Weapon3", -1), -7);
    EXPECT_EQ(s.getInt("big"), INT32_MIN);
    EXPECT_EQ(s.getFloat("Player X"), 12.625f);
    EXPECT_EQ(s.getFloat("Player Y"), 0.1f) << "floats come back bit for bit";
    EXPECT_TRUE(std::isinf(s.getFloat("far")));
    EXPECT_EQ(s.getString("name"), "Zombie \"wave\" 1\nnext line, ü");
    EXPECT_EQ(s.getString(""), "empty key");
    EXPECT_EQ(s.values().size(), 8u);
}

TEST(PreferenceStore, DefaultsForAbsentKeysAndOtherKinds) {
    TempDir dir;
    zz::PreferenceStore s(dir.file());
    EXPECT_EQ(s.getInt("Saved", -1), -1);
    EXPECT_TRUE(std::isinf(s.getFloat("Player X", std::numeric_limits<float>::infinity())));
    EXPECT_EQ(s.getString("nothing", "dflt"), "dflt");
    s.setFloat("f", 2.0f);
    EXPECT_EQ(s.getInt("f", -1), -1) << "a float is not read as an int";
    EXPECT_EQ(s.getString("f", "x"), "x");
    EXPECT_FALSE(fs::exists(dir.file("prefs.json.tmp")));
}

TEST(PreferenceStore, DeletingKeysIsWrittenThrough) {
    TempDir dir;
    {
        zz::PreferenceStore s(dir.file());
        s.setInt("a", 1);
        s.setInt("b", 2);
        s.setInt("c", 3);
        EXPECT_TRUE(s.hasKey("b"));
        s.deleteKey("b");
        s.deleteKey("never there");
        EXPECT_FALSE(s.hasKey("b"));
    }
    {
        zz::PreferenceStore s(dir.file());
        EXPECT_TRUE(s.hasKey("a"));
        EXPECT_FALSE(s.hasKey("b"));
        s.deleteAll();
    }
    zz::PreferenceStore s(dir.file());
    EXPECT_TRUE(s.values().empty());
    EXPECT_TRUE(s.save());
}

TEST(PreferenceStore, CreatesMissingFolders) {
    TempDir dir;
    const std::string nested = (dir.path / "a" / "b" / "prefs.json").string();
    zz::PreferenceStore s(nested);
    s.setInt("x", 1);
    EXPECT_TRUE(fs::exists(nested));
}

struct Damage {
    const char* what;
    std::string bytes;
};

class DamagedFile : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedFile, IsReportedOnceKeptAsideAndTheStoreStartsEmpty) {
    TempDir dir;
    const std::string file = dir.file();
    std::ofstream(file, std::ios::binary) << GetParam().bytes;
    zz::Log::clear();
    zz::PreferenceStore s(file);
    EXPECT_TRUE(s.values().empty());
    EXPECT_EQ(logLinesContaining(file), 1u);
    EXPECT_FALSE(fs::exists(file));
    ASSERT_TRUE(fs::exists(file + ".damaged"));
    std::ifstream kept(file + ".damaged", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), GetParam().bytes) << "kept untouched";
    s.setInt("Saved", 1);
    zz::PreferenceStore again(file);
    EXPECT_EQ(again.getInt("Saved"), 1);
    EXPECT_EQ(logLinesContaining(file), 1u) << "the healthy file raises nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedFile,
    ::testing::Values(Damage{"empty", ""}, Damage{"garbage", std::string("\x00\xff\x13garbage", 10)},
                      Damage{"truncated", R"({"version": 1, "values": {"Saved": {"int": 1})"},
                      Damage{"array", "[1, 2, 3]"}, Damage{"no version", R"({"values": {}})"},
                      Damage{"bad entry", R"({"version": 1, "values": {"Saved": 1}})"},
                      Damage{"int out of range", R"({"version": 1, "values": {"Saved": {"int": 99999999999}}})"},
                      Damage{"two kinds", R"({"version": 1, "values": {"k": {"int": 1, "float": 2}}})"}),
    [](const ::testing::TestParamInfo<Damage>& info) {
        std::string n = info.param.what;
        for (char& c : n)
            if (c == ' ') c = '_';
        return n;
    });

TEST(PreferenceStore, ASecondDamagedFileDoesNotOverwriteTheFirstCopy) {
    TempDir dir;
    const std::string file = dir.file();
    std::ofstream(file) << "first";
    { zz::PreferenceStore s(file); }
    std::ofstream(file) << "second";
    { zz::PreferenceStore s(file); }
    std::ifstream a(file + ".damaged"), b(file + ".damaged.1");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(a), {}), "first");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(b), {}), "second");
}

TEST(PreferenceStore, UnreadablePathIsReportedAndSetAside) {
    TempDir dir;
    const std::string file = dir.file();
    fs::create_directories(file);  // a folder where the file should be cannot be read as one
    zz::Log::clear();
    zz::PreferenceStore s(file);
    EXPECT_TRUE(s.values().empty());
    EXPECT_EQ(logLinesContaining(file), 1u);
    s.setInt("k", 4);
    EXPECT_EQ(zz::PreferenceStore(file).getInt("k"), 4);
}

TEST(PreferenceStore, AFailedWriteKeepsTheValueInMemoryAndIsReportedOnce) {
    TempDir dir;
    std::ofstream(dir.file("blocker")) << "a file, not a folder";
    const std::string file = (dir.path / "blocker" / "prefs.json").string();
    zz::Log::clear();
    zz::PreferenceStore s(file);
    s.setInt("a", 1);
    s.setInt("b", 2);
    EXPECT_EQ(s.getInt("a"), 1);
    EXPECT_EQ(logLinesContaining("Preferences not saved"), 1u);
    EXPECT_FALSE(s.save());
}

TEST(PreferenceStore, DefaultPathFollowsTheDataHome) {
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    const std::string savedXdg = oldXdg ? oldXdg : "";
    ::setenv("XDG_DATA_HOME", "/data/home", 1);
    EXPECT_EQ(zz::PreferenceStore::defaultPath(), "/data/home/zazaredu/prefs.json");
    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);  // the base directory spec allows absolute paths only
    ::setenv("HOME", "/home/player", 1);
    EXPECT_EQ(zz::PreferenceStore::defaultPath(), "/home/player/.local/share/zazaredu/prefs.json");
    if (oldXdg) ::setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
}

TEST(PlayerPrefs, GameCodeReachesTheProcessStore) {
    TempDir dir;
    zz::PlayerPrefs::open(dir.file());
    zz::PlayerPrefs::setInt("Saved", 1);
    zz::PlayerPrefs::setFloat("Player Z", -4.5f);
    EXPECT_EQ(zz::PlayerPrefs::getInt("Saved", -1), 1);
    EXPECT_TRUE(zz::PlayerPrefs::hasKey("Player Z"));
    zz::PlayerPrefs::deleteAll();
    EXPECT_FALSE(zz::PlayerPrefs::hasKey("Saved"));
    zz::PlayerPrefs::setString("Weapon", "knife");
    zz::PlayerPrefs::open(dir.file());  // reopening reads what was written through
    EXPECT_EQ(zz::PlayerPrefs::getString("Weapon"), "knife");
    EXPECT_EQ(zz::PlayerPrefs::store().path(), dir.file());
}

// The payload repeats the counter at both ends so a torn file would show.
std::string payload(int n) { return std::to_string(n) + ":" + std::string(200000, 'x') + ":" + std::to_string(n); }

TEST(PreferenceStore, AKillDuringAWriteLeavesTheOldOrTheNewFileWhole) {
    TempDir dir;
    const std::string file = dir.file();
    {
        zz::PreferenceStore s(file);
        s.setInt("stable", 42);
        s.setInt("counter", 0);
        s.setString("data", payload(0));
    }
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> delayUs(0, 40000);
    int lastCounter = 0;
    int kills = 0;
    for (int round = 0; round < 25; ++round) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Keep rewriting until killed: every set is a complete write-through.
            zz::PreferenceStore s(file);
            for (int n = s.getInt("counter") + 1;; ++n) {
                s.setString("data", payload(n));
                s.setInt("counter", n);
            }
            _exit(0);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(1000 + delayUs(rng)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        kills += WIFSIGNALED(status) ? 1 : 0;

        zz::Log::clear();
        zz::PreferenceStore s(file);
        EXPECT_EQ(logLinesContaining(file), 0u) << "round " << round << ": the file was damaged";
        ASSERT_TRUE(s.hasKey("data")) << "round " << round;
        EXPECT_EQ(s.getInt("stable"), 42);
        const std::string data = s.getString("data");
        const int counter = s.getInt("counter");
        const size_t first = data.find(':'), last = data.rfind(':');
        ASSERT_NE(first, last);
        const int head = std::stoi(data.substr(0, first));
        EXPECT_EQ(head, std::stoi(data.substr(last + 1))) << "a torn payload";
        EXPECT_EQ(last - first - 1, 200000u);
        EXPECT_TRUE(head == counter || head == counter + 1) << "the data is the counter's or the next one";
        EXPECT_GE(counter, lastCounter) << "a write that had finished was lost";
        lastCounter = counter;
    }
    EXPECT_EQ(kills, 25);
    EXPECT_GT(lastCounter, 0) << "the child never finished a write";
}

}  // namespace
