#pragma once
// Assets are files under content/ (or things generated in code) that components refer to by
// name: clips, meshes, textures, controllers, prefabs. Each module registers a loader for its
// asset types; the same name gives the same shared asset for the whole run.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>

namespace zz {

class Asset {
public:
    virtual ~Asset() = default;
    const std::string& assetName() const { return _assetName; }
    void setAssetName(std::string name) { _assetName = std::move(name); }

private:
    std::string _assetName;
};

class Assets {
public:
    // Builds the asset from its name; on failure returns null and fills `error`.
    using Loader = std::function<std::shared_ptr<Asset>(const std::string& name, std::string& error)>;

    static void setContentDir(std::string dir);
    // The content folder: set explicitly, else $ZZ_CONTENT_DIR, else the build's source tree.
    static const std::string& contentDir();
    // The full path of a content file by its name relative to content/. Names come from data
    // (scenes, prefabs, the build list), so a name that would reach outside the content folder
    // (an absolute name, "..", a symbolic link that leads out) is refused: throws LoadError
    // naming the asset and why.
    static std::string path(std::string_view name);
    // The same without throwing: false with `error` set for a refused name.
    static bool resolve(std::string_view name, std::string& path, std::string& error);

    template <class T>
    static void registerLoader(std::function<std::shared_ptr<T>(const std::string&, std::string&)> loader) {
        registerLoader(std::type_index(typeid(T)),
                       [loader](const std::string& n, std::string& e) -> std::shared_ptr<Asset> { return loader(n, e); });
    }
    template <class T>
    static std::shared_ptr<T> load(const std::string& name, std::string* error = nullptr) {
        return std::dynamic_pointer_cast<T>(load(std::type_index(typeid(T)), name, error));
    }
    // Parts of a container file are named "file.ext#part" ("models/zombie_a.glb#walk"); the
    // loader registered for a type and that file extension builds them, so the module that
    // reads the container serves meshes, clips or collision shapes to fields of other modules.
    template <class T>
    static void registerPartLoader(std::string extension,
                                   std::function<std::shared_ptr<T>(const std::string&, std::string&)> loader) {
        registerPartLoader(std::type_index(typeid(T)), std::move(extension),
                           [loader](const std::string& n, std::string& e) -> std::shared_ptr<Asset> { return loader(n, e); });
    }
    // The extension of the container file of a part name ("glb" for "models/a.glb#walk"), empty
    // for a name without '#'.
    static std::string partExtension(std::string_view name);
    // Makes an asset made in code reachable by name.
    template <class T>
    static void add(const std::string& name, std::shared_ptr<T> asset) {
        add(std::type_index(typeid(T)), name, std::static_pointer_cast<Asset>(std::move(asset)));
    }
    static void clearCache();

private:
    static void registerLoader(std::type_index type, Loader loader);
    static void registerPartLoader(std::type_index type, std::string extension, Loader loader);
    static std::shared_ptr<Asset> load(std::type_index type, const std::string& name, std::string* error);
    static void add(std::type_index type, const std::string& name, std::shared_ptr<Asset> asset);
};

}  // namespace zz
