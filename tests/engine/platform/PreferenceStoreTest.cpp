// The preference store: values survive reopening; a damaged file is reported once, kept aside
// and replaced by an empty store; a kill at any moment of a write leaves a whole file.
#include "engine/core/Log.h"
#include "engine/platform/PreferenceStore.h"
#include "tests/TempDir.h"
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <fstream>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

using zztest::TempDir;

// Counts lines, not occurrences: a line holding the text twice adds one. The log is one list for
// the whole process, so the tests that count clear it before opening the store they watch.
size_t logLinesContaining(const std::string& text) {
    size_t n = 0;
    for (const auto& l : zz::Log::lines()) n += l.find(text) != std::string::npos ? 1 : 0;
    return n;
}

TEST(PreferenceStore, ValuesSurviveReopening) {
    TempDir dir;
    {
        // The inner scope ends this store before the same path is opened again, so the values
        // checked below have to come from the file.
        zz::PreferenceStore s(dir.file("prefs.json"));
        s.setInt("Saved", 1);
        s.setInt("Weapon3", -7);
        s.setInt("big", INT32_MIN);
        s.setFloat("Player X", 12.625f);
        // 0.1f has no exact binary value, so a text form with too few digits would come back as a
        // neighbouring float and fail the exact comparison below.
        s.setFloat("Player Y", 0.1f);
        // JSON has no number for infinity, so the store needs some other way to write it.
        s.setFloat("far", std::numeric_limits<float>::infinity());
        s.setString("name", "Zombie \"wave\" 1\nnext line, ü");
        s.setString("", "empty key");
        s.setInt("Saved", 2);  // overwrite
    }
    zz::PreferenceStore s(dir.file("prefs.json"));
    EXPECT_EQ(s.getInt("Saved", -1), 2);
    EXPECT_EQ(s.getInt("Weapon3", -1), -7);
    EXPECT_EQ(s.getInt("big"), INT32_MIN);
    EXPECT_EQ(s.getFloat("Player X"), 12.625f);
    EXPECT_EQ(s.getFloat("Player Y"), 0.1f) << "floats come back bit for bit";
    EXPECT_TRUE(std::isinf(s.getFloat("far")));
    EXPECT_EQ(s.getString("name"), "Zombie \"wave\" 1\nnext line, ü");
    EXPECT_EQ(s.getString(""), "empty key");
    // Nine set calls, two of them on "Saved", leave eight keys.
    EXPECT_EQ(s.values().size(), 8u);
}

TEST(PreferenceStore, DefaultsForAbsentKeysAndOtherKinds) {
    TempDir dir;
    zz::PreferenceStore s(dir.file("prefs.json"));
    EXPECT_EQ(s.getInt("Saved", -1), -1);
    EXPECT_TRUE(std::isinf(s.getFloat("Player X", std::numeric_limits<float>::infinity())));
    EXPECT_EQ(s.getString("nothing", "dflt"), "dflt");
    s.setFloat("f", 2.0f);
    // 2.0f would convert to the int 2 without loss, so getting -1 shows that a getter of another
    // kind returns its default and does not convert.
    EXPECT_EQ(s.getInt("f", -1), -1) << "a float is not read as an int";
    EXPECT_EQ(s.getString("f", "x"), "x");
    EXPECT_FALSE(fs::exists(dir.file("prefs.json.tmp")));
}

TEST(PreferenceStore, DeletingKeysIsWrittenThrough) {
    TempDir dir;
    {
        zz::PreferenceStore s(dir.file("prefs.json"));
        s.setInt("a", 1);
        s.setInt("b", 2);
        s.setInt("c", 3);
        EXPECT_TRUE(s.hasKey("b"));
        s.deleteKey("b");
        // Deleting an absent key has to pass quietly and leave the other keys alone.
        s.deleteKey("never there");
        EXPECT_FALSE(s.hasKey("b"));
    }
    {
        zz::PreferenceStore s(dir.file("prefs.json"));
        EXPECT_TRUE(s.hasKey("a"));
        EXPECT_FALSE(s.hasKey("b"));
        s.deleteAll();
    }
    // This third opening shows that deleteAll reached the file and did not just empty the map in
    // memory.
    zz::PreferenceStore s(dir.file("prefs.json"));
    EXPECT_TRUE(s.values().empty());
    EXPECT_TRUE(s.save());
}

