// Generated sounds and sound files come from data: names that ask for endless or absurd sounds,
// and files that are not regular files, are refused with the name and the reason.
#include "engine/audio/AudioClip.h"
#include "engine/core/Asset.h"
#include <gtest/gtest.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Each row gives a name to ask for, whether a clip must come back, and, for a refused name, the
// text its error must hold besides the name. Accepted rows leave mention empty because the test
// returns before reading it.
struct Generated {
    const char* name;
    bool accepted;
    const char* mention;  // in the error of a refused one
};

class GeneratedSounds : public ::testing::TestWithParam<Generated> {};

TEST_P(GeneratedSounds, AreBoundedInLengthAndFrequency) {
    std::string error;
    auto clip = zz::AudioClip::fromAssetName(GetParam().name, error);
    if (GetParam().accepted) {
        ASSERT_NE(clip, nullptr) << error;
        // The limit of 60 seconds is itself allowed, and "silence:61" below sits just past it.
        EXPECT_LE(clip->length(), 60.0f);
        return;
    }
    EXPECT_EQ(clip, nullptr);
    EXPECT_NE(error.find(GetParam().name), std::string::npos) << error;
    EXPECT_NE(error.find(GetParam().mention), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Names, GeneratedSounds,
    ::testing::Values(Generated{"tone:440:0.25", true, ""}, Generated{"noise:1", true, ""},
                      Generated{"silence:2", true, ""}, Generated{"tone:20000:0.01", true, ""},
                      Generated{"tone:440:1e9", false, "seconds"}, Generated{"noise:100000", false, "seconds"},
                      Generated{"silence:61", false, "seconds"}, Generated{"tone:1e9:1", false, "Hz"},
                      Generated{"tone:440:inf", false, "tone:FREQUENCY:SECONDS"}),
    [](const ::testing::TestParamInfo<Generated>& info) {
        // GoogleTest allows only letters, digits and underscores in these names and needs them
        // distinct, so "tone:440:0.25" becomes "tone_440_0_25".
        std::string n = info.param.name;
        // The cast matters because isalnum is undefined for a negative char.
        for (char& c : n)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

TEST(GeneratedSounds, TheMakersRefuseWhatTheNamesRefuse) {
    // Calling the makers directly shows that the bounds hold without the name parser: too long
    // twice, a negative length, then a sample rate of 0.
    EXPECT_THROW(zz::AudioClip::tone(440.0f, 1e9f), zz::AudioClipError);
    EXPECT_THROW(zz::AudioClip::noise(1e5f), zz::AudioClipError);
    EXPECT_THROW(zz::AudioClip::silence(-1.0f), zz::AudioClipError);
    EXPECT_THROW(zz::AudioClip::tone(440.0f, 1.0f, 0.5f, 0), zz::AudioClipError);
}

TEST(SoundFiles, ThatAreNotRegularFilesAreRefusedByName) {
    // The process id keeps test runs going on at the same time out of each other's folders.
    const fs::path dir = fs::path(::testing::TempDir()) / ("zz_soundfiles_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "folder.wav");
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here, so a
    // loader that simply opened the path would hang the test. Reading /dev/zero would never reach
    // an end.
    ASSERT_EQ(::mkfifo((dir / "pipe.wav").c_str(), 0600), 0);
    for (const auto& [file, kind] : {std::pair<std::string, std::string>{(dir / "folder.wav").string(), "a folder"},
                                     {(dir / "pipe.wav").string(), "a FIFO"},
                                     {"/dev/zero", "a device"}}) {
        SCOPED_TRACE(file);
        try {
            zz::AudioClip::loadFile(file);
            ADD_FAILURE() << "accepted";
        } catch (const zz::AudioClipError& e) {
            EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(kind), std::string::npos) << e.what();
        }
    }
    fs::remove_all(dir);
}

}  // namespace
