/*
 * Turns a .gltf or .glb file into a Model: nodes, textures, materials, skins, meshes and animation
 * clips. The tinygltf library parses the bytes, with callbacks that hold back pictures in buffer
 * views and keep file reads to the model's folder; a Reader then checks what the parsed model
 * refers to as each part is built. The order in importGltf matters, because later parts look up
 * earlier ones by their glTF index, so those arrays keep the file's numbering. Geometry,
 * transforms and keys are mirrored in x on the way. A fault ends the import with a ModelError.
 */
#include "engine/model/GltfImporter.h"
#include "engine/core/FileReader.h"
#include <filesystem>
#include "engine/core/Log.h"
#include "engine/model/GltfChecks.h"
#include "engine/model/ModelError.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"

#include <stb_image.h>
#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <glm/gtx/matrix_decompose.hpp>

namespace zz {

namespace {

using gltf::Reader;

// glTF is right-handed; mirroring x carries it into our left-handed frame.
Vector3 mirror(const Vector3& v) { return {-v.x, v.y, v.z}; }
// Mirroring in x keeps turns about x and reverses those about y and z: a turn of +90 degrees about
// y becomes -90.
Quaternion mirror(const Quaternion& q) { return Quaternion(q.w, q.x, -q.y, -q.z); }
Matrix4 mirror(const Matrix4& m) {
    // s undoes the mirroring on the way in and puts it back on the way out. Since s * s is the
    // identity, mirroring a product equals multiplying the mirrored factors, so parent and child
    // transforms still chain correctly. An x translation of 2 becomes -2.
    Matrix4 s(1.0f);
    s[0][0] = -1.0f;
    return s * m * s;
}

// --- textures and materials ---

// Empty when the picture decoded into image, else why not.
std::string decodePicture(tinygltf::Image& image, const unsigned char* bytes, int size) {
    int w = 0, h = 0, n = 0;
    // The setting is global to stb_image, so it is made before each decode rather than once at the
    // start.
    stbi_set_flip_vertically_on_load(1);  // rows from the bottom, as our textures keep them
    // Four channels are asked for whatever the file holds, so a grey or RGB picture also arrives
    // as RGBA and the copy below takes w * h * 4 bytes.
    unsigned char* pixels = stbi_load_from_memory(bytes, size, &w, &h, &n, 4);
    if (!pixels)
        return std::string("not a readable PNG or JPEG picture (") +
               (stbi_failure_reason() ? stbi_failure_reason() : "unknown") + ")";
    // These fields describe the decoded pixels, not the file's own format; makeTexture tests the
    // byte count against them.
    image.width = w;
    image.height = h;
    image.component = 4;
    image.bits = 8;
    image.pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
    image.image.assign(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    // The pixels belong to stb_image until freed; the image keeps its own copy from the line
    // above.
    stbi_image_free(pixels);
    return {};
}

// tinygltf hands a picture kept in a buffer view to this loader before anything checks that
// the view lies inside its buffer (a crafted view made the decoder read past the buffer's end):
// those wait for decodeBufferedPictures. Pictures from files and data URIs come whole.
bool decodeImage(tinygltf::Image* image, const int index, std::string* err, std::string*, int, int,
                 const unsigned char* bytes, int size, void*) {
    if (image->bufferView >= 0) return true;
    const std::string why = decodePicture(*image, bytes, size);
    if (why.empty()) return true;
    // The text collects in the loader's error string, which importGltf puts into its ModelError
    // when the load fails.
    if (err) *err += "images[" + std::to_string(index) + "]: " + why + "\n";
    return false;
}

// The pictures in buffer views, once checkBuffers() has found every view inside its buffer.
void decodeBufferedPictures(tinygltf::Model& m, const Reader& r) {
    for (size_t i = 0; i < m.images.size(); ++i) {
        tinygltf::Image& img = m.images[i];
        if (img.bufferView < 0) continue;
        const std::string place = "images[" + std::to_string(i) + "]";
        r.checkIndex(img.bufferView, m.bufferViews.size(), place + ".bufferView", "bufferViews");
        const tinygltf::BufferView& v = m.bufferViews[static_cast<size_t>(img.bufferView)];
        // The buffer number is used without a test because checkBuffers has already been over
        // every view.
        const tinygltf::Buffer& b = m.buffers[static_cast<size_t>(v.buffer)];
        // stb_image takes the length as an int, so a longer view could not be passed on whole.
        if (v.byteLength > 0x7fffffffu) r.fail(place, "a picture larger than 2 GB");
        const std::string why = decodePicture(img, b.data.data() + v.byteOffset, static_cast<int>(v.byteLength));
        if (!why.empty()) r.fail(place, why);
    }
}

// Builds one texture from a decoded picture and its sampler. The caller passes an index from its
// own loop over the textures, so only the references held inside the texture are checked.
std::shared_ptr<Texture2D> makeTexture(const tinygltf::Model& m, int index, const Reader& r) {
    const tinygltf::Texture& t = m.textures[static_cast<size_t>(index)];
    const std::string place = "textures[" + std::to_string(index) + "]";
    // The null still takes a place in model.textures, so the textures after it keep their glTF
    // index.
    if (t.source < 0) return nullptr;  // a texture only an extension can fill
    r.checkIndex(t.source, m.images.size(), place + ".source", "images");
    const tinygltf::Image& img = m.images[static_cast<size_t>(t.source)];
    // Refuses a picture without pixels, and makes sure that setRgba receives exactly four bytes
    // for each pixel.
    if (img.width <= 0 || img.height <= 0 || img.image.size() != static_cast<size_t>(img.width) * img.height * 4)
        r.fail(place, "its picture was not decoded");
    auto tex = std::make_shared<Texture2D>(img.width, img.height, true);
    tex->setRgba(img.image);
    tex->setName(img.name.empty() ? t.name : img.name);
    // Trilinear is the starting point when there is no sampler or it names no filter; the sampler
    // below can only change it to Point or Bilinear.
    tex->setFilterMode(FilterMode::Trilinear);
    if (t.sampler >= 0) {
        r.checkIndex(t.sampler, m.samplers.size(), place + ".sampler", "samplers");
        const tinygltf::Sampler& s = m.samplers[static_cast<size_t>(t.sampler)];
        // Nearest magnification decides first, whatever minFilter says. Otherwise a minFilter of
        // LINEAR gives Bilinear, while LINEAR_MIPMAP_LINEAR matches neither test and stays
        // Trilinear.
        if (s.magFilter == TINYGLTF_TEXTURE_FILTER_NEAREST) tex->setFilterMode(FilterMode::Point);
        else if (s.minFilter == TINYGLTF_TEXTURE_FILTER_LINEAR || s.minFilter == TINYGLTF_TEXTURE_FILTER_LINEAR_MIPMAP_NEAREST)
            tex->setFilterMode(FilterMode::Bilinear);
        // Our textures wrap both ways alike: clamp when either direction clamps.
        if (s.wrapS == TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE || s.wrapT == TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE)
            tex->setWrapMode(WrapMode::Clamp);
    }
    return tex;
}

Color colorOf(const std::vector<double>& v, const Reader& r, const std::string& place) {
    // The size is tested before the numbers are read by position; three numbers give an opaque
    // colour.
    if (v.size() != 3 && v.size() != 4) r.fail(place, "a colour has 3 or 4 numbers");
    for (double x : v)
        if (!std::isfinite(x)) r.fail(place, "a colour channel is not a finite number");
    return Color(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]),
                 v.size() == 4 ? static_cast<float>(v[3]) : 1.0f);
}

// The glTF metallic-roughness material on our Standard shader's properties: "_Color" and
// "_MainTex" (base colour), "_Metallic", "_Glossiness" (1 - roughness) and "_MetallicGlossMap",
// "_BumpMap" with "_BumpScale" (_NORMALMAP), "_OcclusionMap" (_OCCLUSIONMAP), "_EmissionColor"
// and "_EmissionMap" (_EMISSION), "_Cutoff" (_ALPHATEST_ON for MASK) and _ALPHABLEND_ON with the
// transparent queue for BLEND. A shader that does not read one keeps it for one that does.
std::shared_ptr<Material> makeMaterial(const tinygltf::Model& m, int index, const Model& model, const Reader& r) {
    const tinygltf::Material& src = m.materials[static_cast<size_t>(index)];
    const std::string place = "materials[" + std::to_string(index) + "]";
    // An unnamed material takes its place in the file as its name, such as "materials[2]", so it
    // can still be told apart in its asset name.
    auto mat = std::make_shared<Material>(Shader::find("Standard"), src.name.empty() ? place : src.name);
    // Looks up a texture already built, so model.textures must be filled before this runs. Null
    // stands both for no reference and for a texture that makeTexture left empty; the callers
    // below treat the two alike and set nothing.
    auto texture = [&](int tex, const std::string& where) -> std::shared_ptr<Texture2D> {
        if (tex < 0) return nullptr;
        r.checkIndex(tex, model.textures.size(), place + where, "textures");
        return model.textures[static_cast<size_t>(tex)];
    };
    const auto& pbr = src.pbrMetallicRoughness;
    mat->setColor("_Color", colorOf(pbr.baseColorFactor, r, place + ".pbrMetallicRoughness.baseColorFactor"));
    if (auto t = texture(pbr.baseColorTexture.index, ".pbrMetallicRoughness.baseColorTexture")) mat->setMainTexture(t);
    mat->setFloat("_Metallic", static_cast<float>(std::clamp(pbr.metallicFactor, 0.0, 1.0)));
    // Roughness and glossiness run opposite ways: a roughness of 0.3 becomes a glossiness of 0.7.
    // Clamping first keeps the result within 0 to 1.
    mat->setFloat("_Glossiness", 1.0f - static_cast<float>(std::clamp(pbr.roughnessFactor, 0.0, 1.0)));
    if (auto t = texture(pbr.metallicRoughnessTexture.index, ".pbrMetallicRoughness.metallicRoughnessTexture"))
        mat->setTexture("_MetallicGlossMap", t);
    if (auto t = texture(src.normalTexture.index, ".normalTexture")) {
        mat->setTexture("_BumpMap", t);
        mat->setFloat("_BumpScale", static_cast<float>(src.normalTexture.scale));
        mat->enableKeyword("_NORMALMAP");
    }
    Color emission = colorOf(src.emissiveFactor.empty() ? std::vector<double>{0, 0, 0} : src.emissiveFactor, r,
                             place + ".emissiveFactor");
    auto emissionMap = texture(src.emissiveTexture.index, ".emissiveTexture");
    // glTF multiplies the emission map by this factor, so a black factor means no glow even with a
    // map, and the keyword stays off. One channel above zero is enough to turn it on.
    if (emission.r > 0 || emission.g > 0 || emission.b > 0) {
        mat->setColor("_EmissionColor", emission);
        if (emissionMap) mat->setTexture("_EmissionMap", emissionMap);
        mat->enableKeyword("_EMISSION");
    }
    // OPAQUE sets nothing and falls through both branches; an unknown mode stops the import rather
    // than being drawn as opaque.
    if (src.alphaMode == "MASK") {
        mat->enableKeyword("_ALPHATEST_ON");
        mat->setFloat("_Cutoff", static_cast<float>(src.alphaCutoff));
    } else if (src.alphaMode == "BLEND") {
        mat->enableKeyword("_ALPHABLEND_ON");
        mat->setRenderQueue(3000);
    } else if (src.alphaMode != "OPAQUE") {
        r.fail(place + ".alphaMode", "must be OPAQUE, MASK or BLEND, not '" + src.alphaMode + "'");
    }
    if (auto t = texture(src.occlusionTexture.index, ".occlusionTexture")) {
        mat->setTexture("_OcclusionMap", t);
        mat->setFloat("_OcclusionStrength", static_cast<float>(std::clamp(src.occlusionTexture.strength, 0.0, 1.0)));
        mat->enableKeyword("_OCCLUSIONMAP");
    }
    // A double-sided material keeps culling: its primitives get turned-round back faces
    // instead (addBackFaces), which every pass draws the same way.
    mat->setAssetName(model.file + "#" + mat->name());
    return mat;
}

// --- meshes ---

std::string shortNumber(float x) {
    // %g prints six significant digits at most and switches to an exponent for large values, so
    // the text fits the array however big the joint number is.
    char text[32];
    std::snprintf(text, sizeof(text), "%g", x);
    return text;
}

// Weights strongest first, at most four, summing to one.
BoneWeight boneWeight(const float* joints, const float* weights, size_t jointCount, const Reader& r,
                      const std::string& place) {
    // Pairs of weight and joint, weight first, so that sorting by weight carries the joint along.
    std::array<std::pair<float, int>, 4> w{};
    for (int k = 0; k < 4; ++k) {
        if (!std::isfinite(weights[k]) || weights[k] < 0.0f) r.fail(place + ".WEIGHTS_0", "a weight is negative or not finite");
        // Compared as floats: a joint number far past any integer must not be converted first.
        if (!(joints[k] >= 0.0f && joints[k] < static_cast<float>(jointCount))) {
            // Unused slots may hold any joint number, so one out of range is an error only if it
            // carries weight. With no weight it becomes joint 0, which every skin has.
            if (weights[k] > 0.0f)
                r.fail(place + ".JOINTS_0", "joint " + shortNumber(joints[k]) + " is beyond the skin's " +
                                                std::to_string(jointCount) + " joints");
            w[static_cast<size_t>(k)] = {0.0f, 0};
            continue;
        }
        // The range test above makes this cast well defined: the number is at least 0 and below
        // the joint count.
        w[static_cast<size_t>(k)] = {weights[k], static_cast<int>(joints[k])};
    }
    // A stable sort keeps equal weights in the file's order, so the same file gives the same
    // result on each import.
    std::stable_sort(w.begin(), w.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    float sum = w[0].first + w[1].first + w[2].first + w[3].first;
    BoneWeight out;
    for (size_t k = 0; k < 4; ++k) {
        // The number fits a byte because readSkins refuses skins of more than 255 joints, which
        // leaves 254 as the highest.
        out.index[static_cast<int>(k)] = static_cast<uint8_t>(w[k].second);
        // Weights 0.2, 0.6, 0, 0 are sorted to 0.6, 0.2, 0, 0 and divided by 0.8, giving 0.75,
        // 0.25, 0, 0. If they are all zero the division is skipped and the first slot takes the
        // full weight, so the vertex still follows a joint.
        out.weight[static_cast<int>(k)] = sum > 0.0f ? w[k].first / sum : (k == 0 ? 1.0f : 0.0f);
    }
    return out;
}

// Builds one mesh from a primitive's attributes. POSITION sets the vertex count n that the other
// attributes must match; jointCount is 0 when no node shows the mesh with a skin.
std::shared_ptr<Mesh> makePrimitive(const tinygltf::Model& m, const tinygltf::Primitive& p, const std::string& place,
                                    size_t jointCount, const Reader& r) {
    // Returns the accessor number or -1 when the attribute is missing, so the callers can tell
    // optional data apart with a test for >= 0.
    auto attr = [&](const char* name) {
        auto it = p.attributes.find(name);
        return it == p.attributes.end() ? -1 : it->second;
    };
    const int posIndex = attr("POSITION");
    if (posIndex < 0) r.fail(place, "has no POSITION attribute");
    std::vector<float> pos = r.floats(posIndex, {TINYGLTF_TYPE_VEC3}, place + ".attributes.POSITION");
    const size_t n = pos.size() / 3;
    // The loops below run to n over each attribute's array, so a shorter array would be read past
    // its end.
    auto sameCount = [&](const std::vector<float>& v, size_t comps, const char* name) {
        if (v.size() != n * comps) r.fail(place + ".attributes." + name, "has a different count than POSITION");
    };
    auto mesh = std::make_shared<Mesh>();
    std::vector<Vector3> vertices(n);
    for (size_t i = 0; i < n; ++i) vertices[i] = mirror(Vector3(pos[3 * i], pos[3 * i + 1], pos[3 * i + 2]));
    for (const Vector3& v : vertices)
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
            r.fail(place + ".attributes.POSITION", "a position is not finite");
    mesh->setVertices(std::move(vertices));

    std::vector<uint32_t> indices;
    // Without an index accessor the vertices are taken in order, three to a triangle: 0, 1, 2,
    // then 3, 4, 5.
    if (p.indices >= 0) {
        indices = r.indices(p.indices, place + ".indices");
    } else {
        indices.resize(n);
        for (size_t i = 0; i < n; ++i) indices[i] = static_cast<uint32_t>(i);
    }
    if (indices.size() % 3 != 0) r.fail(place, "the triangle list has " + std::to_string(indices.size()) + " corners, not a multiple of 3");
    // Checked before the mesh gets the triangles, since the normals may be worked out from them
    // and addBackFaces adds to their numbers.
    for (uint32_t i : indices)
        if (i >= n) r.fail(place + ".indices", "vertex " + std::to_string(i) + " is beyond the " + std::to_string(n) + " vertices");
    // The corners keep their order: glTF's counter-clockwise fronts, mirrored, are exactly our
    // clockwise fronts in the left-handed frame.
    mesh->setTriangles(std::move(indices));

    if (int a = attr("NORMAL"); a >= 0) {
        std::vector<float> v = r.floats(a, {TINYGLTF_TYPE_VEC3}, place + ".attributes.NORMAL");
        sameCount(v, 3, "NORMAL");
        std::vector<Vector3> normals(n);
        for (size_t i = 0; i < n; ++i) normals[i] = mirror(Vector3(v[3 * i], v[3 * i + 1], v[3 * i + 2]));
        mesh->setNormals(std::move(normals));
    } else {
        // Works from positions and triangles, so it has to come after both are set.
        mesh->recalculateNormals();
    }
    // Turning v round matches the bottom-up rows that decodePicture produces: v = 0.25, a quarter
    // down from the top, becomes 0.75 up from the bottom. Changing one without the other would
    // show textures upside down.
    if (int a = attr("TEXCOORD_0"); a >= 0) {
        std::vector<float> v = r.floats(a, {TINYGLTF_TYPE_VEC2}, place + ".attributes.TEXCOORD_0");
        sameCount(v, 2, "TEXCOORD_0");
        std::vector<Vector2> uv(n);
        // glTF's v runs down from the picture's top; our pictures start at the bottom row.
        for (size_t i = 0; i < n; ++i) uv[i] = Vector2(v[2 * i], 1.0f - v[2 * i + 1]);
        mesh->setUv(std::move(uv));
    }
    if (int a = attr("COLOR_0"); a >= 0) {
        const int type = m.accessors[static_cast<size_t>(a)].type;
        std::vector<float> v = r.floats(a, {TINYGLTF_TYPE_VEC3, TINYGLTF_TYPE_VEC4}, place + ".attributes.COLOR_0");
        const size_t comps = type == TINYGLTF_TYPE_VEC4 ? 4 : 3;
        sameCount(v, comps, "COLOR_0");
        std::vector<Color> colors(n);
        // VEC3 colours carry no alpha, so those vertices are made opaque.
        for (size_t i = 0; i < n; ++i)
            colors[i] = Color(v[comps * i], v[comps * i + 1], v[comps * i + 2], comps == 4 ? v[comps * i + 3] : 1.0f);
        mesh->setColors(std::move(colors));
    }
    const int ja = attr("JOINTS_0"), wa = attr("WEIGHTS_0");
    // Either attribute is useless without the other, so having just one is taken as a damaged
    // file.
    if ((ja >= 0) != (wa >= 0)) r.fail(place, "JOINTS_0 and WEIGHTS_0 come together");
    if (ja >= 0) {
        // Joint numbers count into a skin's joint list; without a skin there is nothing to check
        // them against.
        if (jointCount == 0) r.fail(place, "has joint weights but its node has no skin");
        // Joint numbers pass through floats like other attributes. That loses nothing here, as
        // bytes and shorts are far below the point where floats start to round.
        std::vector<float> j = r.floats(ja, {TINYGLTF_TYPE_VEC4}, place + ".attributes.JOINTS_0");
        std::vector<float> w = r.floats(wa, {TINYGLTF_TYPE_VEC4}, place + ".attributes.WEIGHTS_0");
        sameCount(j, 4, "JOINTS_0");
        sameCount(w, 4, "WEIGHTS_0");
        std::vector<BoneWeight> weights(n);
        for (size_t i = 0; i < n; ++i) weights[i] = boneWeight(&j[4 * i], &w[4 * i], jointCount, r, place + ".attributes");
        mesh->setBoneWeights(std::move(weights));
    }
    mesh->recalculateBounds();
    return mesh;
}

// Puts a second copy behind the first, [a, b] to [a, b, a, b], so the copy of vertex i is found at
// i + n.
template <class T>
std::vector<T> twice(const std::vector<T>& v) {
    std::vector<T> out(v);
    out.insert(out.end(), v.begin(), v.end());
    return out;
}

// Our shaders cull back faces per pass, not per material: a double-sided surface (a gown open
// at the back) gets a second, turned-round copy of its triangles facing the other way.
void addBackFaces(Mesh& mesh) {
    // Taken before the vertices are doubled, because it is the distance from a front vertex to its
    // back copy.
    const uint32_t n = static_cast<uint32_t>(mesh.vertices().size());
    std::vector<Vector3> normals = twice(mesh.normals());
    // Starts at n, so the front half keeps its normals and only the copies are turned to face the
    // other way.
    for (size_t i = n; i < normals.size(); ++i) normals[i] = -normals[i];
    std::vector<uint32_t> tris = mesh.triangles();
    // tris grows inside the loop, so the end of the original triangles is fixed beforehand;
    // otherwise the loop would go on to copy its own output.
    const size_t front = tris.size();
    // Swapping the last two corners reverses the winding: with n = 4, triangle (0, 1, 2) gains the
    // back face (4, 6, 5).
    for (size_t t = 0; t + 2 < front; t += 3) tris.insert(tris.end(), {tris[t] + n, tris[t + 2] + n, tris[t + 1] + n});
    mesh.setVertices(twice(mesh.vertices()));
    mesh.setNormals(std::move(normals));
    // Optional arrays are doubled only when present, so they either match the new vertex count or
    // stay empty.
    if (!mesh.uv().empty()) mesh.setUv(twice(mesh.uv()));
    if (!mesh.colors().empty()) mesh.setColors(twice(mesh.colors()));
    if (!mesh.boneWeights().empty()) mesh.setBoneWeights(twice(mesh.boneWeights()));
    // Set last, since the new triangles refer to vertices up to 2n - 1, which exist only after the
    // arrays have been doubled.
    mesh.setTriangles(std::move(tris));
}

// --- nodes and skins ---

void readNodes(const tinygltf::Model& m, Model& model, const Reader& r) {
    // Copies each node with its local transform, links parents and children, and picks the roots.
    // The node array gets its full size first, so a child further on can be given its parent
    // before its own turn comes, and the references into the array stay valid.
    const size_t count = m.nodes.size();
    model.nodes.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const tinygltf::Node& src = m.nodes[i];
        ModelNode& node = model.nodes[i];
        const std::string place = "nodes[" + std::to_string(i) + "]";
        node.name = src.name.empty() ? "Node " + std::to_string(i) : src.name;
        if (src.mesh >= 0) r.checkIndex(src.mesh, m.meshes.size(), place + ".mesh", "meshes");
        if (src.skin >= 0) r.checkIndex(src.skin, m.skins.size(), place + ".skin", "skins");
        // The numbers are kept as they are, with -1 for none; they index model.meshes and
        // model.skins, which are filled later in the same order.
        node.mesh = src.mesh;
        node.skin = src.skin;
        if (!src.matrix.empty()) {
            if (src.matrix.size() != 16) r.fail(place + ".matrix", "a matrix has 16 numbers");
            Matrix4 mat;
            // glTF lists matrices column by column and glm indexes the column first: number 12
            // goes to mat[3][0], the x translation.
            for (int k = 0; k < 16; ++k) mat[k / 4][k % 4] = static_cast<float>(src.matrix[static_cast<size_t>(k)]);
            glm::vec3 skew;
            glm::vec4 perspective;
            // The matrix is mirrored before it is split, so position and rotation come out in our
            // frame with no further change.
            if (!glm::decompose(mirror(mat), node.scale, node.rotation, node.position, skew, perspective))
                r.fail(place + ".matrix", "is not a translation, rotation and scale");
        } else {
            // Checks an optional list and reports whether it is there. An empty one returns false,
            // and the node keeps the value it was created with.
            auto nums = [&](const std::vector<double>& v, size_t k, const char* what) {
                if (!v.empty() && v.size() != k) r.fail(place + "." + what, "needs " + std::to_string(k) + " numbers");
                for (double x : v)
                    if (!std::isfinite(x)) r.fail(place + "." + what, "holds a number that is not finite");
                return !v.empty();
            };
            if (nums(src.translation, 3, "translation"))
                node.position = mirror(Vector3(src.translation[0], src.translation[1], src.translation[2]));
            // glTF stores x, y, z, w while this constructor takes w first, so element 3 leads.
            // Normalising comes before mirroring, which only changes signs and keeps the length.
            if (nums(src.rotation, 4, "rotation"))
                node.rotation = mirror(glm::normalize(Quaternion(static_cast<float>(src.rotation[3]), static_cast<float>(src.rotation[0]),
                                                                 static_cast<float>(src.rotation[1]), static_cast<float>(src.rotation[2]))));
            // Scale is not mirrored: a scale along the axes is the same on both sides of the
            // mirror.
            if (nums(src.scale, 3, "scale")) node.scale = Vector3(src.scale[0], src.scale[1], src.scale[2]);
        }
        for (int c : src.children) {
            r.checkIndex(c, count, place + ".children", "nodes");
            ModelNode& child = model.nodes[static_cast<size_t>(c)];
            if (static_cast<size_t>(c) == i) r.fail(place + ".children", "the node is its own child");
            // One parent for each node keeps the hierarchy a tree. This also catches a child
            // listed twice by the same node, because the first listing has already set its parent.
            if (child.parent >= 0)
                r.fail(place + ".children", "nodes[" + std::to_string(c) + "] already has the parent nodes[" +
                                                std::to_string(child.parent) + "]");
            child.parent = static_cast<int>(i);
            node.children.push_back(c);
        }
    }
    // Every node must reach a top node within as many steps as there are nodes.
    for (size_t i = 0; i < count; ++i) {
        // Single parents still allow a loop such as 0 to 1 to 0, which would keep this walk going
        // for ever. In a proper tree of 3 nodes the walk leaves the top node after 3 steps at
        // most, so passing the count proves a cycle.
        int at = static_cast<int>(i);
        for (size_t steps = 0; at >= 0; ++steps) {
            if (steps > count) r.fail("nodes[" + std::to_string(i) + "]", "its parents form a cycle");
            at = model.nodes[static_cast<size_t>(at)].parent;
        }
    }
    if (!m.scenes.empty()) {
        // A file that names no default scene has a negative number here, and its first scene is
        // used.
        const size_t scene = m.defaultScene >= 0 ? static_cast<size_t>(m.defaultScene) : 0;
        r.checkIndex(static_cast<int>(scene), m.scenes.size(), "scene", "scenes");
        for (int n : m.scenes[scene].nodes) {
            r.checkIndex(n, count, "scenes[" + std::to_string(scene) + "].nodes", "nodes");
            // A root that also had a parent would be reached twice, once as a root and once
            // through that parent.
            if (model.nodes[static_cast<size_t>(n)].parent >= 0)
                r.fail("scenes[" + std::to_string(scene) + "].nodes", "nodes[" + std::to_string(n) + "] is not a top node");
            model.roots.push_back(n);
        }
    } else {
        // With no scene at all, the nodes without a parent are the roots.
        for (size_t i = 0; i < count; ++i)
            if (model.nodes[i].parent < 0) model.roots.push_back(static_cast<int>(i));
    }
}

// Reads the joint lists and bind matrices. Joints are node numbers checked against model.nodes, so
// the nodes must have been read before.
void readSkins(const tinygltf::Model& m, Model& model, const Reader& r) {
    for (size_t i = 0; i < m.skins.size(); ++i) {
        const tinygltf::Skin& src = m.skins[i];
        const std::string place = "skins[" + std::to_string(i) + "]";
        ModelSkin skin;
        skin.name = src.name;
        if (src.joints.empty()) r.fail(place + ".joints", "a skin needs at least one joint");
        // Joint numbers are later stored in one byte for each vertex, in boneWeight; a larger skin
        // would make them wrap round.
        if (src.joints.size() > 255) r.fail(place + ".joints", "more than 255 joints");
        for (int j : src.joints) {
            r.checkIndex(j, model.nodes.size(), place + ".joints", "nodes");
            // Counts through the list for each joint, which stays cheap because the list is at
            // most 255 long.
            if (std::count(src.joints.begin(), src.joints.end(), j) > 1)
                r.fail(place + ".joints", "nodes[" + std::to_string(j) + "] is listed twice");
            skin.joints.push_back(j);
        }
        if (src.skeleton >= 0) r.checkIndex(src.skeleton, model.nodes.size(), place + ".skeleton", "nodes");
        skin.skeleton = src.skeleton;
        if (src.inverseBindMatrices >= 0) {
            std::vector<float> v = r.floats(src.inverseBindMatrices, {TINYGLTF_TYPE_MAT4}, place + ".inverseBindMatrices");
            // One matrix for each joint, exactly: 20 joints need 320 floats. The loop below relies
            // on it when it reads 16 from position 16 * k.
            if (v.size() != 16 * skin.joints.size())
                r.fail(place + ".inverseBindMatrices", "holds " + std::to_string(v.size() / 16) + " matrices for " +
                                                           std::to_string(skin.joints.size()) + " joints");
            for (size_t k = 0; k < skin.joints.size(); ++k) {
                Matrix4 mat;
                for (int e = 0; e < 16; ++e) mat[e / 4][e % 4] = v[16 * k + static_cast<size_t>(e)];
                // Mirrored like the node transforms, so that joint and inverse bind matrix still
                // cancel out in the bind pose.
                skin.inverseBindMatrices.push_back(mirror(mat));
            }
        } else {
            // glTF takes missing matrices as identities, and an identity is its own mirror image.
            skin.inverseBindMatrices.assign(skin.joints.size(), Matrix4(1.0f));
        }
        model.skins.push_back(std::move(skin));
    }
}

void readMeshes(const tinygltf::Model& m, Model& model, const Reader& r) {
    // A mesh is weighted for the skin of the nodes that show it; all of them must agree.
    std::vector<int> skinOf(m.meshes.size(), -1);
    // First pass: finds the skin for each mesh before one is built, because boneWeight needs the
    // joint count. Nodes that show a mesh without a skin have no say.
    for (size_t i = 0; i < model.nodes.size(); ++i) {
        const ModelNode& node = model.nodes[i];
        if (node.mesh < 0 || node.skin < 0) continue;
        int& s = skinOf[static_cast<size_t>(node.mesh)];
        // The mesh stores a single set of bind poses and joint numbers, so two different skins
        // cannot share it. Several nodes with the same skin are fine.
        if (s >= 0 && s != node.skin)
            r.fail("nodes[" + std::to_string(i) + "]", "meshes[" + std::to_string(node.mesh) + "] is shown with two skins");
        s = node.skin;
    }
    for (size_t i = 0; i < m.meshes.size(); ++i) {
        const tinygltf::Mesh& src = m.meshes[i];
        ModelMesh mesh;
        mesh.name = src.name.empty() ? "Mesh " + std::to_string(i) : src.name;
        // The pointer stays valid through the loop, as model.skins is not changed here. Null means
        // the mesh is not skinned.
        const ModelSkin* skin = skinOf[i] >= 0 ? &model.skins[static_cast<size_t>(skinOf[i])] : nullptr;
        for (size_t k = 0; k < src.primitives.size(); ++k) {
            const tinygltf::Primitive& p = src.primitives[k];
            const std::string place = "meshes[" + std::to_string(i) + "].primitives[" + std::to_string(k) + "]";
            // A mode of -1 means the file gave none, and glTF then takes triangles. Other modes
            // are logged and skipped without failing the import.
            if (p.mode != -1 && p.mode != TINYGLTF_MODE_TRIANGLES) {
                log(model.file + ": " + place + ": only triangle lists are drawn; this primitive is left out");
                continue;
            }
            if (p.material >= 0) r.checkIndex(p.material, model.materials.size(), place + ".material", "materials");
            ModelPrimitive prim;
            prim.mesh = makePrimitive(m, p, place, skin ? skin->joints.size() : 0, r);
            // Done before the bind poses are set, which go by joint and not by vertex and so need
            // no doubling.
            if (p.material >= 0 && m.materials[static_cast<size_t>(p.material)].doubleSided) addBackFaces(*prim.mesh);
            if (skin) prim.mesh->setBindposes(skin->inverseBindMatrices);
            // The first primitive keeps the mesh's plain name and later ones add their number, as
            // in "Body", "Body:1". The number is the one in the file, so a skipped primitive
            // leaves a gap.
            prim.mesh->setName(mesh.name + (k ? ":" + std::to_string(k) : ""));
            prim.mesh->setAssetName(model.file + "#" + prim.mesh->name());
            prim.material = p.material >= 0 ? model.materials[static_cast<size_t>(p.material)] : nullptr;
            mesh.primitives.push_back(std::move(prim));
        }
        // Added even if all its primitives were skipped, so node.mesh still finds the right entry.
        model.meshes.push_back(std::move(mesh));
    }
}

// --- animations ---

template <class T>
void addKey(std::vector<Keyframe<T>>& keys, float time, const T& value) {
    keys.push_back({time, value});
}

// Cubic Hermite between two keys of a CUBICSPLINE sampler (tangents scaled by the key gap).
template <class T>
T hermite(const T& v0, const T& out0, const T& in1, const T& v1, float dt, float s) {
    // The four factors give v0 at s = 0 and v1 at s = 1. Halfway they are 0.5, 0.125 * dt, 0.5 and
    // -0.125 * dt, so equal tangents cancel out and the plain average of v0 and v1 remains.
    const float s2 = s * s, s3 = s2 * s;
    return (2 * s3 - 3 * s2 + 1) * v0 + (s3 - 2 * s2 + s) * dt * out0 + (-2 * s3 + 3 * s2) * v1 + (s3 - s2) * dt * in1;
}

// Turns a sampler's keys into our linear keys: STEP holds each value up to the next key,
// CUBICSPLINE is sampled eight times between keys.
template <class T, class Make>
std::vector<Keyframe<T>> channelKeys(const std::vector<float>& times, const std::vector<float>& values, size_t comps,
                                     const std::string& interpolation, Make make) {
    // `make` turns comps floats of the file into a T, mirrored where needed. The caller must have
    // matched the two arrays' sizes, as nothing here checks the reads.
    std::vector<Keyframe<T>> keys;
    const size_t n = times.size();
    if (interpolation == "CUBICSPLINE") {
        // A CUBICSPLINE key holds three entries: part 0 the incoming tangent, 1 the value, 2 the
        // outgoing tangent. With 4 components, the value of key 2 starts at (3 * 2 + 1) * 4 = 28.
        auto at = [&](size_t key, size_t part) { return make(&values[(3 * key + part) * comps]); };
        for (size_t i = 0; i < n; ++i) {
            addKey(keys, times[i], at(i, 1));
            // The last key has no segment after it, and going on would read times[n].
            if (i + 1 == n) break;
            const float dt = times[i + 1] - times[i];
            // Steps 1 to 7 lie between the keys, whose own values are added apart. For keys at 0
            // and 0.8 they fall at 0.1, 0.2 and so on to 0.7. Two keys at the same time get
            // nothing between them.
            for (int s = 1; s < 8 && dt > 0.0f; ++s) {
                const float f = static_cast<float>(s) / 8.0f;
                addKey(keys, times[i] + dt * f, hermite(at(i, 1), at(i, 2), at(i + 1, 0), at(i + 1, 1), dt, f));
            }
        }
        return keys;
    }
    for (size_t i = 0; i < n; ++i) {
        if (interpolation == "STEP" && i > 0) {
            // Repeats the previous value just before the next key, so the linear blend has almost
            // no time to show: for keys at 0 and 1 the copy sits at 0.9999. Half the gap is the
            // limit for very close keys, which keeps the copy after the key it repeats.
            const float gap = times[i] - times[i - 1];
            if (gap > 0.0f) addKey(keys, times[i] - std::min(1e-4f, gap * 0.5f), make(&values[(i - 1) * comps]));
        }
        addKey(keys, times[i], make(&values[i * comps]));
    }
    return keys;
}

// True when no key strays more than 0.0001 from the rest value, and also for an empty list, where
// the caller's clearing changes nothing.
bool constantAt(const std::vector<Keyframe<Vector3>>& keys, const Vector3& rest) {
    for (const auto& k : keys)
        if (glm::length(k.value - rest) > 1e-4f) return false;
    return true;
}

// Builds one clip by gathering the channels that move the same node into one track. It compares
// with the nodes' rest poses and uses their names, so the nodes must be complete.
std::shared_ptr<AnimationClip> readAnimation(const tinygltf::Model& m, size_t index, const Model& model, const Reader& r) {
    const tinygltf::Animation& src = m.animations[index];
    const std::string place = "animations[" + std::to_string(index) + "]";
    auto clip = std::make_shared<AnimationClip>();
    clip->name = src.name.empty() ? "animation " + std::to_string(index) : src.name;
    // Keyed by node number, so a node's translation, rotation and scale channels meet in one track
    // and the tracks come out in node order.
    std::map<int, BoneTrack> tracks;
    float length = 0.0f;
    for (size_t c = 0; c < src.channels.size(); ++c) {
        const tinygltf::AnimationChannel& ch = src.channels[c];
        const std::string cp = place + ".channels[" + std::to_string(c) + "]";
        if (ch.target_path == "weights") continue;  // morph weights: we have no morph targets
        if (ch.target_path != "translation" && ch.target_path != "rotation" && ch.target_path != "scale")
            r.fail(cp + ".target.path", "unknown path '" + ch.target_path + "'");
        if (ch.target_node < 0) continue;  // a channel only an extension targets
        r.checkIndex(ch.target_node, model.nodes.size(), cp + ".target.node", "nodes");
        r.checkIndex(ch.sampler, src.samplers.size(), cp + ".sampler", "samplers");
        const tinygltf::AnimationSampler& s = src.samplers[static_cast<size_t>(ch.sampler)];
        const std::string sp = place + ".samplers[" + std::to_string(ch.sampler) + "]";
        if (s.interpolation != "LINEAR" && s.interpolation != "STEP" && s.interpolation != "CUBICSPLINE")
            r.fail(sp + ".interpolation", "unknown interpolation '" + s.interpolation + "'");
        std::vector<float> times = r.floats(s.input, {TINYGLTF_TYPE_SCALAR}, sp + ".input");
        // Needed for times.back() below, which has no meaning for an empty list.
        if (times.empty()) r.fail(sp + ".input", "has no keys");
        for (size_t k = 0; k < times.size(); ++k) {
            if (!std::isfinite(times[k]) || times[k] < 0.0f) r.fail(sp + ".input", "a key time is negative or not finite");
            // Equal neighbouring times are allowed, as a jump; channelKeys leaves out the
            // in-between keys for such a pair.
            if (k > 0 && times[k] < times[k - 1]) r.fail(sp + ".input", "key times go back at key " + std::to_string(k));
        }
        const bool rotation = ch.target_path == "rotation";
        const size_t comps = rotation ? 4 : 3;
        std::vector<float> values = r.floats(s.output, {rotation ? TINYGLTF_TYPE_VEC4 : TINYGLTF_TYPE_VEC3}, sp + ".output");
        const size_t perKey = s.interpolation == "CUBICSPLINE" ? 3 : 1;
        // This is what lets channelKeys index without checks. Five rotation keys need 5 * 4 = 20
        // floats, or 60 as CUBICSPLINE with its tangents.
        if (values.size() != times.size() * comps * perKey)
            r.fail(sp + ".output", "holds " + std::to_string(values.size() / comps) + " values for " +
                                       std::to_string(times.size()) + " key times");
        for (float v : values)
            if (!std::isfinite(v)) r.fail(sp + ".output", "a value is not finite");
        // The clip runs to the latest key of the channels read, so shorter channels do not cut it
        // off.
        length = std::max(length, times.back());
        BoneTrack& track = tracks[ch.target_node];
        // The track carries the bone's name instead of its number, which lets the clip be matched
        // to another body with the same joint names.
        track.bone = model.nodes[static_cast<size_t>(ch.target_node)].name;
        if (rotation) {
            track.rotation.keys = channelKeys<Quaternion>(times, values, 4, s.interpolation, [](const float* v) {
                Quaternion q(v[3], v[0], v[1], v[2]);
                float len = glm::length(q);
                // A quaternion with almost no length has no direction to keep and would divide by
                // nearly zero, so it becomes no rotation.
                return mirror(len > 1e-6f ? q / len : Quaternion(1, 0, 0, 0));
            });
            // Blending unit quaternions in hermite gives results that are not of unit length, so
            // the sampled keys are brought back to it.
            for (auto& k : track.rotation.keys) k.value = glm::normalize(k.value);
        } else {
            const bool translation = ch.target_path == "translation";
            auto keys = channelKeys<Vector3>(times, values, 3, s.interpolation, [translation](const float* v) {
                Vector3 p(v[0], v[1], v[2]);
                // Positions are mirrored like the nodes' own; scales stay as they are, for the
                // same reason as in readNodes.
                return translation ? mirror(p) : p;
            });
            (translation ? track.position : track.scale).keys = std::move(keys);
        }
    }
    for (auto& [node, track] : tracks) {
        // Tracks that only hold the rest pose are dropped, so a clip made on one body keeps the
        // proportions of another body with the same joints.
        const ModelNode& n = model.nodes[static_cast<size_t>(node)];
        // Both sides are already mirrored, so file keys and rest pose compare directly. Rotation
        // keys are kept even if they match the rest pose.
        if (constantAt(track.position.keys, n.position)) track.position.keys.clear();
        if (constantAt(track.scale.keys, n.scale)) track.scale.keys.clear();
        // A node whose keys were all dropped leaves no empty track in the clip.
        if (track.position.empty() && track.rotation.empty() && track.scale.empty()) continue;
        clip->tracks.push_back(std::move(track));
    }
    clip->length = std::max(length, 1.0f / 30.0f);  // a single pose still lasts a frame
    clip->setAssetName(model.file + "#" + clip->name);
    // finish comes after the tracks and the length are in place. Its exceptions are turned into a
    // ModelError that names the animation.
    try {
        clip->finish(model.file);
    } catch (const std::exception& e) {
        r.fail(place, e.what());
    }
    return clip;
}

// Reads external files of a .gltf only from its own folder and below.
bool readBeside(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* user) {
    // `user` is the address of the base string in importGltf, which ends in a slash or is empty.
    const std::string& base = *static_cast<const std::string*>(user);
    // A first test on the text alone: the path must begin with the base and hold no "..". An empty
    // base refuses every path, so a model imported without a folder can use no external files.
    if (base.empty() || path.compare(0, base.size(), base) != 0 || path.find("..") != std::string::npos) {
        if (err) *err += "'" + path + "' lies outside the model's folder\n";
        return false;
    }
    // A symbolic link beside the model may lead anywhere: compare where the name really leads.
    std::error_code ec;
    // weakly_canonical follows links and accepts a path whose last parts do not exist, so a
    // missing file is left for the read below to report. An error in either call refuses the file.
    const std::string root = std::filesystem::weakly_canonical(base, ec).string();
    const std::string real = ec ? std::string() : std::filesystem::weakly_canonical(path, ec).string();
    // A shared beginning is not enough: with root "/m/car", "/m/cart/a.bin" starts the same but
    // goes on with 't' instead of '/', so it is refused.
    if (ec || real.compare(0, root.size(), root) != 0 || (real.size() > root.size() && root.back() != '/' &&
                                                          real[root.size()] != '/')) {
        if (err) *err += "'" + path + "' leads outside the model's folder\n";
        return false;
    }
    std::string why;
    // The size limit is the same as for the model file itself, and the reason for a failure goes
    // on to the loader.
    if (!FileReader::read(path, FileReader::kModelLimit, *out, why)) {
        if (err) *err += why + "\n";
        return false;
    }
    return true;
}
bool existsBeside(const std::string& path, void* user) {
    std::vector<unsigned char> ignored;
    std::string err;
    return readBeside(&ignored, &err, path, user) || true;
}
// Leaves the path as written, with no variables or home folder filled in, so readBeside compares
// the same text the loader built.
std::string expandNothing(const std::string& path, void*) { return path; }

// Strips newlines and blanks from the end only; a message of several lines keeps them all.
std::string firstLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

}  // namespace

