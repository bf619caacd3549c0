#pragma once
// Checked reading of a parsed glTF file: every index, buffer range and accessor layout is
// tested before a byte is read, and a fault throws ModelError naming the element.
// Private to the model module (it includes tinygltf's header).
#include <tiny_gltf.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace zz::gltf {

// The .glb container's header and chunk table, checked before the parser sees it.
void checkGlbContainer(const std::vector<uint8_t>& bytes, const std::string& file);

class Reader {
public:
    Reader(const tinygltf::Model& model, std::string file) : _m(model), _file(std::move(file)) {}

    [[noreturn]] void fail(const std::string& place, const std::string& message) const;
    void checkIndex(int index, size_t count, const std::string& place, const char* array) const;
    // Every buffer view inside its buffer.
    void checkBuffers() const;
    // An accessor's components as floats (normalised integers scaled to 0..1 or -1..1, other
    // integers as they are), `type` one of the allowed element types.
    std::vector<float> floats(int accessor, std::initializer_list<int> types, const std::string& place) const;
    // An index accessor (unsigned byte, short or int scalars).
    std::vector<uint32_t> indices(int accessor, const std::string& place) const;

private:
    // The accessor's bytes with its element size and stride, all inside its buffer view.
    struct Span {
        const uint8_t* data = nullptr;
        size_t count = 0, stride = 0, components = 0;
        int componentType = 0;
        bool normalized = false;
    };
    Span span(int accessor, const std::string& place) const;

    const tinygltf::Model& _m;
    std::string _file;
};

}  // namespace zz::gltf
