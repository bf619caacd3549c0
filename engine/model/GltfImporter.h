#pragma once
#include "engine/model/Model.h"
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zz {

// Reads a glTF 2.0 file (.glb, or .gltf with its buffers and pictures beside it). `name` is
// used in messages and in the names of the model's parts ("models/a.glb#mesh:Body"). Every
// index, accessor range, node link and skin is checked: a bad file throws ModelError naming
// the file and the element, never reads out of bounds.
std::shared_ptr<Model> importGltf(const std::vector<uint8_t>& bytes, const std::string& name,
                                  const std::string& baseDir);
std::shared_ptr<Model> importGltfFile(const std::string& path, const std::string& name);

}  // namespace zz
