/*
 * Converts JSON to numbers, vectors, layer masks and references, and masks back to JSON, for the
 * field templates in the header. A value of the wrong shape goes to typeError, which is declared
 * not to return, so the code after a check relies on the shape. References take two steps:
 * readPath splits the JSON into a path and an index, and componentAt later picks the component on
 * the object found.
 */
#include "engine/core/Fields.h"

namespace zz::fields {

void typeError(LoadContext& ctx, const char* expected, const json& got) {
    ctx.fail(std::string("expected ") + expected + ", got " + got.dump());
}

float readFloat(const json& j, LoadContext& ctx) {
    if (j.is_number()) return j.get<float>();
    // JSON has no infinity; designers write it as a string.
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        if (s == "Infinity" || s == "inf") return math::kInfinity;
        if (s == "-Infinity" || s == "-inf") return -math::kInfinity;
    }
    typeError(ctx, "a number", j);
}

// Only the first n slots are filled and the rest stay zero, so n must not pass 4. Reading [1, 2]
// with n = 2 returns (1, 2, 0).
Vector3 readVector(const json& j, LoadContext& ctx, int n, Vector4* out4) {
    if (!j.is_array() || j.size() != static_cast<size_t>(n)) {
        std::string expected = "an array of " + std::to_string(n) + " numbers";
        typeError(ctx, expected.c_str(), j);
    }
    float v[4] = {0, 0, 0, 0};
    for (int i = 0; i < n; ++i) v[i] = readFloat(j[static_cast<size_t>(i)], ctx);
    if (out4) *out4 = Vector4(v[0], v[1], v[2], v[3]);
    return Vector3(v[0], v[1], v[2]);
}

LayerMask readMask(const json& j, LoadContext& ctx) {
    // The cast keeps the low 32 bits, so -1 gives a mask with every bit set.
    if (j.is_number_integer()) return LayerMask(static_cast<uint32_t>(j.get<int64_t>()));
    if (!j.is_array()) typeError(ctx, "a mask (an integer or an array of layer names)", j);
    LayerMask m;
    for (auto& e : j) {
        if (!e.is_string()) typeError(ctx, "a layer name", e);
        int layer = Layers::nameToLayer(e.get<std::string>());
        if (layer < 0) ctx.fail("unknown layer '" + e.get<std::string>() + "'");
        // Layers 1 and 3 give 2 | 8 = 10; naming a layer twice changes nothing.
        m.value |= 1u << layer;
    }
    return m;
}

json writeMask(LayerMask m) {
    // Named layers read better; fall back to the number when a bit has no name.
    json names = json::array();
    for (int i = 0; i < Layers::kCount; ++i) {
        if (!m.contains(i)) continue;
        const std::string& n = Layers::layerToName(i);
        if (n.empty()) return m.value;
        names.push_back(n);
    }
    return names;
}

std::string readPath(const json& j, LoadContext& ctx, int& index) {
    index = 0;
    if (j.is_string()) return j.get<std::string>();
    if (j.is_object() && j.contains("path") && j["path"].is_string()) {
        if (j.contains("index")) {
            if (!j["index"].is_number_integer()) typeError(ctx, "an integer index", j["index"]);
            index = j["index"].get<int>();
        }
        return j["path"].get<std::string>();
    }
    typeError(ctx, "a reference (a path string or {\"path\", \"index\"})", j);
}

// Counts only components that match type, so index 1 means the second match, wherever it stands in
// the list.
Component* componentAt(GameObject* o, const TypeInfo& type, int index) {
    int seen = 0;
    for (auto& c : o->components())
        if (c->type().isA(type) && seen++ == index) return c.get();
    return nullptr;
}

}  // namespace zz::fields
