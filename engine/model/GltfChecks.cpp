/*
 * Tests the layout of glTF data before its bytes are used and turns accessors into plain float or
 * index arrays. The container check runs on the raw file, ahead of the parser; the Reader then
 * works on the parsed model. checkBuffers has to run before floats or indices, because span, which
 * both of them start with, trusts a view's buffer number and byte range and tests only the
 * accessor against its view. Faults leave as a ModelError naming the file and the element.
 */
#include "engine/model/GltfChecks.h"
#include "engine/model/ModelError.h"

#include <algorithm>
#include <cstring>

namespace zz::gltf {

namespace {

// Joins the bytes lowest first, whatever the host's byte order or the pointer's alignment: 02 00
// 00 00 gives 2.
uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Bytes of one component; 0 marks an unknown type, which span turns into an error before it
// divides by this size.
size_t componentSize(int type) {
    switch (type) {
        case TINYGLTF_COMPONENT_TYPE_BYTE:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return 1;
        case TINYGLTF_COMPONENT_TYPE_SHORT:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return 2;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
        case TINYGLTF_COMPONENT_TYPE_FLOAT: return 4;
        default: return 0;
    }
}

// Components in one element; 0 marks an unknown type, and span refuses it.
size_t componentCount(int type) {
    switch (type) {
        case TINYGLTF_TYPE_SCALAR: return 1;
        case TINYGLTF_TYPE_VEC2: return 2;
        case TINYGLTF_TYPE_VEC3: return 3;
        case TINYGLTF_TYPE_VEC4: return 4;
        case TINYGLTF_TYPE_MAT2: return 4;
        case TINYGLTF_TYPE_MAT3: return 9;
        case TINYGLTF_TYPE_MAT4: return 16;
        default: return 0;
    }
}

const char* typeName(int type) {
    switch (type) {
        case TINYGLTF_TYPE_SCALAR: return "SCALAR";
        case TINYGLTF_TYPE_VEC2: return "VEC2";
        case TINYGLTF_TYPE_VEC3: return "VEC3";
        case TINYGLTF_TYPE_VEC4: return "VEC4";
        case TINYGLTF_TYPE_MAT2: return "MAT2";
        case TINYGLTF_TYPE_MAT3: return "MAT3";
        case TINYGLTF_TYPE_MAT4: return "MAT4";
        default: return "an unknown type";
    }
}

// Reads one component that may lie at an unaligned address, hence memcpy rather than a pointer
// cast. The caller has already made sure that the bytes exist.
float component(const uint8_t* p, int type, bool normalized) {
    switch (type) {
        case TINYGLTF_COMPONENT_TYPE_FLOAT: {
            float f;
            std::memcpy(&f, p, 4);
            return f;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return normalized ? *p / 255.0f : *p;
        case TINYGLTF_COMPONENT_TYPE_BYTE: {
            auto v = static_cast<int8_t>(*p);
            // The signed range has one more step below zero than above: -128 / 127 is about
            // -1.008, so it is held at -1.
            return normalized ? std::max(v / 127.0f, -1.0f) : v;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
            uint16_t v;
            std::memcpy(&v, p, 2);
            return normalized ? v / 65535.0f : v;
        }
        case TINYGLTF_COMPONENT_TYPE_SHORT: {
            int16_t v;
            std::memcpy(&v, p, 2);
            return normalized ? std::max(v / 32767.0f, -1.0f) : v;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
            uint32_t v;
            std::memcpy(&v, p, 4);
            // A float holds whole numbers exactly up to 16777216; larger ones are rounded. The
            // normalized flag has no effect on this type.
            return static_cast<float>(v);
        }
        default: return 0.0f;
    }
}

}  // namespace

void checkGlbContainer(const std::vector<uint8_t>& bytes, const std::string& file) {
    // 20 bytes are the 12-byte header plus the first chunk's own 8, so the fixed reads below stay
    // inside the vector. The four magic bytes are the caller's to test.
    if (bytes.size() < 20) throw ModelError(file, "the .glb header is cut short (" + std::to_string(bytes.size()) + " bytes)");
    if (le32(&bytes[4]) != 2) throw ModelError(file, "glTF container version " + std::to_string(le32(&bytes[4])) + ", not 2");
    const uint32_t total = le32(&bytes[8]);
    if (total != bytes.size())
        throw ModelError(file, "the header says " + std::to_string(total) + " bytes but the file has " +
                                   std::to_string(bytes.size()) + " (truncated?)");
    size_t at = 12;
    int chunk = 0;
    // `at` stands at the start of a chunk header and never passes the end, so the subtractions
    // below cannot wrap.
    while (at < bytes.size()) {
        if (bytes.size() - at < 8) throw ModelError(file, "chunk " + std::to_string(chunk) + ": its header is cut short");
        const uint32_t length = le32(&bytes[at]);
        const uint32_t type = le32(&bytes[at + 4]);
        // Compared with the room left instead of adding to `at`, which a huge length could
        // overflow. With 100 bytes and `at` at 12, a chunk may hold up to 80.
        if (length > bytes.size() - at - 8)
            throw ModelError(file, "chunk " + std::to_string(chunk) + ": " + std::to_string(length) +
                                       " bytes run past the end of the file");
        if (chunk == 0 && type != 0x4E4F534Au) throw ModelError(file, "the first chunk is not the JSON chunk");
        if (chunk == 0 && length == 0) throw ModelError(file, "the JSON chunk is empty");
        at += 8 + length;
        ++chunk;
    }
}

void Reader::fail(const std::string& place, const std::string& message) const {
    throw ModelError(_file, place + ": " + message);
}

// The negative test comes first, so the cast to size_t sees only values of 0 and up. With a count
// of 0 no index passes.
void Reader::checkIndex(int index, size_t count, const std::string& place, const char* array) const {
    if (index < 0 || static_cast<size_t>(index) >= count)
        fail(place, std::string("refers to ") + array + "[" + std::to_string(index) + "] but there are " +
                        std::to_string(count));
}

void Reader::checkBuffers() const {
    for (size_t i = 0; i < _m.bufferViews.size(); ++i) {
        const auto& v = _m.bufferViews[i];
        const std::string place = "bufferViews[" + std::to_string(i) + "]";
        checkIndex(v.buffer, _m.buffers.size(), place + ".buffer", "buffers");
        const size_t size = _m.buffers[static_cast<size_t>(v.buffer)].data.size();
        // Testing the offset first keeps size - byteOffset from wrapping, and no sum is formed
        // that could overflow. In a buffer of 100 bytes, offset 90 with length 20 fails because
        // only 10 remain.
        if (v.byteOffset > size || v.byteLength > size - v.byteOffset)
            fail(place, "bytes " + std::to_string(v.byteOffset) + " to " + std::to_string(v.byteOffset + v.byteLength) +
                            " lie beyond the " + std::to_string(size) + " bytes of buffers[" + std::to_string(v.buffer) + "]");
        // A stride of 0 means the elements are tightly packed; span then puts the element size in
        // its place.
        if (v.byteStride != 0 && (v.byteStride < 4 || v.byteStride > 252))
            fail(place + ".byteStride", "must be from 4 to 252");
    }
}

// Resolves an accessor to a pointer and layout, having shown that its last element ends inside the
// view. The pointer leads into the model's own buffer, so it lasts only as long as that data stays
// put.
Reader::Span Reader::span(int index, const std::string& place) const {
    checkIndex(index, _m.accessors.size(), place, "accessors");
    const auto& a = _m.accessors[static_cast<size_t>(index)];
    const std::string ap = "accessors[" + std::to_string(index) + "]";
    if (a.sparse.isSparse) fail(ap, "sparse accessors are not read");
    Span s;
    s.componentType = a.componentType;
    s.components = componentCount(a.type);
    s.normalized = a.normalized;
    s.count = a.count;
    const size_t csize = componentSize(a.componentType);
    if (csize == 0) fail(ap + ".componentType", "unknown component type " + std::to_string(a.componentType));
    if (s.components == 0) fail(ap + ".type", "unknown element type");
    const size_t element = csize * s.components;
    if (a.bufferView < 0) fail(ap, "has no bufferView (accessors without data are not read)");
    checkIndex(a.bufferView, _m.bufferViews.size(), ap + ".bufferView", "bufferViews");
    const auto& view = _m.bufferViews[static_cast<size_t>(a.bufferView)];
    s.stride = view.byteStride ? view.byteStride : element;
    if (s.stride < element) fail(ap, "its elements are wider than the view's stride");
    if (a.byteOffset % csize != 0) fail(ap + ".byteOffset", "is not a multiple of the component size");
    if (s.count > 0) {
        if (a.byteOffset > view.byteLength) fail(ap, "starts beyond the end of bufferViews[" + std::to_string(a.bufferView) + "]");
        const size_t room = view.byteLength - a.byteOffset;
        // The last element needs its own size, not a full stride. With room 96, elements of 12
        // bytes and stride 16, (96 - 12) / 16 = 5 steps follow the first element, so 6 fit: the
        // last covers bytes 80 to 92. Testing room < element first keeps the subtraction from
        // wrapping.
        if (room < element || (s.count - 1) > (room - element) / s.stride)
            fail(ap, std::to_string(s.count) + " elements read past the end of bufferViews[" +
                         std::to_string(a.bufferView) + "] (" + std::to_string(view.byteLength) + " bytes)");
    }
    s.data = _m.buffers[static_cast<size_t>(view.buffer)].data.data() + view.byteOffset + a.byteOffset;
    return s;
}

// Copies the elements into a packed array, dropping the gaps a stride leaves. span comes first
// because it checks the accessor number that is used again right after it.
std::vector<float> Reader::floats(int accessor, std::initializer_list<int> types, const std::string& place) const {
    Span s = span(accessor, place);
    const int type = _m.accessors[static_cast<size_t>(accessor)].type;
    if (std::find(types.begin(), types.end(), type) == types.end()) {
        std::string want;
        for (int t : types) want += (want.empty() ? "" : " or ") + std::string(typeName(t));
        fail(place, "accessors[" + std::to_string(accessor) + "] is " + typeName(type) + ", expected " + want);
    }
    std::vector<float> out(s.count * s.components);
    const size_t csize = componentSize(s.componentType);
    for (size_t i = 0; i < s.count; ++i)
        for (size_t c = 0; c < s.components; ++c)
            out[i * s.components + c] = component(s.data + i * s.stride + c * csize, s.componentType, s.normalized);
    return out;
}

// Widens the indices to 32 bits. The values are not compared with a vertex count here;
// makePrimitive does that, since it knows the count.
std::vector<uint32_t> Reader::indices(int accessor, const std::string& place) const {
    Span s = span(accessor, place);
    if (s.components != 1) fail(place, "indices must be SCALAR");
    if (s.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE && s.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
        s.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT)
        fail(place, "indices must be unsigned bytes, shorts or ints");
    std::vector<uint32_t> out(s.count);
    for (size_t i = 0; i < s.count; ++i) {
        const uint8_t* p = s.data + i * s.stride;
        if (s.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE) out[i] = *p;
        else if (s.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT) out[i] = static_cast<uint32_t>(p[0] | p[1] << 8);
        else out[i] = le32(p);
    }
    return out;
}

}  // namespace zz::gltf
