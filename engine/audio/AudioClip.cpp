/*
 * Makes clips from generated sounds, WAVE bytes and Ogg Vorbis files, and writes samples back out
 * as 16-bit WAVE. fromAssetName() parses and bounds the name of a generated sound, or sends a
 * content path to loadFile(), which picks the decoder by extension. The generators and decodeWav()
 * all end in 16-bit samples handed to the first constructor. Problems travel as AudioClipError,
 * which fromAssetName() turns into a null clip and a message.
 */
#include "engine/audio/AudioClip.h"
#include "engine/core/FileReader.h"
#include "engine/core/SerializeContext.h"

#include "engine/audio/OggDecoder.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <random>

namespace zz {
namespace {

// Atomic, so clips built on different threads still get distinct ids.
std::atomic<uint64_t> gNextClipId{1};

int16_t toSample(float v) { return static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f)); }

// Shifting byte by byte makes the result independent of the host's byte order and of alignment:
// the bytes 0x44 0xAC give 0xAC44, which is 44100. `bytes` is at most 4, and the caller must have
// checked that they lie inside the buffer.
uint32_t readLE(const uint8_t* p, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return v;
}

void putLE(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Turns FileReader's false result and message into the exception that the rest of the loading path
// uses.
std::vector<uint8_t> readFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!FileReader::read(path, FileReader::kSoundLimit, bytes, error)) throw AudioClipError(error);
    return bytes;
}

// Generated sounds are beeps, hums and hisses: a few seconds in the audible range. Longer ones
// or other frequencies are a typing mistake or a hostile file, and would take all memory.
constexpr float kMaxGeneratedSeconds = 60.0f;
constexpr float kMaxToneFrequency = 20000.0f;

// Returns an empty string when the values are acceptable. The ranges are written as negated tests
// so that NaN, which fails every comparison, is refused too. The default frequency of 0 passes,
// which lets a caller check the duration alone.
std::string generatedProblem(float seconds, float frequency = 0.0f) {
    if (!(seconds >= 0.0f && seconds <= kMaxGeneratedSeconds))
        return "a generated sound lasts 0 to " + std::to_string(static_cast<int>(kMaxGeneratedSeconds)) + " seconds";
    if (!(frequency >= 0.0f && frequency <= kMaxToneFrequency))
        return "a tone's frequency is above 0 and at most " + std::to_string(static_cast<int>(kMaxToneFrequency)) +
               " Hz";
    return {};
}

// Runs before the generators allocate, so its limits bound their memory: at most 60 s at 192000
// Hz, or 11,520,000 frames. Half a second at 44100 Hz gives 22050.
int64_t generatedFrames(float seconds, int sampleRate) {
    const std::string problem = generatedProblem(seconds);
    if (!problem.empty() || sampleRate < 1 || sampleRate > 192000)
        throw AudioClipError(problem.empty() ? "a generated sound's sample rate is 1 to 192000" : problem);
    return std::max<int64_t>(0, std::llround(static_cast<double>(seconds) * sampleRate));
}

// Only `s` is lowered, so `suffix` must be given in lower case; "DOOR.OGG" matches ".ogg".
bool endsWith(const std::string& s, const char* suffix) {
    size_t n = std::strlen(suffix);
    if (s.size() < n) return false;
    return std::equal(s.end() - n, s.end(), suffix, [](char a, char b) { return std::tolower(a) == b; });
}

// Splits the rest of the name at colons: "tone:440:2" with prefix 5 gives {440, 2}. One bad part,
// such as "440Hz", "inf" or an empty one, makes the whole result empty, so callers need only check
// the count.
std::vector<float> numbersAfter(const std::string& name, size_t prefix) {
    std::vector<float> out;
    size_t pos = prefix;
    // The test is <= so that a trailing colon still yields one last, empty part and is refused;
    // with < "tone:440:2:" would pass as two numbers.
    while (pos <= name.size()) {
        size_t next = name.find(':', pos);
        std::string part = name.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
        char* end = nullptr;
        float v = std::strtof(part.c_str(), &end);
        if (part.empty() || *end != '\0' || !std::isfinite(v)) return {};
        out.push_back(v);
        if (next == std::string::npos) break;
        pos = next + 1;
    }
    return out;
}

}  // namespace

