/*
 * Tracks the place a load has reached, so that errors and warnings can name it, and holds object
 * references back until resolveReferences can look up their targets.
 */
#include "engine/core/SerializeContext.h"
#include "engine/core/Log.h"

namespace zz {

std::string LoadContext::where() const {
    // Empty parts are left out, giving for example "a.scene: object 'Root': field 'speed'".
    std::string w = file.empty() ? std::string("<memory>") : file;
    if (!objectPath.empty()) w += ": object '" + objectPath + "'";
    if (!component.empty()) w += ": component '" + component + "'";
    if (!field.empty()) w += ": field '" + field + "'";
    return w;
}

void LoadContext::fail(const std::string& message) const { throw LoadError(where() + ": " + message); }

void LoadContext::warn(const std::string& message) const { Log::write(where() + ": " + message); }

void LoadContext::deferObject(std::string path, std::function<std::string(GameObject*)> assign) {
    // The location is captured now, since the context's fields may name another place by the time
    // the reference is resolved.
    _deferred.push_back({std::move(path), where(), std::move(assign)});
}

void LoadContext::resolveReferences(const std::function<GameObject*(std::string_view)>& resolve) {
    for (auto& d : _deferred) {
        GameObject* target = resolve(d.path);
        if (!target) throw LoadError(d.where + ": no object at path '" + d.path + "'");
        if (std::string error = d.assign(target); !error.empty()) throw LoadError(d.where + ": " + error);
    }
    _deferred.clear();
}

}  // namespace zz
