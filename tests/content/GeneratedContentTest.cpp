// Committed content that a script writes must be what the script writes today: each cheap
// generator runs into a temporary folder and its files are compared with the committed ones.
// A new generator is one more row of the table.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Every table row becomes one test. The fixture makes an empty folder, the test body runs the
// row's script through the shell with that folder as its --out, and each listed output is then
// compared byte for byte with the copy under ZZ_CONTENT_DIR. A row's name is both the suffix of
// the test's name and part of the folder's name, so it must be unique and hold only letters,
// digits and underscores.
struct Generator {
    const char* name;                  // the test's name
    const char* script;                // under content/, run with --out FOLDER
    // Two outputs of one row must not share a file name, since their directories are dropped when
    // they are looked up in the folder.
    std::vector<const char*> outputs;  // under content/, written into FOLDER under their file names
};

// Binary mode keeps line endings as they are on disk. A file that cannot be opened reads as an
// empty string, so only a separate existence check tells a missing file from an empty one.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Inside single quotes the shell treats nothing as special except the quote itself, which is
// written by closing, escaping and reopening: it's becomes 'it'\''s'.
std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

class GeneratedContent : public ::testing::TestWithParam<Generator> {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("zz_content_" + std::to_string(::getpid()) + "_" + GetParam().name);
        // A folder left by an earlier process with the same id could hold old outputs, and those
        // would pass for files the script has just written.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    // Runs after a failed ASSERT too. The error_code overload keeps a failed removal from
    // throwing.
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    fs::path dir;
};

TEST_P(GeneratedContent, TheCommittedFilesAreWhatTheScriptWrites) {
    const Generator& g = GetParam();
    const fs::path content = ZZ_CONTENT_DIR;
    // The log redirection comes before 2>&1, so that errors follow normal output into the log. The
    // shell opens the log before the script starts, so the folder must exist by then.
    const std::string command = quoted(ZZ_PYTHON3) + " " + quoted((content / g.script).string()) + " --out " +
                                quoted(dir.string()) + " > " + quoted((dir / "log.txt").string()) + " 2>&1";
    // The call waits for the script to end. On a non-zero status the test stops here, with the log
    // in its message, because the outputs could not be relied on.
    ASSERT_EQ(std::system(command.c_str()), 0) << command << "\n" << readAll(dir / "log.txt");
    for (const char* output : g.outputs) {
        SCOPED_TRACE(output);
        // For example, scenes/arena.json is expected as arena.json directly in the folder.
        const fs::path written = dir / fs::path(output).filename();
        ASSERT_TRUE(fs::exists(written)) << g.script << " did not write " << written;
        // Comparing inside EXPECT_TRUE keeps whole files, some of them binary, out of the failure
        // message. EXPECT lets the loop go on, so one run reports every output that differs.
        EXPECT_TRUE(readAll(written) == readAll(content / output))
            << "content/" << output << " differs from what " << g.script << " writes: run it again";
    }
}

// prefabs/zombie_a.json is listed under both Zombie and Weapons, so the two scripts must write
// identical bytes for it.
INSTANTIATE_TEST_SUITE_P(Scripts, GeneratedContent,
                         ::testing::Values(Generator{"Arena", "scenes/arena.py", {"scenes/arena.json"}},
                                           Generator{"ZombieTest", "scenes/ai_test.py", {"scenes/ai_test.json"}},
                                           Generator{"Menus", "scenes/menus.py", {"scenes/Menu.json", "scenes/Loading.json"}},
                                           Generator{"WaveTest", "scenes/wave_test.py", {"scenes/WaveTest.json"}},
                                           Generator{"Zombie",
                                                     "animation/zombie/generate.py",
                                                     {"animation/zombie/zombie.controller.json",
                                                      "animation/zombie/idle.clip.json", "animation/zombie/walk.clip.json",
                                                      "animation/zombie/run.clip.json",
                                                      "animation/zombie/attack_right.clip.json",
                                                      "animation/zombie/attack_left.clip.json",
                                                      "animation/zombie/get_up_back.clip.json",
                                                      "animation/zombie/hit1.clip.json", "prefabs/zombie.json",
                                                      "prefabs/zombie_a.json", "prefabs/zombie_b.json",
                                                      "prefabs/zombie_c.json"}},
                                           Generator{"Weapons",
                                                     "weapons.py",
                                                     {"prefabs/player.json", "prefabs/effects/shell.json",
                                                      "prefabs/effects/impact_metal.json",
                                                      "prefabs/effects/impact_blood.json",
                                                      "materials/decal_metal.material.json", "ui/crosshair.png",
                                                      "ui/pistol_icon.png", "prefabs/zombie_a.json"}},
                                           Generator{"WeaponClips",
                                                     "animation/weapons/generate.py",
                                                     {"animation/weapons/pistol_fire.clip.json",
                                                      "animation/weapons/rifle_reload.clip.json"}},
                                           Generator{"WeaponSounds",
                                                     "audio/weapon_sounds.py",
                                                     {"audio/pistol_fire.wav", "audio/weapon_reload.wav"}},
                                           Generator{"RoomsTest", "scenes/rooms_test.py", {"scenes/rooms_test.json"}},
                                           Generator{"Ward", "scenes/ward.py",
                                                     {"scenes/ward.json", "animation/props/ward_lift_down.clip.json",
                                                      "animation/props/ward_lift_up.clip.json"}}),
                         [](const ::testing::TestParamInfo<Generator>& info) { return std::string(info.param.name); });

}  // namespace