// The channel count is raised to at least 1 before the body divides by it. An incomplete last
// frame is cut off: 7 stereo samples become 6, which is 3 frames.
AudioClip::AudioClip(std::vector<int16_t> samples, int channels, int sampleRate)
    : _samples(std::move(samples)), _channels(std::max(1, channels)), _sampleRate(std::max(1, sampleRate)),
      _id(gNextClipId++) {
    _samples.resize(_samples.size() - _samples.size() % _channels);
    _frames = static_cast<int64_t>(_samples.size()) / _channels;
}

// `_samples` stays empty here, so the frame count has to come from the caller.
AudioClip::AudioClip(int channels, int sampleRate, int64_t frames, std::shared_ptr<const OggFile> stream)
    : _channels(std::max(1, channels)), _sampleRate(std::max(1, sampleRate)), _frames(std::max<int64_t>(0, frames)),
      _stream(std::move(stream)), _id(gNextClipId++) {}

std::shared_ptr<AudioClip> AudioClip::tone(float frequency, float seconds, float amplitude, int sampleRate) {
    const int64_t n = generatedFrames(seconds, sampleRate);
    std::vector<int16_t> s(n);
    // Phase advance per sample in radians; 441 Hz at 44100 Hz repeats every 100 samples. The phase
    // is computed from the index in double, so rounding errors do not add up over a long tone.
    const double w = 2.0 * M_PI * frequency / sampleRate;
    for (int64_t i = 0; i < n; ++i) s[i] = toSample(amplitude * static_cast<float>(std::sin(w * i)));
    return std::make_shared<AudioClip>(std::move(s), 1, sampleRate);
}

std::shared_ptr<AudioClip> AudioClip::noise(float seconds, float amplitude, uint32_t seed, int sampleRate) {
    const int64_t n = generatedFrames(seconds, sampleRate);
    std::vector<int16_t> s(n);
    // The generator is seeded afresh on each call, so equal arguments repeat the same noise.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int64_t i = 0; i < n; ++i) s[i] = toSample(amplitude * u(rng));
    return std::make_shared<AudioClip>(std::move(s), 1, sampleRate);
}

std::shared_ptr<AudioClip> AudioClip::silence(float seconds, int sampleRate) {
    const int64_t n = generatedFrames(seconds, sampleRate);
    return std::make_shared<AudioClip>(std::vector<int16_t>(n), 1, sampleRate);
}

// Walks the chunks first, noting the format and where the samples lie, and checks and converts
// only afterwards. Chunks may therefore come in either order, and unknown ones are skipped.
std::shared_ptr<AudioClip> AudioClip::decodeWav(const std::vector<uint8_t>& b, const std::string& name) {
    auto fail = [&](const std::string& why) -> AudioClipError { return AudioClipError(name + ": " + why); };
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        throw fail("not a RIFF WAVE file");
    int format = 0, channels = 0, rate = 0, bits = 0;
    const uint8_t* data = nullptr;
    size_t dataSize = 0;
    size_t pos = 12;
    while (pos + 8 <= b.size()) {
        const uint8_t* chunk = b.data() + pos;
        const size_t size = readLE(chunk + 4, 4);
        const size_t avail = b.size() - pos - 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // The 16 bytes required here cover every field read below, up to the bit depth at
            // bytes 14 and 15 of the chunk's body.
            if (size < 16 || size > avail) throw fail("broken \"fmt \" chunk at byte " + std::to_string(pos));
            format = static_cast<int>(readLE(chunk + 8, 2));
            channels = static_cast<int>(readLE(chunk + 10, 2));
            rate = static_cast<int>(readLE(chunk + 12, 4));
            bits = static_cast<int>(readLE(chunk + 22, 2));
            // 0xFFFE marks the extensible layout, where the real format code is the first two
            // bytes of the sub-format, 24 bytes into the body. A body of 40 bytes is needed to
            // hold it.
            if (format == 0xFFFE && size >= 40) format = static_cast<int>(readLE(chunk + 32, 2));
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            data = chunk + 8;
            dataSize = std::min(size, avail);  // a truncated last chunk keeps what is there
        }
        // Chunks are padded to an even length that their size field leaves out: a body of 5 bytes
        // advances 8 + 5 + 1 = 14.
        pos += 8 + size + (size & 1);
    }
    if (!format) throw fail("no \"fmt \" chunk");
    if (!data) throw fail("no \"data\" chunk");
    if (channels < 1 || channels > 2) throw fail(std::to_string(channels) + " channels (only mono and stereo)");
    // A rate field too large for int turns negative in the cast and is refused by the lower bound.
    if (rate < 1000 || rate > 192000) throw fail("sample rate " + std::to_string(rate));
    const bool pcm = format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    const bool flt = format == 3 && bits == 32;
    if (!pcm && !flt)
        throw fail("unsupported encoding (format " + std::to_string(format) + ", " + std::to_string(bits) + " bits)");
    const int bytes = bits / 8;
    // Rounds down, so the bytes of an incomplete last sample are never read.
    const size_t count = dataSize / bytes;
    std::vector<int16_t> s(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = data + i * bytes;
        if (flt) {
            float f;
            std::memcpy(&f, p, 4);
            s[i] = toSample(f);
        } else if (bits == 8) {
            // 8-bit WAVE samples are unsigned around 128: 128 becomes 0, 0 becomes -32768 and 255
            // becomes 32512.
            s[i] = static_cast<int16_t>((static_cast<int>(p[0]) - 128) << 8);
        } else {
            // Keep the top 16 bits of a signed little-endian sample.
            s[i] = static_cast<int16_t>(readLE(p + bytes - 2, 2));
        }
    }
    return std::make_shared<AudioClip>(std::move(s), channels, rate);
}