TEST(PreferenceStore, CreatesMissingFolders) {
    TempDir dir;
    const std::string nested = (dir.path / "a" / "b" / "prefs.json").string();
    zz::PreferenceStore s(nested);
    s.setInt("x", 1);
    // Checked while the store is still open, so setInt itself must have made both folders and the
    // file, not the destructor.
    EXPECT_TRUE(fs::exists(nested));
}

struct Damage {
    // The label is used for the test's name; the contents are a std::string so that they can hold
    // NUL bytes.
    const char* what;
    std::string bytes;
};

class DamagedFile : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedFile, IsReportedOnceKeptAsideAndTheStoreStartsEmpty) {
    TempDir dir;
    const std::string file = dir.file("prefs.json");
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the store opens it.
    std::ofstream(file, std::ios::binary) << GetParam().bytes;
    zz::Log::clear();
    zz::PreferenceStore s(file);
    EXPECT_TRUE(s.values().empty());
    EXPECT_EQ(logLinesContaining(file), 1u);
    // The damaged file is moved, not copied: nothing stands at the original path until the first
    // set writes a new store there.
    EXPECT_FALSE(fs::exists(file));
    ASSERT_TRUE(fs::exists(file + ".damaged"));
    std::ifstream kept(file + ".damaged", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), GetParam().bytes) << "kept untouched";
    s.setInt("Saved", 1);
    // Opened while the first store is still alive, so it reads what setInt wrote at once. The log
    // has not been cleared since, so a count still at one means this opening added no line.
    zz::PreferenceStore again(file);
    EXPECT_EQ(again.getInt("Saved"), 1);
    EXPECT_EQ(logLinesContaining(file), 1u) << "the healthy file raises nothing";
}

// These contents either fail to parse or break the store's layout, and one bad entry condemns the
// whole file: 99999999999 is above the int maximum of 2147483647. The garbage entry gives its
// length, 15 + 3 + 7 = 25, because a plain C string would end at the \x00.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedFile,
    ::testing::Values(Damage{"empty", ""}, Damage{"zeroed by a crash", std::string(64, '\0')},
                      Damage{"truncated", R"({"version": 1, "values": {"Saved": {"int": 1})"},
                      Damage{"garbage inside", std::string("{\"version\": 1, \x00\xff\x13garbage", 25)},
                      Damage{"no version", R"({"values": {}})"},
                      Damage{"bad entry", R"({"version": 1, "values": {"Saved": 1}})"},
                      Damage{"int out of range", R"({"version": 1, "values": {"Saved": {"int": 99999999999}}})"},
                      Damage{"two kinds", R"({"version": 1, "values": {"k": {"int": 1, "float": 2}}})"}),
    [](const ::testing::TestParamInfo<Damage>& info) {
        // GoogleTest accepts only letters, digits and underscores in these names. The labels above
        // hold just letters and spaces, so "bad entry" becomes "bad_entry" and nothing else needs
        // replacing.
        std::string n = info.param.what;
        for (char& c : n)
            if (c == ' ') c = '_';
        return n;
    });

TEST(PreferenceStore, ASecondDamagedFileDoesNotOverwriteTheFirstCopy) {
    TempDir dir;
    const std::string file = dir.file("prefs.json");
    // Both texts are cut off after the key and differ only in a or b, which tells the two kept
    // copies apart.
    const std::string first = R"({"version": 1, "values": {"a")", second = R"({"version": 1, "values": {"b")";
    std::ofstream(file) << first;
    { zz::PreferenceStore s(file); }
    // Opening the first store moved the file away, so this creates a new one at the same path.
    std::ofstream(file) << second;
    { zz::PreferenceStore s(file); }
    std::ifstream a(file + ".damaged"), b(file + ".damaged.1");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(a), {}), first);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(b), {}), second);
}