// Runs the whole import on bytes in memory. `name` is used for messages and asset names, and
// baseDir is where external buffers and pictures may be read from.
std::shared_ptr<Model> importGltf(const std::vector<uint8_t>& bytes, const std::string& name, const std::string& baseDir) {
    // The first four bytes decide the format, not the file name. The size is tested first, so
    // memcmp does not read past a shorter file.
    const bool binary = bytes.size() >= 4 && std::memcmp(bytes.data(), "glTF", 4) == 0;
    if (binary) gltf::checkGlbContainer(bytes, name);
    // Below this limit the casts of the size to unsigned further down lose nothing.
    if (bytes.size() > 0x7fffffffu) throw ModelError(name, "the file is larger than 2 GB");

    tinygltf::TinyGLTF loader;
    // The closing slash makes the prefix test in readBeside stop at a folder name. The string must
    // live through the load, as the callbacks keep a pointer to it.
    std::string base = baseDir.empty() ? std::string() : baseDir + "/";
    loader.SetImageLoader(&decodeImage, nullptr);
    loader.SetFsCallbacks({&existsBeside, &expandNothing, &readBeside, nullptr, &base});
    tinygltf::Model m;
    std::string err, warn;
    bool ok = binary ? loader.LoadBinaryFromMemory(&m, &err, &warn, bytes.data(), static_cast<unsigned>(bytes.size()), base)
                     : loader.LoadASCIIFromString(&m, &err, &warn, reinterpret_cast<const char*>(bytes.data()),
                                                  static_cast<unsigned>(bytes.size()), base);
    if (!ok) throw ModelError(name, firstLine(err.empty() ? "not a glTF 2.0 file" : err));
    // A required extension can change what the data means, so the first one ends the import;
    // extensions that are merely used do not.
    for (const std::string& ext : m.extensionsRequired)
        throw ModelError(name, "needs the extension " + ext + ", which we do not read");

    Reader r(m, name);
    // Comes before everything that reads buffer bytes: the pictures on the next line and the
    // accessors later both count on it.
    r.checkBuffers();
    decodeBufferedPictures(m, r);
    auto model = std::make_shared<Model>();
    model->file = name;
    readNodes(m, *model, r);
    // One entry for each glTF texture, nulls included, so that materials can look textures up by
    // their index.
    for (size_t i = 0; i < m.textures.size(); ++i) model->textures.push_back(makeTexture(m, static_cast<int>(i), r));
    for (size_t i = 0; i < m.materials.size(); ++i)
        model->materials.push_back(makeMaterial(m, static_cast<int>(i), *model, r));
    // Skins before meshes, which need their joint counts and bind matrices; both need the nodes
    // read above.
    readSkins(m, *model, r);
    readMeshes(m, *model, r);
    for (size_t i = 0; i < m.animations.size(); ++i) model->clips.push_back(readAnimation(m, i, *model, r));
    return model;
}

std::shared_ptr<Model> importGltfFile(const std::string& path, const std::string& name) {
    std::vector<uint8_t> bytes;
    std::string why;
    if (!FileReader::read(path, FileReader::kModelLimit, bytes, why)) throw ModelError(name, why);
    const size_t slash = path.rfind('/');
    // The folder part of the path becomes the base, "models/car" for "models/car/car.gltf", and a
    // bare file name uses the current folder.
    return importGltf(bytes, name, slash == std::string::npos ? "." : path.substr(0, slash));
}

}  // namespace zz