std::shared_ptr<AudioClip> AudioClip::decodeOgg(const std::vector<uint8_t>& b, const std::string& name) {
    return OggDecoder::load(b, name);
}

// The extension alone chooses the decoder, and the file is read before it is looked at, so an
// unreadable file is reported as such whatever its name.
std::shared_ptr<AudioClip> AudioClip::loadFile(const std::string& path) {
    std::vector<uint8_t> bytes = readFile(path);
    if (endsWith(path, ".ogg")) return OggDecoder::load(std::move(bytes), path);
    if (endsWith(path, ".wav")) return decodeWav(bytes, path);
    throw AudioClipError(path + ": unknown sound format (expected .wav or .ogg)");
}

std::vector<uint8_t> AudioClip::encodeWav() const {
    std::vector<uint8_t> out;
    const uint32_t dataBytes = static_cast<uint32_t>(_samples.size() * 2);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36. One mono second at 44100 Hz has 88200 data bytes and writes
    // 88236.
    putLE(out, 36 + dataBytes, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    putLE(out, 16, 4);
    putLE(out, 1, 2);
    putLE(out, static_cast<uint32_t>(_channels), 2);
    putLE(out, static_cast<uint32_t>(_sampleRate), 4);
    putLE(out, static_cast<uint32_t>(_sampleRate * _channels * 2), 4);
    putLE(out, static_cast<uint32_t>(_channels * 2), 2);
    putLE(out, 16, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    putLE(out, dataBytes, 4);
    for (int16_t v : _samples) putLE(out, static_cast<uint16_t>(v), 2);
    return out;
}

std::shared_ptr<AudioClip> AudioClip::fromAssetName(const std::string& name, std::string& error) {
    try {
        std::vector<float> n;
        // Throws instead of returning false, so a well-formed name with a value out of range, such
        // as "tone:440:90", reports that limit and not the general syntax message below.
        const auto bounded = [&](float seconds, float frequency) {
            const std::string problem = generatedProblem(seconds, frequency);
            if (!problem.empty()) throw AudioClipError(name + ": " + problem);
            return true;
        };
        // The name gives frequency then seconds, while `bounded` takes seconds first. The
        // assignment to `n` runs only once the prefix matches, and the size test guards the reads
        // of n[0] and n[1].
        if (name.rfind("tone:", 0) == 0 && (n = numbersAfter(name, 5)).size() == 2 && n[0] > 0 && n[1] >= 0 &&
            bounded(n[1], n[0]))
            return tone(n[0], n[1]);
        if (name.rfind("noise:", 0) == 0 && (n = numbersAfter(name, 6)).size() == 1 && n[0] >= 0 && bounded(n[0], 0))
            return noise(n[0]);
        if (name.rfind("silence:", 0) == 0 && (n = numbersAfter(name, 8)).size() == 1 && n[0] >= 0 &&
            bounded(n[0], 0))
            return silence(n[0]);
        // Reached by a generated-sound name with the wrong count or malformed numbers, such as
        // "tone:440", and by unknown prefixes; none of them is tried as a file.
        if (name.find(':') != std::string::npos) {
            error = name + ": expected \"tone:FREQUENCY:SECONDS\", \"noise:SECONDS\" or \"silence:SECONDS\"";
            return nullptr;
        }
        return loadFile(Assets::path(name));
    } catch (const AudioClipError& e) {
        error = e.what();
        return nullptr;
    } catch (const LoadError& e) {  // a name that leads out of the content folder
        error = e.what();
        return nullptr;
    }
}

}  // namespace zz
