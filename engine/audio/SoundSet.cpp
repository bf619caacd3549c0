/*
 * Turns a file pattern with one '*' into a group of clips, then chooses which one sounds next and
 * at what pitch. fromPattern lists the folder, sorts the matching names, loads each through Assets
 * and hands the clips to the constructor. The set keeps no play history: the caller remembers its
 * last take and passes it to pick.
 */
#include "engine/audio/SoundSet.h"

#include "engine/core/Asset.h"
#include "engine/core/Random.h"

#include <algorithm>
#include <filesystem>

namespace zz {
namespace {

int64_t longest(const std::vector<std::shared_ptr<AudioClip>>& takes) {
    int64_t n = 0;
    for (const auto& t : takes) n = std::max(n, t->frames());
    return n;
}

}  // namespace

// The base is built before _takes, so format and length are read from the parameter before it is
// moved away. The first take's format stands for the whole set.
SoundSet::SoundSet(std::vector<std::shared_ptr<AudioClip>> takes)
    : AudioClip(takes.empty() ? 1 : takes.front()->channels(), takes.empty() ? 44100 : takes.front()->sampleRate(),
                longest(takes), nullptr),
      _takes(std::move(takes)) {}

std::shared_ptr<AudioClip> SoundSet::pick(const AudioClip* last) const {
    if (_takes.empty()) return nullptr;
    if (_takes.size() == 1) return _takes.front();
    const auto it = std::find_if(_takes.begin(), _takes.end(), [last](const auto& t) { return t.get() == last; });
    // A null `last`, or a clip from outside the set, rules nothing out.
    if (it == _takes.end()) return _takes[static_cast<size_t>(Random::variation(0, static_cast<int>(_takes.size())))];
    // Any take but the last one: skip over it.
    const int lastIndex = static_cast<int>(it - _takes.begin());
    // Draws from one index fewer, then steps past the last take: with four takes and the last at
    // 1, draws 0, 1, 2 become 0, 2, 3.
    int i = Random::variation(0, static_cast<int>(_takes.size()) - 1);
    if (i >= lastIndex) ++i;
    return _takes[static_cast<size_t>(i)];
}

// A draw of -1000 gives 0.95, 0 gives 1.0 and 1000 gives 1.05.
float SoundSet::pickPitch() const {
    return 1.0f + pitchSpread() * static_cast<float>(Random::variation(-1000, 1001)) / 1000.0f;
}

bool SoundSet::isPattern(const std::string& name) {
    const size_t slash = name.rfind('/');
    return name.find('*', slash == std::string::npos ? 0 : slash + 1) != std::string::npos;
}

std::shared_ptr<SoundSet> SoundSet::fromPattern(const std::string& name, std::string& error) {
    namespace fs = std::filesystem;
    const size_t slash = name.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
    const std::string file = name.substr(dir.size());
    const size_t star = file.find('*');
    if (file.find('*', star + 1) != std::string::npos) {
        error = name + ": a sound set's pattern has one '*'";
        return nullptr;
    }
    const std::string prefix = file.substr(0, star), suffix = file.substr(star + 1);
    std::vector<std::string> matches;
    std::error_code ec;
    std::string folder;
    if (!Assets::resolve(dir.empty() ? "." : dir, folder, error)) return nullptr;  // leads out of content
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string f = entry.path().filename().string();
        // The size test makes '*' stand for at least one character and keeps prefix and suffix
        // from overlapping: "groan_*.ogg" skips "groan_.ogg".
        if (entry.is_regular_file() && f.size() > prefix.size() + suffix.size() && f.starts_with(prefix) &&
            f.ends_with(suffix))
            matches.push_back(f);
    }
    // Tested before the empty check, so an unreadable folder reports the system's reason, not a
    // missing match.
    if (ec) {
        error = name + ": " + ec.message();
        return nullptr;
    }
    if (matches.empty()) {
        error = name + ": no sound file matches";
        return nullptr;
    }
    std::sort(matches.begin(), matches.end());
    std::vector<std::shared_ptr<AudioClip>> takes;
    for (const std::string& f : matches) {
        std::string why;
        auto clip = Assets::load<AudioClip>(dir + f, &why);
        if (!clip) {
            error = name + ": " + why;
            return nullptr;
        }
        takes.push_back(std::move(clip));
    }
    return std::make_shared<SoundSet>(std::move(takes));
}

}  // namespace zz
