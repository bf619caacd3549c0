// A few thousand byte-level mutations of the strip as .glb and .gltf: each must load or fail
// with a ModelError naming the file, never crash or read out of bounds (run it under a sanitiser
// to see the second). The mutations come from a fixed seed, so a failure repeats.
#include "StripModel.h"
#include "engine/model/GltfImporter.h"
#include "engine/model/ModelError.h"
#include <gtest/gtest.h>
#include <random>

namespace {

// Flips bits, overwrites bytes with edge values, cuts or repeats a run, or changes a digit of
// the JSON text, the way a damaged download or a careless edit would.
void mutate(std::vector<uint8_t>& b, std::mt19937& rng) {
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    const int edits = 1 + static_cast<int>(pick(4));
    for (int e = 0; e < edits && !b.empty(); ++e) {
        const size_t at = pick(b.size());
        switch (pick(6)) {
            case 0: b[at] ^= static_cast<uint8_t>(1u << pick(8)); break;
            case 1: {
                static const uint8_t edge[] = {0, 0xff, 0x7f, 0x80, '9', '-', '"', '{', ']'};
                b[at] = edge[pick(sizeof edge)];
                break;
            }
            case 2: b.resize(at); break;
            case 3: {
                const size_t len = std::min<size_t>(pick(16) + 1, b.size() - at);
                b.erase(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + len));
                break;
            }
            case 4: {
                const size_t len = std::min<size_t>(pick(16) + 1, b.size() - at);
                std::vector<uint8_t> run(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + len));
                b.insert(b.begin() + static_cast<long>(at), run.begin(), run.end());
                break;
            }
            default:
                if (b[at] >= '0' && b[at] <= '9') b[at] = static_cast<uint8_t>('0' + pick(10));
                else b[at] ^= 0x01;
        }
    }
}

class Mutations : public ::testing::TestWithParam<bool> {};

TEST_P(Mutations, EveryMutantLoadsOrFailsClearly) {
    const auto p = strip::parts();
    const std::vector<uint8_t> original = GetParam() ? strip::glb(p) : strip::gltf(p);
    std::mt19937 rng(GetParam() ? 1234u : 5678u);
    int loaded = 0, failed = 0;
    for (int i = 0; i < 2500; ++i) {
        std::vector<uint8_t> bytes = original;
        mutate(bytes, rng);
        try {
            auto model = zz::importGltf(bytes, "mutant.glb", "");
            ASSERT_TRUE(model);
            ++loaded;
        } catch (const zz::ModelError& e) {
            ASSERT_EQ(std::string(e.what()).rfind("mutant.glb: ", 0), 0u) << "mutant " << i << ": " << e.what();
            ++failed;
        }
    }
    // Both outcomes occur: the mutations reach past the container into the data.
    EXPECT_GT(loaded, 0);
    EXPECT_GT(failed, 0);
}

INSTANTIATE_TEST_SUITE_P(Model, Mutations, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("Glb") : std::string("Gltf"); });

}  // namespace
