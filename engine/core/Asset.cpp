/*
 * Maps asset names to files inside the content folder and to shared objects built by registered
 * loaders. Modules register loaders by type, or by type and container extension; load then looks
 * in the cache, picks a loader, runs it and caches the result. All of this state sits in one
 * process-wide registry. Loaders must be registered before the first load that needs them, while
 * path and resolve need only the content folder.
 */
#include "engine/core/Asset.h"
#include "engine/core/SerializeContext.h"
#include <cstdlib>
#include <filesystem>
#include <map>
#include <utility>

#ifndef ZZ_DEFAULT_CONTENT_DIR
#define ZZ_DEFAULT_CONTENT_DIR "content"
#endif

namespace zz {

namespace {
// Cache keys pair the type with the name exactly as given, so one name can hold assets of several
// types, and two spellings of one path are separate entries.
struct Registry {
    std::string contentDir;
    std::map<std::type_index, Assets::Loader> loaders;
    std::map<std::pair<std::type_index, std::string>, Assets::Loader> partLoaders;
    std::map<std::pair<std::type_index, std::string>, std::shared_ptr<Asset>> cache;
};
// Constructed on the first call, so registration works even from another file's static
// initialisation.
Registry& registry() {
    static Registry r;
    return r;
}
}  // namespace

void Assets::setContentDir(std::string dir) { registry().contentDir = std::move(dir); }

// Settled on first use and then kept: later changes to the environment variable have no effect
// unless the folder is set to an empty string. An empty variable counts as unset.
const std::string& Assets::contentDir() {
    auto& r = registry();
    if (r.contentDir.empty()) {
        const char* env = std::getenv("ZZ_CONTENT_DIR");
        r.contentDir = env && *env ? env : ZZ_DEFAULT_CONTENT_DIR;
    }
    return r.contentDir;
}

bool Assets::resolve(std::string_view name, std::string& path, std::string& error) {
    namespace fs = std::filesystem;
    const std::string quoted = "asset '" + std::string(name) + "'";
    if (name.empty()) {
        error = "an empty asset name";
        return false;
    }
    // System file calls end a path at a NUL, so the name checked and the file opened would differ.
    if (name.find('\0') != std::string_view::npos) {
        error = quoted + ": a name with a NUL byte";
        return false;
    }
    if (name.front() == '/') {
        error = quoted + ": an absolute path; asset names are relative to the content folder " + contentDir();
        return false;
    }
    // Normalising first folds inner steps: "a/../b" becomes "b" and passes, while "a/../../b"
    // becomes "../b" and is refused.
    const fs::path relative = fs::path(std::string(name)).lexically_normal();
    if (!relative.empty() && *relative.begin() == "..") {
        error = quoted + ": leads out of the content folder " + contentDir();
        return false;
    }
    const fs::path full = fs::path(contentDir()) / relative;
    // A symbolic link inside content may point anywhere: compare where the name really leads.
    std::error_code ec;
    // The weak form accepts paths that do not exist, so a missing file is not refused here and
    // shows up only when it is opened.
    const fs::path root = fs::weakly_canonical(fs::path(contentDir()), ec);
    const fs::path real = ec ? fs::path() : fs::weakly_canonical(full, ec);
    if (!ec) {
        const std::string r = root.string(), f = real.string();
        // The character after the root must be a separator, or "/x/content2" would pass as inside
        // "/x/content". Equality admits the folder itself, which "." names.
        const bool inside = f == r || (f.size() > r.size() && f.compare(0, r.size(), r) == 0 &&
                                       (r.back() == '/' || f[r.size()] == '/'));
        if (!inside) {
            error = quoted + ": leads out of the content folder " + contentDir() + " through a symbolic link";
            return false;
        }
    }
    path = full.string();
    return true;
}

std::string Assets::path(std::string_view name) {
    std::string p, error;
    if (!resolve(name, p, error)) throw LoadError(error);
    return p;
}

void Assets::registerLoader(std::type_index type, Loader loader) { registry().loaders[type] = std::move(loader); }

void Assets::registerPartLoader(std::type_index type, std::string extension, Loader loader) {
    registry().partLoaders[std::make_pair(type, std::move(extension))] = std::move(loader);
}

// The dot must come after the last slash: "v1.2/zombie#walk" has no extension. The result is lower
// case without the dot, so part loaders must be registered in that form.
std::string Assets::partExtension(std::string_view name) {
    const size_t hash = name.find('#');
    if (hash == std::string_view::npos) return {};
    std::string_view file = name.substr(0, hash);
    const size_t dot = file.rfind('.');
    const size_t slash = file.rfind('/');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
    std::string ext(file.substr(dot + 1));
    for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return ext;
}

// A part name with no matching part loader falls back to the type's plain loader. Failures are not
// cached, so a later call tries again.
std::shared_ptr<Asset> Assets::load(std::type_index type, const std::string& name, std::string* error) {
    auto& r = registry();
    auto key = std::make_pair(type, name);
    if (auto it = r.cache.find(key); it != r.cache.end()) return it->second;
    const Loader* chosen = nullptr;
    if (std::string ext = partExtension(name); !ext.empty()) {
        if (auto part = r.partLoaders.find(std::make_pair(type, ext)); part != r.partLoaders.end())
            chosen = &part->second;
    }
    if (!chosen) {
        auto loader = r.loaders.find(type);
        if (loader == r.loaders.end()) {
            if (error) *error = "no loader for this kind of asset";
            return nullptr;
        }
        chosen = &loader->second;
    }
    // The loader needs a string to write to even when the caller passed no `error`.
    std::string message;
    std::shared_ptr<Asset> asset = (*chosen)(name, message);
    if (!asset) {
        if (error) *error = message.empty() ? "cannot load asset '" + name + "'" : message;
        return nullptr;
    }
    asset->setAssetName(name);
    r.cache.emplace(key, asset);
    return asset;
}

// Replaces an entry already under this type and name; holders of the old asset keep it. `asset`
// must not be null.
void Assets::add(std::type_index type, const std::string& name, std::shared_ptr<Asset> asset) {
    asset->setAssetName(name);
    registry().cache[std::make_pair(type, name)] = std::move(asset);
}

// Drops only the cache's references: assets still held elsewhere live on, and the next load of
// their name builds a second object.
void Assets::clearCache() { registry().cache.clear(); }

}  // namespace zz
