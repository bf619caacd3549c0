#pragma once
#include "engine/audio/AudioClip.h"

#include <memory>
#include <string>
#include <vector>

namespace zz {

// Several takes of one sound, named by a pattern over content files ("audio/zombie_groan_*.ogg").
// A source given a set plays one take each time it starts, never the one it played last, a
// little higher or lower than the take itself, so a crowd does not sound like copies of one
// voice. As a clip it reports the longest take.
class SoundSet : public AudioClip {
public:
    explicit SoundSet(std::vector<std::shared_ptr<AudioClip>> takes);

    const std::vector<std::shared_ptr<AudioClip>>& takes() const { return _takes; }
    // The take to play next after `last` (which may be null), drawn from Random's variation
    // stream so that choosing a sound never shifts the game's own random draws.
    std::shared_ptr<AudioClip> pick(const AudioClip* last) const;
    // The pitch factor for one play: within 1 +- pitchSpread(), from the same stream.
    float pickPitch() const;
    static constexpr float pitchSpread() { return 0.05f; }

    // True for names with a '*' in their file part.
    static bool isPattern(const std::string& name);
    // Loads every content file the pattern matches, in name order; null and `error` when none
    // does or one fails.
    static std::shared_ptr<SoundSet> fromPattern(const std::string& name, std::string& error);

private:
    std::vector<std::shared_ptr<AudioClip>> _takes;
};

}  // namespace zz
