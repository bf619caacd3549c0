/*
 * Reduces a world to one 64-bit number by feeding its state through a running byte hash. Clock,
 * random generator and preferences go in directly; each object first becomes a line of text, and
 * the lines are sorted before they are hashed.
 */
#include "app/runner/WorldDigest.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/ObjectSerializer.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/platform/PreferenceStore.h"
#include <nlohmann/json.hpp>
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

namespace zz::app {

namespace {

struct Fnv {
    uint64_t h = 1469598103934665603ull;
    void bytes(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    void text(const std::string& s) {
        bytes(s.data(), s.size());
        // The separator marks where a text ends: without it "ab" then "c" would hash like "a" then
        // "bc".
        bytes("\n", 1);
    }
    template <class T>
    void value(const T& v) {
        // Hashes the bytes in memory, so T must be a plain value without padding or pointers.
        bytes(&v, sizeof v);
    }
};

// Floats by their bits: printing could round two different values alike.
std::string bits(const float* v, int n) {
    std::string out;
    char buf[12];
    for (int i = 0; i < n; ++i) {
        uint32_t u;
        std::memcpy(&u, &v[i], sizeof u);
        // Eight digits, a space and the terminator fit in 12; 1.0f gives "3f800000 ", and 0 and -0
        // differ.
        std::snprintf(buf, sizeof buf, "%08" PRIx32 " ", u);
        out += buf;
    }
    return out;
}

std::string objectLine(const GameObject& o) {
    const Transform& t = o.transform();
    const Vector3 p = t.localPosition(), s = t.localScale();
    const Quaternion q = t.localRotation();
    const float pv[3] = {p.x, p.y, p.z}, sv[3] = {s.x, s.y, s.z}, qv[4] = {q.x, q.y, q.z, q.w};
    std::string line = ObjectSerializer::pathOf(o) + "|" + (o.activeSelf() ? "1" : "0") + "|" + o.tag() + "|" +
                       std::to_string(o.layer()) + "|" + bits(pv, 3) + bits(qv, 4) + bits(sv, 3);
    for (const auto& c : o.components()) {
        // The local position, rotation and scale are already in the line.
        if (c->is<Transform>()) continue;
        line += "|" + std::string(c->type().name()) + ObjectSerializer::dumpFields(*c).dump();
    }
    return line;
}

}  // namespace

std::string worldStateHash(World& world) {
    Fnv h;
    const Clock& c = world.clock();
    h.value(c.frameCount);
    h.value(c.time);
    h.value(c.fixedTime);
    h.value(c.timeScale);
    h.value(Random::fingerprint());
    for (const auto& [key, value] : PlayerPrefs::store().values()) {
        h.text(key);
        std::visit([&](const auto& v) {
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>) h.text(v);
            else h.value(v);
        }, value);
    }
    std::vector<std::string> lines;
    world.forEachObject([&](GameObject& o) {
        lines.push_back(objectLine(o));
        return true;
    });
    // The path leads each line; objects that share a path are ordered by the rest of their text.
    std::sort(lines.begin(), lines.end());
    for (const std::string& l : lines) h.text(l);
    char out[17];
    std::snprintf(out, sizeof out, "%016" PRIx64, h.h);
    return out;
}

}  // namespace zz::app
