#pragma once
#include <stdexcept>
#include <string>

namespace zz {

// A model file that cannot be used; the message starts with the file and names the part of it
// ("models/a.glb: accessors[3]: reads past the end of bufferViews[1]").
class ModelError : public std::runtime_error {
public:
    ModelError(const std::string& file, const std::string& message) : std::runtime_error(file + ": " + message) {}
};

}  // namespace zz