// A file that cannot be opened gives an empty string, the same as an empty file. Call it on
// regular files only: a FIFO without a writer would block it and /dev/zero would never end.
std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Files that are plainly not a store: a --prefs pointed at the wrong file must not move it aside
// or write over it.
struct Foreign {
    const char* what;
    // Creates the foreign thing at the given path, which does not exist yet; a callback is needed
    // because some cases are not files with contents.
    std::function<void(const std::string& file)> make;
};

class ForeignFile : public ::testing::TestWithParam<Foreign> {};

TEST_P(ForeignFile, IsRefusedReportedAndLeftUntouched) {
    TempDir dir;
    const std::string file = dir.file("prefs.json");
    GetParam().make(file);
    // is_regular_file follows links, so the link to /dev/zero counts as not regular, like the
    // folder and the FIFO. Those are checked by kind only, since their contents cannot be read to
    // an end.
    const bool regular = fs::is_regular_file(file);
    const std::string before = regular ? readWhole(file) : std::string();
    EXPECT_NE(zz::PreferenceStore::notAStore(file), "");
    zz::Log::clear();
    zz::PreferenceStore s(file);
    EXPECT_TRUE(s.refused());
    EXPECT_TRUE(s.values().empty());
    EXPECT_EQ(logLinesContaining(file), 1u);
    // A refused store still takes the call, but nothing may reach the path, and save reports that
    // by returning false.
    s.setInt("Saved", 1);
    EXPECT_FALSE(s.save());
    EXPECT_FALSE(fs::exists(file + ".damaged"));
    if (regular) EXPECT_EQ(readWhole(file), before) << "the file was changed";
    else EXPECT_FALSE(fs::is_regular_file(file)) << "the file was replaced";
}

// In the binary entry the literal is split after \x7f because E is a hex digit and would otherwise
// be read as part of the escape.
INSTANTIATE_TEST_SUITE_P(
    Files, ForeignFile,
    ::testing::Values(
        Foreign{"a readme", [](const std::string& f) { std::ofstream(f) << "# Notes\nNothing to see here.\n"; }},
        Foreign{"binary", [](const std::string& f) { std::ofstream(f) << std::string("\x7f" "ELF\x02\x01\x00\xff", 8); }},
        Foreign{"a JSON array", [](const std::string& f) { std::ofstream(f) << "[1, 2, 3]"; }},
        Foreign{"another program's JSON", [](const std::string& f) { std::ofstream(f) << R"({"name": "x"})"; }},
        Foreign{"a folder", [](const std::string& f) { fs::create_directories(f); }},
        Foreign{"a FIFO", [](const std::string& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }},
        Foreign{"a link to a device", [](const std::string& f) { fs::create_symlink("/dev/zero", f); }},
        Foreign{"huge", [](const std::string& f) {
                    // The text alone would be a sound store; growing it to 64 MiB (64 << 20 bytes)
                    // pads it with zeros. It must be refused and left in place, not set aside as
                    // damaged.
                    std::ofstream(f) << R"({"version": 1, "values": {}})";
                    fs::resize_file(f, 64u << 20);  // sparse: costs no disk
                }}),
    [](const ::testing::TestParamInfo<Foreign>& info) {
        std::string n = info.param.what;
        // These labels also hold an apostrophe, so whatever is not alphanumeric is replaced:
        // "another program's JSON" becomes "another_program_s_JSON". The cast is needed because
        // isalnum is undefined for negative char values.
        for (char& c : n)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

TEST(PreferenceStore, AFloatBeyondFloatRangeIsTreatedAsAbsent) {
    TempDir dir;
    const std::string file = dir.file("prefs.json");
    // A float ends near 3.4e38, so 1e300 and -1e39 are valid JSON numbers that do not fit. Only
    // those two keys are dropped, whereas an int out of range sets the whole file aside.
    std::ofstream(file) << R"({"version": 1, "values": {"Player X": {"float": 1e300}, "Player Y": {"float": -1e39},
                                "Player Z": {"float": 2.5}, "Saved": {"int": 1}}})";
    zz::PreferenceStore s(file);
    EXPECT_FALSE(s.hasKey("Player X"));
    EXPECT_FALSE(s.hasKey("Player Y"));
    EXPECT_FLOAT_EQ(s.getFloat("Player Z"), 2.5f);
    EXPECT_EQ(s.getInt("Saved"), 1);
    EXPECT_TRUE(fs::exists(file)) << "one bad value does not set the whole store aside";
}

