/*
 * Checks Ogg Vorbis data and decodes it to 16-bit samples through stb_vorbis. OggFile::check walks
 * the bytes page by page and yields a shared file object, which an OggDecoder opens in memory and
 * steps through with read() and rewind(), tracking its frame position. load() joins the two: long
 * or explicitly streamed clips keep the compressed file, others are decoded at once. Bad data is
 * reported as an AudioClipError that starts with the file's name.
 */
#include "engine/audio/OggDecoder.h"

#include "engine/audio/AudioClip.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace zz {
namespace {

// Ogg's page checksum: CRC-32 with polynomial 0x04c11db7, not reflected, starting at 0.
const std::array<uint32_t, 256>& crcTable() {
    // Built once, on first use. Entry i is byte i pushed through eight shifts: for i = 1,
    // 0x01000000 reaches 0x80000000 after seven, and the eighth leaves 0x04c11db7.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    return table;
}

uint32_t pageCrc(const uint8_t* page, size_t size) {
    const auto& t = crcTable();
    uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i) {
        // The checksum field itself counts as zeros.
        const uint8_t b = (i >= 22 && i < 26) ? 0 : page[i];
        crc = (crc << 8) ^ t[((crc >> 24) & 0xff) ^ b];
    }
    return crc;
}

// Only the top byte needs the cast: from 0x80 up, shifting it by 24 as an int would run into the
// sign bit.
uint32_t le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

const char* vorbisError(int code) {
    switch (code) {
        case VORBIS_invalid_setup: return "its Vorbis set-up header is broken";
        case VORBIS_invalid_stream: return "its Vorbis stream is broken";
        case VORBIS_missing_capture_pattern: return "a page does not start with \"OggS\"";
        case VORBIS_invalid_stream_structure_version: return "unknown Ogg version";
        case VORBIS_continued_packet_flag_invalid: return "a packet continues where none began";
        case VORBIS_incorrect_stream_serial_number: return "pages of more than one stream";
        case VORBIS_invalid_first_page: return "the first page is not a Vorbis header";
        case VORBIS_bad_packet_type: return "a header packet has the wrong type";
        case VORBIS_cant_find_last_page: return "no last page";
        case VORBIS_seek_failed: return "seeking failed";
        case VORBIS_unexpected_eof: return "it ends inside a packet";
        case VORBIS_outofmem: return "out of memory";
        case VORBIS_feature_not_supported: return "it uses a Vorbis feature the decoder lacks";
        case VORBIS_too_many_channels: return "too many channels";
        default: return "the Vorbis decoder refused it";
    }
}

}  // namespace

// Walking the whole file up front means a damaged page is reported at load rather than met halfway
// through playback.
std::shared_ptr<const OggFile> OggFile::check(std::vector<uint8_t> bytes, const std::string& name) {
    auto fail = [&](const std::string& why) { return AudioClipError(name + ": " + why); };
    // This also refuses empty input, so the loop below runs at least once and page - 1 is valid
    // after it.
    if (bytes.size() < 4 || std::memcmp(bytes.data(), "OggS", 4) != 0) throw fail("not an Ogg Vorbis file");
    size_t pos = 0;
    int page = 0;
    bool ended = false;
    while (pos < bytes.size()) {
        const uint8_t* p = bytes.data() + pos;
        const size_t left = bytes.size() - pos;
        if (ended) throw fail("data after the end of the stream at byte " + std::to_string(pos));
        if (left < 27 || std::memcmp(p, "OggS", 4) != 0) {
            // A tail shorter than the 27-byte header counts as truncated if it matches as much of
            // "OggS" as it has: "Og" is a cut page, "xy" is no page.
            if (left < 27 && std::memcmp(p, "OggS", std::min<size_t>(4, left)) == 0)
                throw fail("truncated: page " + std::to_string(page) + " at byte " + std::to_string(pos) +
                           " is cut short");
            throw fail("no Ogg page at byte " + std::to_string(pos));
        }
        const int segments = p[26];
        // A page is its header, one length byte per segment, and the segments themselves: two
        // segments of 255 and 10 bytes make 27 + 2 + 265 = 294.
        size_t size = 27 + static_cast<size_t>(segments);
        // The length bytes are read only when they all lie inside the data; if not, size already
        // exceeds left and the next test throws.
        if (size <= left)
            for (int i = 0; i < segments; ++i) size += p[27 + i];
        if (size > left)
            throw fail("truncated: page " + std::to_string(page) + " at byte " + std::to_string(pos) +
                       " needs " + std::to_string(size) + " bytes, " + std::to_string(left) + " are left");
        if (pageCrc(p, size) != le32(p + 22))
            throw fail("page " + std::to_string(page) + " at byte " + std::to_string(pos) + " fails its checksum");
        // The end-of-stream bit takes effect on the next pass, where any further byte is refused,
        // so a second stream chained behind the first does not pass.
        ended = (p[5] & 0x04) != 0;
        pos += size;
        ++page;
    }
    if (!ended) throw fail("truncated: the stream stops after page " + std::to_string(page - 1) + " without its end");
    auto file = std::make_shared<OggFile>();
    file->name = name;
    file->bytes = std::move(bytes);
    return file;
}

