#pragma once
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zz {

class GameObject;
class World;

// A scene, prefab or field value that cannot be read. The message names the file, the object
// path, the component and the field.
class LoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where a load is and how it resolves references between objects.
class LoadContext {
public:
    std::string file;
    std::string objectPath;
    std::string component;
    std::string field;

    [[noreturn]] void fail(const std::string& message) const;
    std::string where() const;

    // Object references are resolved once every object of the file exists; `assign` returns
    // an error text, or an empty one when the reference fits.
    void deferObject(std::string path, std::function<std::string(GameObject*)> assign);
    // Runs the deferred assignments; `resolve` maps a path to an object or null.
    void resolveReferences(const std::function<GameObject*(std::string_view)>& resolve);

    // A warning that does not stop the load (a value clamped into its range).
    void warn(const std::string& message) const;

private:
    struct Deferred {
        std::string path;
        std::string where;
        std::function<std::string(GameObject*)> assign;
    };
    std::vector<Deferred> _deferred;
};

class SaveContext {
public:
    // The path written for a reference to `object`; empty for none.
    std::function<std::string(const GameObject*)> pathOf;
};

}  // namespace zz
