/*
 * Draws textures by name from plain formulas, without reading image files. Lattice hashes are
 * blended into smooth noise, four layers of that make a fractal, and the fractal roughens a radial
 * gradient into the order map shared by the blood picture and its normal map. Seeds are fixed, so
 * equal name and size give equal pixels. generateTexture() makes a new object on each call with a
 * known name.
 */
#include "engine/render/TextureGenerators.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zz {
namespace {

// Deterministic value noise so every run and every machine gets the same pictures.
float hash(int x, int y, int seed) {
    // Unsigned arithmetic wraps on overflow by definition, so the mixing stays well defined.
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    // Keeps the low 16 bits, giving 0 to 1 with both ends possible.
    return static_cast<float>((h ^ (h >> 16)) & 0xffffu) / 65535.0f;
}

float smoothNoise(float x, float y, int seed, int period) {
    int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
    // The second modulo brings negative cells into range: with period 4, -1 becomes 3. Wrapping
    // makes opposite edges meet.
    auto h = [&](int a, int b) { return hash(((a % period) + period) % period, ((b % period) + period) % period, seed); };
    float u = fx * fx * (3 - 2 * fx), v = fy * fy * (3 - 2 * fy);
    float top = h(x0, y0) * (1 - u) + h(x0 + 1, y0) * u;
    float bottom = h(x0, y0 + 1) * (1 - u) + h(x0 + 1, y0 + 1) * u;
    return top * (1 - v) + bottom * v;
}

float fractal(float x, float y, int seed, int basePeriod) {
    float sum = 0, amp = 0.5f, norm = 0;
    int period = basePeriod;
    for (int octave = 0; octave < 4; ++octave) {
        // Frequency doubles as weight halves; the weights 0.5 + 0.25 + 0.125 + 0.0625 add up to
        // 0.9375, and dividing by that restores the 0 to 1 range.
        sum += smoothNoise(x * static_cast<float>(period), y * static_cast<float>(period), seed + octave, period) * amp;
        norm += amp;
        amp *= 0.5f;
        period *= 2;
    }
    return sum / norm;
}

// How early a pixel is covered by blood: near the screen edge first, with splashes.
std::vector<float> bloodOrder(int size) {
    std::vector<float> order(static_cast<size_t>(size) * size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(size) * 2 - 1;
            float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(size) * 2 - 1;
            float edge = std::clamp(std::sqrt(u * u + v * v) / 1.414f, 0.0f, 1.0f);
            // Noise shifts the order by at most 0.36 either way. With n at 0.5 the centre gives
            // 0.2 and a corner about 0.75.
            float n = fractal(static_cast<float>(x) / static_cast<float>(size),
                              static_cast<float>(y) / static_cast<float>(size), 7, 4);
            // 0.2 .. 1: even the centre is reached when the amount is full.
            order[static_cast<size_t>(y) * size + x] = std::clamp(0.2f + 0.55f * edge + 0.45f * (n - 0.5f) * 1.6f, 0.2f, 1.0f);
        }
    }
    return order;
}

}  // namespace

std::shared_ptr<Texture2D> generateTexture(std::string_view name, int size) {
    size = std::max(size, 4);
    // Plain colours ignore the requested size and come back as 4 x 4 without mipmaps.
    if (name == "white") return Texture2D::solid(Color::white());
    if (name == "black") return Texture2D::solid(Color::black());
    if (name == "grey" || name == "gray") return Texture2D::solid(Color(0.5f, 0.5f, 0.5f, 1));
    if (name == "bump") return Texture2D::solid(Color(0.5f, 0.5f, 1.0f, 1));
    auto t = std::make_shared<Texture2D>(size, size, true);
    if (name == "blood") {
        auto order = bloodOrder(size);
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                float o = order[static_cast<size_t>(y) * size + x];
                float dark = 0.45f + 0.35f * fractal(static_cast<float>(x) / static_cast<float>(size),
                                                      static_cast<float>(y) / static_cast<float>(size), 19, 8);
                t->setPixel(x, y, Color(dark, dark * 0.06f, dark * 0.05f, o));
            }
        }
    } else if (name == "blood_normal") {
        // The same call as for the blood picture, so at equal sizes the bumps line up with the
        // splashes.
        auto order = bloodOrder(size);
        auto at = [&](int x, int y) {
            x = std::clamp(x, 0, size - 1);
            y = std::clamp(y, 0, size - 1);
            return order[static_cast<size_t>(y) * size + x];
        };
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                // Slope from the neighbours on both sides: a difference of 0.25 along x alone
                // makes dx 1, and the normal leans to x = -0.707, stored as about 0.146.
                float dx = (at(x + 1, y) - at(x - 1, y)) * 4.0f, dy = (at(x, y + 1) - at(x, y - 1)) * 4.0f;
                Vector3 n = math::normalized(Vector3(-dx, -dy, 1.0f));
                t->setPixel(x, y, Color(n.x * 0.5f + 0.5f, n.y * 0.5f + 0.5f, n.z * 0.5f + 0.5f, 1));
            }
        }
    } else if (name == "particle") {
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(size) * 2 - 1;
                float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(size) * 2 - 1;
                float a = std::clamp(1.0f - std::sqrt(u * u + v * v), 0.0f, 1.0f);
                // Eases the fade at both ends: a = 0.25 gives about 0.156.
                t->setPixel(x, y, Color(1, 1, 1, a * a * (3 - 2 * a)));
            }
        }
        t->setWrapMode(WrapMode::Clamp);
    } else if (name == "checker") {
        // At least 1, since sizes below 8 would otherwise lead to a division by zero.
        int cell = std::max(size / 8, 1);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                float g = ((x / cell + y / cell) % 2) ? 0.8f : 0.45f;
                t->setPixel(x, y, Color(g, g, g, 1));
            }
    } else {
        return nullptr;
    }
    t->apply();
    return t;
}

}  // namespace zz
