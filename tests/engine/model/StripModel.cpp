/*
 * Builds the test strip as a JSON document plus one binary buffer, then writes the pair out in
 * either glTF form. parts() feeds each vertex, skin and animation array to a Builder, which
 * appends it to the buffer and hands back an accessor index; those indices are then wired into the
 * document by hand. The document has no "buffers" entry at that point: gltf() and glb() each take
 * a copy, add the entry in their own way, run the caller's edit and then serialise.
 */
#include "StripModel.h"
#include <cmath>
#include <cstring>

namespace strip {

namespace {

using json = nlohmann::json;

// Buffer, views and accessors grow together: a call adds one view and one accessor, so the two
// share an index. Offsets stay multiples of 4, since floats take 4 bytes each and addBytes() pads,
// which keeps later float data aligned.
struct Builder {
    std::vector<uint8_t> bin;
    json views = json::array(), accessors = json::array();

    // Appends floats as one view and accessor; returns the accessor index.
    int add(const std::vector<float>& v, const char* type, int count, bool minmax = false) {
        const size_t offset = bin.size();
        bin.resize(offset + v.size() * 4);
        std::memcpy(bin.data() + offset, v.data(), v.size() * 4);
        views.push_back({{"buffer", 0}, {"byteOffset", offset}, {"byteLength", v.size() * 4}});
        // `count` is in elements, not floats: the 18 position floats make a VEC3 accessor of count
        // 6 over 72 bytes.
        json a = {{"bufferView", views.size() - 1}, {"componentType", 5126}, {"count", count}, {"type", type}};
        if (minmax) {
            // These bounds belong to the strip's positions and are not computed from `v`, so they
            // have to change along with the vertex rows in parts().
            a["min"] = {-0.5, 0, 0};
            a["max"] = {0.5, 2, 0};
        }
        accessors.push_back(a);
        return static_cast<int>(accessors.size() - 1);
    }
    int addBytes(const std::vector<uint8_t>& v, int componentType, const char* type, int count) {
        const size_t offset = bin.size();
        bin.insert(bin.end(), v.begin(), v.end());
        while (bin.size() % 4) bin.push_back(0);
        views.push_back({{"buffer", 0}, {"byteOffset", offset}, {"byteLength", v.size()}});
        accessors.push_back({{"bufferView", views.size() - 1}, {"componentType", componentType}, {"count", count}, {"type", type}});
        return static_cast<int>(accessors.size() - 1);
    }
};

// Turns 3 bytes into 4 characters of 6 bits each, then pads a tail of one or two bytes with '=' to
// a full group. A single byte 0x4D splits into 19 and 16, giving "TQ==". Empty input gives an
// empty string.
std::string base64(const std::vector<uint8_t>& in) {
    static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        uint32_t v = in[i] << 16 | in[i + 1] << 8 | in[i + 2];
        for (int s = 18; s >= 0; s -= 6) out += k[(v >> s) & 63];
    }
    if (i + 1 == in.size()) {
        uint32_t v = in[i] << 16;
        out += k[(v >> 18) & 63];
        out += k[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == in.size()) {
        uint32_t v = in[i] << 16 | in[i + 1] << 8;
        out += k[(v >> 18) & 63];
        out += k[(v >> 12) & 63];
        out += k[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

void le32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 0; s < 32; s += 8) out.push_back(static_cast<uint8_t>(v >> s));
}

}  // namespace

Parts parts() {
    Builder b;
    // Three rows of two vertices at heights 0, 1 and 2; fronts face +z (counter-clockwise).
    std::vector<float> pos, nor;
    // A vertex's index is row * 2, plus 1 on the right-hand side; the joint, weight, index and uv
    // lists below rely on that order.
    for (int row = 0; row < 3; ++row)
        for (float x : {-0.5f, 0.5f}) {
            pos.insert(pos.end(), {x, static_cast<float>(row), 0.0f});
            nor.insert(nor.end(), {0, 0, 1});
        }
    const int position = b.add(pos, "VEC3", 6, true);
    const int normal = b.add(nor, "VEC3", 6);
    // Joint numbers index the skin's list [Upper, Lower]: the bottom row follows Lower.
    const int joints = b.addBytes({1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 5121, "VEC4", 6);
    // The bottom row follows one joint fully, the middle row both by half and the top row Upper
    // fully, so the middle row blends when Upper turns.
    const int weights = b.add({1, 0, 0, 0, 1, 0, 0, 0, 0.5f, 0.5f, 0, 0, 0.5f, 0.5f, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, "VEC4", 6);
    const int indices = b.addBytes({0, 1, 2, 1, 3, 2, 2, 3, 4, 3, 5, 4}, 5121, "SCALAR", 12);
    // Inverse bind matrices (column-major): Upper sits at (0.25, 1, 0), Lower at (0.25, 0, 0).
    const int ibm = b.add({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -0.25f, -1, 0, 1,  //
                           1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -0.25f, 0, 0, 1},
                          "MAT4", 2);
    const float h = std::sqrt(0.5f);
    const int rotTimes = b.add({0, 1, 2}, "SCALAR", 3);
    // Quaternions are x, y, z, w: (0, 0, h, h) has the sine and cosine of 45 degrees, which is a
    // 90 degree turn about z, between two identity keys.
    const int rotValues = b.add({0, 0, 0, 1, 0, 0, h, h, 0, 0, 0, 1}, "VEC4", 3);
    const int stepTimes = b.add({0, 1}, "SCALAR", 2);
    // An animated translation replaces the node's own, so both keys repeat x = 0.25 and only y
    // changes.
    const int stepValues = b.add({0.25f, 0, 0, 0.25f, 0.5f, 0}, "VEC3", 2);
    const int cubicTimes = b.add({0, 2}, "SCALAR", 2);
    // in-tangent, value, out-tangent per key
    const int cubicValues = b.add({0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 2, 2, 2, 0, 0, 0}, "VEC3", 6);
    // u across, v down the picture from the top row (glTF's way): the bottom row at v = 1.
    const int uv = b.add({0, 1, 1, 1, 0, 0.5f, 1, 0.5f, 0, 0, 1, 0}, "VEC2", 6);

    // Node, sampler and accessor references are plain positions in their arrays, so inserting a
    // node or sampler means renumbering: the skin's joints {2, 1} are Upper and Lower, and the
    // channels point at the same nodes.
    json doc = {
        {"asset", {{"version", "2.0"}, {"generator", "hand-written test strip"}}},
        {"scene", 0},
        {"scenes", {{{"nodes", {0}}}}},
        {"nodes",
         {{{"name", "Armature"}, {"children", {1, 3}}},
          {{"name", "Lower"}, {"translation", {0.25, 0, 0}}, {"children", {2}}},
          {{"name", "Upper"}, {"translation", {0, 1, 0}}},
          {{"name", "Strip"}, {"mesh", 0}, {"skin", 0}}}},
        {"meshes",
         {{{"name", "StripMesh"},
           {"primitives",
            {{{"attributes", {{"POSITION", position}, {"NORMAL", normal}, {"JOINTS_0", joints}, {"WEIGHTS_0", weights}, {"TEXCOORD_0", uv}}},
              {"indices", indices},
              {"material", 0}}}}}}},
        {"materials",
         {{{"name", "Skin"},
           {"pbrMetallicRoughness", {{"baseColorFactor", {0.5, 0.6, 0.4, 1}}, {"metallicFactor", 0}, {"roughnessFactor", 0.75}}},
           {"emissiveFactor", {0.1, 0, 0}},
           {"alphaMode", "MASK"},
           {"alphaCutoff", 0.3}}}},
        {"skins", {{{"name", "StripSkin"}, {"joints", {2, 1}}, {"inverseBindMatrices", ibm}, {"skeleton", 1}}}},
        {"animations",
         {{{"name", "bend"},
           {"samplers",
            {{{"input", rotTimes}, {"output", rotValues}, {"interpolation", "LINEAR"}},
             {{"input", stepTimes}, {"output", stepValues}, {"interpolation", "STEP"}},
             {{"input", cubicTimes}, {"output", cubicValues}, {"interpolation", "CUBICSPLINE"}}}},
           {"channels",
            {{{"sampler", 0}, {"target", {{"node", 2}, {"path", "rotation"}}}},
             {{"sampler", 1}, {"target", {{"node", 1}, {"path", "translation"}}}},
             {{"sampler", 2}, {"target", {{"node", 2}, {"path", "scale"}}}}}}}}},
        {"bufferViews", b.views},
        {"accessors", b.accessors},
    };
    return {doc, b.bin};
}

std::vector<uint8_t> gltf(const Parts& p, const Edit& edit) {
    json doc = p.doc;
    doc["buffers"] = {{{"byteLength", p.bin.size()}, {"uri", "data:application/octet-stream;base64," + base64(p.bin)}}};
    if (edit) edit(doc);
    const std::string text = doc.dump();
    return {text.begin(), text.end()};
}

std::vector<uint8_t> glb(const Parts& p, const Edit& edit) {
    json doc = p.doc;
    // There is no uri here: in a .glb that marks the first buffer as the one held in the binary
    // chunk.
    doc["buffers"] = {{{"byteLength", p.bin.size()}}};
    if (edit) edit(doc);
    std::string text = doc.dump();
    while (text.size() % 4) text += ' ';
    std::vector<uint8_t> bin = p.bin;
    while (bin.size() % 4) bin.push_back(0);
    std::vector<uint8_t> out = {'g', 'l', 'T', 'F'};
    le32(out, 2);
    // The total counts the 12-byte file header, an 8-byte header per chunk and both padded chunks,
    // so it has to be worked out after the padding above.
    le32(out, static_cast<uint32_t>(12 + 8 + text.size() + 8 + bin.size()));
    le32(out, static_cast<uint32_t>(text.size()));
    le32(out, 0x4E4F534Au);
    out.insert(out.end(), text.begin(), text.end());
    le32(out, static_cast<uint32_t>(bin.size()));
    le32(out, 0x004E4942u);
    out.insert(out.end(), bin.begin(), bin.end());
    return out;
}

}  // namespace strip
