// Hostile content run through the real executable: names that reach outside the content folder,
// files that are not regular files or are huge, and generated sounds without bounds. Each ends
// the run before its first frame with exit status 2 and one line naming the file and why.
#include "tests/TempDir.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

using zztest::TempDir;

// A file that is missing or empty gives "", so a run that printed nothing to standard error
// compares as an empty text instead of failing here.
std::string slurp(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A content folder of one scene "S" beside a folder "outside" with a prefab that must never load.
struct Content {
    // The two folders are siblings, so a name relative to root such as "../outside/x.json"
    // resolves to base/outside/x.json, a file that really exists.
    fs::path root, outside;
    // Builds a complete, loadable content folder, which each case then alters in one respect. The
    // folders come first because an ofstream does not create missing parents.
    explicit Content(const fs::path& base) : root(base / "content"), outside(base / "outside") {
        fs::create_directories(root / "scenes");
        fs::create_directories(root / "prefabs");
        fs::create_directories(root / "audio");
        fs::create_directories(outside);
        // The run reads this folder in place of the real content, so the real input files are
        // copied into it.
        fs::copy(fs::path(ZZ_CONTENT_DIR) / "input", root / "input", fs::copy_options::recursive);
        write("prefabs/inside.json", R"({"name": "Inside"})");
        // Both files outside are well-formed, so a refusal has to come from where they lie and not
        // from what they hold.
        std::ofstream(outside / "x.json") << R"({"name": "Outside"})";
        std::ofstream(outside / "scene.json") << R"({"name": "S", "objects": []})";
        buildList("scenes/s.json");
        scene(R"({"name": "Plain"})");
    }
    void write(const std::string& name, const std::string& text) const { std::ofstream(root / name) << text; }
    // Rewrites build.json whole. The name is spliced into the JSON unescaped, so it must hold no
    // quote or backslash.
    void buildList(const std::string& file) const {
        write("build.json", R"({"scenes": [{"name": "S", "file": ")" + file + R"("}]})");
    }
    // Takes the text of one JSON object and replaces the whole scene with it, so the last call
    // before the run decides what is loaded.
    void scene(const std::string& object) const {
        write("scenes/s.json", R"({"name": "S", "objects": [)" + object + "]}");
    }
    void prefabNamed(const std::string& name) const { scene(R"({"prefab": ")" + name + R"("})"); }
    // The name may be a path below root or a generated sound such as "tone:440:0.5"; both travel
    // through the same clip field.
    void clipNamed(const std::string& name) const {
        scene(R"({"name": "Speaker", "components": [{"type": "AudioSource", "fields": {"clip": ")" + name + R"("}}]})");
    }
};

struct GameRun {
    int status;
    std::string err;
};

// Runs the game on the given content with the preferences kept in the test folder. An accepted
// folder stops after two frames, so those cases end too. The paths go into the shell command
// unquoted and must be free of spaces and shell characters.
GameRun runGame(const fs::path& dir, const fs::path& content) {
    const fs::path err = dir / "stderr.txt";
    const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null ZZ_CONTENT_DIR=" +
                            content.string() + " " + ZZ_APP_PATH + " --headless --frames 2 --prefs " +
                            (dir / "prefs.json").string() + " > /dev/null 2> " + err.string();
    // std::system returns a wait status, not the exit code: WEXITSTATUS has a meaning only when
    // WIFEXITED holds, and -1 stands for every other ending.
    const int raw = std::system(cmd.c_str());
    return GameRun{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(err)};
}

// One row of the table. A status of 0 marks a control that must load, 2 a refusal.
struct Hostile {
    const char* what;
    // Called after Content has written its valid files; it changes the files on disk, never the
    // object, hence the const reference.
    std::function<void(const Content&)> make;
    int status;
    std::vector<std::string> mentions;  // in the one line on standard error
};

class HostileContent : public ::testing::TestWithParam<Hostile> {};

TEST_P(HostileContent, IsRefusedBeforeTheFirstFrameNamingTheFileAndWhy) {
    TempDir dir;
    Content content(dir.path);
    GetParam().make(content);
    const GameRun r = runGame(dir.path, content.root);
    EXPECT_EQ(r.status, GetParam().status) << r.err;
    // Counting newlines proves exactly one finished line. Rows expecting 0 skip this and may print
    // other output.
    if (GetParam().status == 2) {
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    for (const std::string& m : GetParam().mentions) EXPECT_NE(r.err.find(m), std::string::npos) << m << ": " << r.err;
}

// The scratch folder differs per case, so the absolute name is worked out when the case runs and
// cannot be a literal in the table.
std::string outsideAbsolute(const Content& c) { return (c.outside / "x.json").string(); }

INSTANTIATE_TEST_SUITE_P(
    Files, HostileContent,
    ::testing::Values(
        Hostile{"a prefab inside content", [](const Content& c) { c.prefabNamed("prefabs/inside.json"); }, 0, {}},
        Hostile{"a prefab by absolute name", [](const Content& c) { c.prefabNamed(outsideAbsolute(c)); }, 2,
                {"x.json", "absolute path"}},
        Hostile{"a prefab through dot dot", [](const Content& c) { c.prefabNamed("../outside/x.json"); }, 2,
                {"../outside/x.json", "leads out"}},
        Hostile{"a prefab through many dot dots",
                [](const Content& c) { c.prefabNamed("prefabs/../../../../../../../.." + outsideAbsolute(c)); }, 2,
                {"leads out"}},
        Hostile{"a prefab through a link",
                [](const Content& c) { fs::create_symlink(c.outside / "x.json", c.root / "prefabs/link.json");
                                       // The name itself stays inside root, with no ".." and no
                                       // leading slash; only looking at the file on disk shows the
                                       // link.
                                       c.prefabNamed("prefabs/link.json"); }, 2, {"prefabs/link.json", "symbolic link"}},
        Hostile{"a prefab in a linked folder",
                [](const Content& c) { fs::create_directory_symlink(c.outside, c.root / "more");
                                       // Here the last part is a regular file and the link is a
                                       // folder above it, so checking the final file alone would
                                       // not be enough.
                                       c.prefabNamed("more/x.json"); }, 2, {"more/x.json", "symbolic link"}},
        Hostile{"a prefab that is a FIFO",
                [](const Content& c) { ::mkfifo((c.root / "prefabs/pipe.json").c_str(), 0600);
                                       // Nothing ever writes to this FIFO, so a plain blocking
                                       // open for reading would hang the run instead of failing
                                       // it.
                                       c.prefabNamed("prefabs/pipe.json"); }, 2, {"pipe.json", "a FIFO"}},
        Hostile{"a prefab that is a folder",
                [](const Content& c) { fs::create_directories(c.root / "prefabs/dir.json");
                                       c.prefabNamed("prefabs/dir.json"); }, 2, {"dir.json", "a folder"}},
        Hostile{"a scene outside content", [](const Content& c) { c.buildList((c.outside / "scene.json").string()); },
                2, {"scene.json", "absolute path"}},
        Hostile{"a scene through dot dot", [](const Content& c) { c.buildList("../outside/scene.json"); }, 2,
                {"scene.json", "leads out"}},
        Hostile{"a build list that is a FIFO",
                [](const Content& c) { fs::remove(c.root / "build.json");
                                       ::mkfifo((c.root / "build.json").c_str(), 0600); }, 2, {"build.json", "a FIFO"}},
        Hostile{"a huge build list",
                [](const Content& c) { fs::resize_file(c.root / "build.json", 100u << 20); }, 2,
                {"build.json", "larger than"}},
        Hostile{"a clip that is a folder", [](const Content& c) { c.clipNamed("audio"); }, 2, {"audio", "a folder"}},
        Hostile{"a clip that is a link to a device",
                [](const Content& c) { fs::create_symlink("/dev/zero", c.root / "audio/zero.wav");
                                       // Reading /dev/zero never reaches an end, so the refusal
                                       // has to come before the contents are read.
                                       c.clipNamed("audio/zero.wav"); }, 2, {"zero.wav", "symbolic link"}},
        Hostile{"an endless tone", [](const Content& c) { c.clipNamed("tone:440:1e9"); }, 2, {"tone:440:1e9", "seconds"}},
        Hostile{"a long noise", [](const Content& c) { c.clipNamed("noise:100000"); }, 2, {"noise:100000", "seconds"}},
        Hostile{"a tone beyond hearing", [](const Content& c) { c.clipNamed("tone:1e9:1"); }, 2, {"tone:1e9:1", "Hz"}},
        Hostile{"a short tone", [](const Content& c) { c.clipNamed("tone:440:0.5"); }, 0, {}}),
    [](const ::testing::TestParamInfo<Hostile>& info) {
        // gtest accepts only letters, digits and underscores in a case name, and names must be
        // unique: "an endless tone" becomes "an_endless_tone". Only spaces are replaced, so a
        // row's text must hold no other punctuation.
        std::string n = info.param.what;
        for (char& c : n)
            if (c == ' ') c = '_';
        return n;
    });

}  // namespace