OggDecoder::OggDecoder(std::shared_ptr<const OggFile> file) : _file(std::move(file)) {
    int error = 0;
    // stb_vorbis reads from this memory without copying it, so _file must live as long as _vorbis.
    _vorbis = stb_vorbis_open_memory(_file->bytes.data(), static_cast<int>(_file->bytes.size()), &error, nullptr);
    if (!_vorbis) throw AudioClipError(_file->name + ": not a readable Ogg Vorbis stream (" + vorbisError(error) + ")");
    const stb_vorbis_info info = stb_vorbis_get_info(_vorbis);
    // At most two channels are requested, matching the mono and stereo formats the OpenAL buffers
    // are given.
    _channels = std::min(info.channels, 2);
    _sampleRate = static_cast<int>(info.sample_rate);
    _frames = stb_vorbis_stream_length_in_samples(_vorbis);
    if (_channels < 1 || _sampleRate < 1000 || _sampleRate > 192000) {
        // Closed by hand, since the destructor does not run for an object whose constructor
        // throws.
        stb_vorbis_close(_vorbis);
        throw AudioClipError(_file->name + ": " + std::to_string(info.channels) + " channels at " +
                             std::to_string(info.sample_rate) + " Hz");
    }
}

OggDecoder::~OggDecoder() { stb_vorbis_close(_vorbis); }

int OggDecoder::read(int16_t* out, int maxFrames) {
    int done = 0;
    while (done < maxFrames) {
        // The call takes its room in single samples but returns frames: in stereo, with 100 of
        // 1000 frames done, it writes at out + 200 with room for 1800.
        const int n = stb_vorbis_get_samples_short_interleaved(_vorbis, _channels, out + done * _channels,
                                                               (maxFrames - done) * _channels);
        if (n <= 0) break;
        done += n;
    }
    _position += done;
    return done;
}

void OggDecoder::rewind() {
    stb_vorbis_seek_start(_vorbis);
    // Must go back together with the decoder: AudioStream::fill takes a position of 0 at the end
    // of data as a clip that yields nothing, and stops looping.
    _position = 0;
}

std::vector<int16_t> OggDecoder::readAll() {
    std::vector<int16_t> s(static_cast<size_t>(_frames) * _channels);
    const int got = read(s.data(), static_cast<int>(_frames));
    // A stream shorter than its declared length is refused; otherwise the rest of the zero-filled
    // vector would play as silence.
    if (got < _frames)
        throw AudioClipError(name() + ": the stream holds " + std::to_string(got) + " of its " +
                             std::to_string(_frames) + " frames");
    return s;
}

std::shared_ptr<AudioClip> OggDecoder::load(std::vector<uint8_t> bytes, const std::string& name, bool stream) {
    std::shared_ptr<const OggFile> file = OggFile::check(std::move(bytes), name);
    OggDecoder d(file);
    // A clip exactly at the limit streams. It gets the file and not this decoder, because each
    // AudioStream opens its own and so keeps its own position.
    if (stream || d.frames() >= static_cast<int64_t>(kStreamSeconds * d.sampleRate()))
        return std::make_shared<AudioClip>(d.channels(), d.sampleRate(), d.frames(), file);
    // Once decoded, the clip no longer needs the compressed bytes, which go when file and d leave
    // scope.
    return std::make_shared<AudioClip>(d.readAll(), d.channels(), d.sampleRate());
}

}  // namespace zz