TEST(PreferenceStore, APlantedLinkAtTheTemporaryNameIsNeverWrittenThrough) {
    TempDir dir;
    const std::string file = dir.file("prefs.json");
    const std::string victim = dir.file("victim.txt");
    std::ofstream(victim) << "keep me";
    // Opening this name for writing in the ordinary way would follow the link and truncate the
    // victim, so the store has to write by another route and still save.
    fs::create_symlink(victim, file + ".tmp");
    zz::PreferenceStore s(file);
    s.setInt("Saved", 3);
    EXPECT_EQ(readWhole(victim), "keep me");
    EXPECT_EQ(zz::PreferenceStore(file).getInt("Saved"), 3);
    EXPECT_TRUE(fs::is_symlink(file + ".tmp")) << "the planted name is left alone";
}

TEST(PreferenceStore, AFailedWriteKeepsTheValueInMemoryAndIsReportedOnce) {
    TempDir dir;
    std::ofstream(dir.file("blocker")) << "a file, not a folder";
    // A regular file stands where the folder should be, so the path cannot be created whatever
    // rights the test runs with.
    const std::string file = (dir.path / "blocker" / "prefs.json").string();
    zz::Log::clear();
    zz::PreferenceStore s(file);
    s.setInt("a", 1);
    // The second set fails to write as well, yet the log must still hold one line, not one per
    // failure.
    s.setInt("b", 2);
    EXPECT_EQ(s.getInt("a"), 1);
    EXPECT_EQ(logLinesContaining("Preferences not saved"), 1u);
    EXPECT_FALSE(s.save());
}

TEST(PreferenceStore, DefaultPathFollowsTheDataHome) {
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    // Copied because setenv may invalidate the pointer getenv returned.
    const std::string savedXdg = oldXdg ? oldXdg : "";
    ::setenv("XDG_DATA_HOME", "/data/home", 1);
    EXPECT_EQ(zz::PreferenceStore::defaultPath(), "/data/home/zazaredu/prefs.json");
    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);  // the base directory spec allows absolute paths only
    ::setenv("HOME", "/home/player", 1);
    EXPECT_EQ(zz::PreferenceStore::defaultPath(), "/home/player/.local/share/zazaredu/prefs.json");
    // The old pointer is only tested for null here. A variable that was unset is unset again, not
    // left as an empty string.
    if (oldXdg) ::setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
}

TEST(PlayerPrefs, GameCodeReachesTheProcessStore) {
    TempDir dir;
    // PlayerPrefs is static and works on one store for the process, so the test points it at its
    // own folder before using it.
    zz::PlayerPrefs::open(dir.file("prefs.json"));
    zz::PlayerPrefs::setInt("Saved", 1);
    zz::PlayerPrefs::setFloat("Player Z", -4.5f);
    EXPECT_EQ(zz::PlayerPrefs::getInt("Saved", -1), 1);
    EXPECT_TRUE(zz::PlayerPrefs::hasKey("Player Z"));
    zz::PlayerPrefs::deleteAll();
    EXPECT_FALSE(zz::PlayerPrefs::hasKey("Saved"));
    zz::PlayerPrefs::setString("Weapon", "knife");
    zz::PlayerPrefs::open(dir.file("prefs.json"));  // reopening reads what was written through
    EXPECT_EQ(zz::PlayerPrefs::getString("Weapon"), "knife");
    EXPECT_EQ(zz::PlayerPrefs::store().path(), dir.file("prefs.json"));
}

