#pragma once
#include "engine/core/Asset.h"
#include "engine/core/Math.h"
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace zz {

class GameObject;
class Transform;
class World;

// An object template in a file of its own: one object entry (with children) in the scene-file
// form. Instantiating it creates the objects and runs their earliest start-up at once.
class Prefab : public Asset {
public:
    explicit Prefab(std::shared_ptr<const nlohmann::json> root, std::string file);
    // Reads a prefab file; throws LoadError with the file name on malformed JSON.
    static std::shared_ptr<Prefab> fromFile(const std::string& path);

    const nlohmann::json& root() const { return *_root; }
    const std::string& file() const { return _file; }

    GameObject* instantiate(World& world, Transform* parent = nullptr) const;
    GameObject* instantiate(World& world, const Vector3& position, const Quaternion& rotation,
                            Transform* parent = nullptr) const;

private:
    std::shared_ptr<const nlohmann::json> _root;
    std::string _file;
};

}  // namespace zz
