// Ogg Vorbis decoding: the longest clip (the hospital ambience, 80 s) decoded whole, one block
// of a stream as a voice decodes it each time its ring needs a buffer, and a file's page check
// on load. Also the size of each sound file, as counters of the first benchmark.
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioStream.h"
#include "engine/audio/OggDecoder.h"
#include "engine/core/Asset.h"
#include "engine/ui/FontAtlas.h"

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace zz {
namespace {

const bool gContent = [] {
    Assets::setContentDir(ZZ_CONTENT_DIR);
    return true;
}();

std::vector<uint8_t> bytesOf(const std::string& name) {
    (void)gContent;
    std::ifstream in(Assets::path(name), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void BM_DecodeAmbienceWhole(benchmark::State& state) {
    auto file = OggFile::check(bytesOf("audio/hospital_ambience.ogg"), "audio/hospital_ambience.ogg");
    int64_t frames = 0;
    for (auto _ : state) {
        OggDecoder d(file);
        std::vector<int16_t> s = d.readAll();
        frames = d.frames();
        benchmark::DoNotOptimize(s.data());
    }
    state.counters["seconds_of_sound"] = double(frames) / 22050.0;
    state.counters["file_KB"] = double(file->bytes.size()) / 1024.0;
    namespace fs = std::filesystem;
    double total = 0;
    for (const auto& e : fs::directory_iterator(Assets::path("audio")))
        if (e.path().extension() == ".ogg") total += double(e.file_size());
    state.counters["all_sounds_KB"] = total / 1024.0;
}
BENCHMARK(BM_DecodeAmbienceWhole)->Unit(benchmark::kMillisecond);

void BM_StreamBlock(benchmark::State& state) {
    auto file = OggFile::check(bytesOf("audio/hospital_ambience.ogg"), "audio/hospital_ambience.ogg");
    OggDecoder d(file);
    std::vector<int16_t> block(AudioStream::kBlockFrames * d.channels());
    for (auto _ : state) {
        if (d.read(block.data(), AudioStream::kBlockFrames) < AudioStream::kBlockFrames) d.rewind();
        benchmark::DoNotOptimize(block.data());
    }
    state.SetItemsProcessed(state.iterations() * AudioStream::kBlockFrames);
}
BENCHMARK(BM_StreamBlock)->Unit(benchmark::kMicrosecond);

void BM_CheckPages(benchmark::State& state) {
    const std::vector<uint8_t> bytes = bytesOf("audio/hospital_ambience.ogg");
    for (auto _ : state) benchmark::DoNotOptimize(OggFile::check(bytes, "audio/hospital_ambience.ogg"));
    state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
}
BENCHMARK(BM_CheckPages)->Unit(benchmark::kMicrosecond);

// The UI's font atlas made (DejaVu Sans at 13 px) and rebuilt with a HUD's three sizes, as a
// world's first frame of text does and as a change of the window's scale does again.
void BM_FontAtlasBuild(benchmark::State& state) {
    for (auto _ : state) {
        ImFontAtlas atlas;
        FontAtlas fonts(atlas);
        for (int px : {20, 28, 40}) fonts.font({}, FontStyle::Normal, px);
        benchmark::DoNotOptimize(fonts.update());
    }
}
BENCHMARK(BM_FontAtlasBuild)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zz
