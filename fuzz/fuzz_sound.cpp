// Sound files (RIFF WAVE and Ogg Vorbis, chosen by the first bytes as a loader would by the
// name) and generated sound names.
#include "FuzzSupport.h"
#include "engine/audio/AudioClip.h"
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zz::fuzz::quiet();
    const std::vector<uint8_t> bytes(data, data + size);
    try {
        if (size >= 4 && std::memcmp(data, "OggS", 4) == 0) zz::AudioClip::decodeOgg(bytes, "fuzz.ogg");
        else zz::AudioClip::decodeWav(bytes, "fuzz.wav");
    } catch (const zz::AudioClipError&) {
    }
    if (size < 64 && std::memchr(data, ':', size)) {
        std::string error;
        zz::AudioClip::fromAssetName(std::string(reinterpret_cast<const char*>(data), size), error);
    }
    return 0;
}