// The payload repeats the counter at both ends so a torn file would show.
std::string payload(int n) { return std::to_string(n) + ":" + std::string(200000, 'x') + ":" + std::to_string(n); }

// Each round forks a child that keeps rewriting the store, waits for one finished pair of writes,
// kills the child after a random delay and then checks the file it left. The same file is carried
// through the 25 rounds, so the counter has to keep rising.
TEST(PreferenceStore, AKillDuringAWriteLeavesTheOldOrTheNewFileWhole) {
    TempDir dir;
    const std::string file = dir.file("prefs.json");
    {
        zz::PreferenceStore s(file);
        s.setInt("stable", 42);
        s.setInt("counter", 0);
        s.setString("data", payload(0));
    }
    // The fixed seed repeats the same delays, but where a kill lands still depends on scheduling.
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> delayUs(0, 20000);
    int lastCounter = 0;
    int kills = 0;
    for (int round = 0; round < 25; ++round) {
        int done[2];
        ASSERT_EQ(::pipe(done), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Keep rewriting until killed: every set is a complete write-through. After each
            // finished pair the parent hears of it, so it kills only once a write has completed,
            // however slow the machine.
            ::close(done[0]);
            zz::PreferenceStore s(file);
            // Resumes from the counter in the file. Data is written before the counter, as two
            // separate writes, so a kill between them leaves data one ahead, for example data 8
            // with counter 7.
            for (int n = s.getInt("counter") + 1;; ++n) {
                s.setString("data", payload(n));
                s.setInt("counter", n);
                const char b = 1;
                // _exit skips the destructors and exit handlers that the child inherited from the
                // test process.
                if (::write(done[1], &b, 1) != 1) _exit(1);
            }
            _exit(0);
        }
        ::close(done[1]);
        char b = 0;
        // Blocks until the child's first pair is written. The parent has closed its own write end,
        // so a child that dies early makes this return 0 instead of hanging.
        ASSERT_EQ(::read(done[0], &b, 1), 1) << "round " << round << ": the child finished no write";
        // Then at a random moment, most often in the middle of a later write.
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
        ::kill(child, SIGKILL);
        ::close(done[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        // Waiting first makes sure the writer is gone before the file is opened again. Only a
        // death by signal counts, so a child that left through _exit would keep the total below
        // 25.
        kills += WIFSIGNALED(status) ? 1 : 0;

        zz::Log::clear();
        zz::PreferenceStore s(file);
        EXPECT_EQ(logLinesContaining(file), 0u) << "round " << round << ": the file was damaged";
        ASSERT_TRUE(s.hasKey("data")) << "round " << round;
        EXPECT_EQ(s.getInt("stable"), 42);
        const std::string data = s.getString("data");
        const int counter = s.getInt("counter");
        // For n = 7 the colons are at 1 and 200002, which leaves 200002 - 1 - 1 = 200000
        // characters between them.
        const size_t first = data.find(':'), last = data.rfind(':');
        ASSERT_NE(first, last);
        const int head = std::stoi(data.substr(0, first));
        EXPECT_EQ(head, std::stoi(data.substr(last + 1))) << "a torn payload";
        EXPECT_EQ(last - first - 1, 200000u);
        EXPECT_TRUE(head == counter || head == counter + 1) << "the data is the counter's or the next one";
        // The byte was sent after a pair numbered above the counter this round started from, so an
        // equal or lower value means that pair did not last.
        EXPECT_GT(counter, lastCounter) << "a write that had finished was lost";
        lastCounter = counter;
    }
    EXPECT_EQ(kills, 25);
    EXPECT_GT(lastCounter, 0) << "the child never finished a write";
}

}  // namespace
