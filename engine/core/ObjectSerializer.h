#pragma once
// Reads and writes object hierarchies in the scene-file form:
//   {"name": "Zombie", "tag": "Untagged", "layer": "Default", "active": true,
//    "position": [0,0,0], "rotation": [0,0,0], "scale": [1,1,1],          (local; Euler degrees)
//    "components": [{"type": "AISensor", "enabled": true, "fields": {...}}],
//    "children": [...]}
// An entry {"prefab": "prefabs/zombie.json", ...} places a copy of a prefab, with the entry's
// name, transform, active flag and children, and "set": {"Type": {field: value}} overrides of
// the copy's root; a key of "set" that is no component type is a path below the root
// ("Zombie/Hips": {"Rigidbody": {"mass": 5}, "name": "Pelvis", "active": false}: component
// fields and the object's own name, tag, layer, active flag and transform), so a scene keeps
// only what differs. Paths are the prefab's own names, whatever the overrides rename.
// Modules add keys that build objects below an entry ("model": "models/zombie_a.glb" builds
// a model's nodes); a child entry named like an object so built adds to it (tag, layer,
// transform, components, children) instead of making a sibling.
// References: "Parent/Child" (paths from the fragment's roots, "Name[2]" for the third sibling of
// that name), "." for a prefab's own root, "#n" for the n-th object of the fragment in
// depth-first order, "/Root/Child" for an object of the world outside the fragment.
#include "engine/core/Math.h"
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace zz {

class Component;
class GameObject;
class LoadContext;
class SaveContext;
class Transform;
class World;

class ObjectSerializer {
public:
    // Builds the objects an entry key stands for below `object` (which already has its name,
    // transform and flags); throws through `ctx.fail` on a bad value.
    using EntryBuilder = std::function<void(const nlohmann::json& value, GameObject& object, LoadContext& ctx)>;
    // Loads ahead of the build the asset an entry key's value names (a scene load does, so it
    // can show the models' share of its progress); false with `error` set.
    using EntryPreloader = std::function<bool(const nlohmann::json& value, std::string& error)>;
    static void registerEntryKey(const std::string& key, EntryBuilder builder, EntryPreloader preloader = {});
    // The values of preloadable entry keys in `objects` and in the prefabs they place, each
    // once, in first-use order, as (key, value). A prefab that cannot be read is passed over
    // (the build reports it with its place).
    static std::vector<std::pair<std::string, nlohmann::json>> preloadList(const nlohmann::json& objects);
    static bool preload(const std::string& key, const nlohmann::json& value, std::string& error);
    // Told the share of a load's objects built so far, as its entries are read (at every
    // depth and inside the prefabs it places), about two hundred times over the build.
    using BuildProgress = std::function<void(float fraction)>;

    // Creates the objects of `objects` (a JSON array) under `parent` and starts their life as
    // a scene load does. Throws LoadError, leaving nothing behind, when the data is bad.
    static std::vector<GameObject*> load(const nlohmann::json& objects, World& world, Transform* parent,
                                         const std::string& file, bool runStarts,
                                         const Vector3* position = nullptr, const Quaternion* rotation = nullptr);
    // A scene's objects at the top level, not started (the scene manager starts them), with
    // the build's progress.
    static std::vector<GameObject*> loadScene(const nlohmann::json& objects, World& world, const std::string& file,
                                              const BuildProgress& progress);
    // Writes objects as an array of entries; references inside the set become relative paths.
    static nlohmann::json save(const std::vector<const GameObject*>& roots);
    // Every field, designer and run-time, of one component: for dumps and inspectors.
    static nlohmann::json dumpFields(const Component& component);
    // A copy of an object with its descendants, components and designer values.
    static GameObject* copy(const GameObject& original, World& world, Transform* parent,
                            const Vector3* position = nullptr, const Quaternion* rotation = nullptr);
    // An object's path as other files refer to it.
    static std::string pathOf(const GameObject& object);
};

}  // namespace zz
