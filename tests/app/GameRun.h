#pragma once
// A run of the real zazaredu executable from a test: its exit status and what it printed.
#include "tests/TempDir.h"
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace zztest {

inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct GameRun {
    int status;
    std::string out, err;
    std::string hash() const {
        std::smatch m;
        return std::regex_search(out, m, std::regex("World state hash: ([0-9a-f]{16})")) ? m[1].str() : "";
    }
    std::string lastLine() const {
        std::string text = out;
        while (!text.empty() && text.back() == '\n') text.pop_back();
        const size_t at = text.rfind('\n');
        return at == std::string::npos ? text : text.substr(at + 1);
    }
};

// The player's data home points into the test folder, so no run can touch a real store.
inline GameRun runGame(const TempDir& dir, const std::string& args, const std::string& env = "") {
    const std::string out = dir.file("stdout.txt"), err = dir.file("stderr.txt");
    const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null XDG_DATA_HOME=" +
                            dir.file("data") + " " + env + " " + ZZ_APP_PATH + " " + args + " > " + out + " 2> " + err;
    const int raw = std::system(cmd.c_str());
    return GameRun{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
}

}  // namespace zztest
