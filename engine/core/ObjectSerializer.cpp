/*
 * Builds game objects from JSON entries and writes them back to JSON. A load opens a world batch,
 * reads the entries recursively, resolves references once all objects exist, sets the pose and
 * only then ends the batch; a failure on the way removes what was made. Saving walks the same tree
 * and writes references as paths, and a copy is a save followed at once by a load, with references
 * written as numbers. Entry keys registered by modules are shared by all loads, so a key has to be
 * registered before a load meets it.
 */
#include "engine/core/ObjectSerializer.h"
#include "engine/core/Fields.h"
#include "engine/core/Prefab.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <set>

namespace zz {

using json = nlohmann::json;

namespace {

// The objects one load created, for resolving references inside it.
struct Fragment {
    // Top-level objects of the load; relative paths start here.
    std::vector<GameObject*> roots;
    // Objects in the order they were made or marked, which is what a "#n" reference counts in.
    std::vector<GameObject*> preorder;
    // Objects a module's entry key built (a model's nodes); entries of the same name add to them.
    std::set<GameObject*> built;
};

// Built on first use, so a key can be registered from another file's static initializer whatever
// the order of initialization.
std::map<std::string, ObjectSerializer::EntryBuilder>& entryBuilders() {
    static std::map<std::string, ObjectSerializer::EntryBuilder> builders;
    return builders;
}

// Holds only those keys of entryBuilders() that were registered with a preloader.
std::map<std::string, ObjectSerializer::EntryPreloader>& entryPreloaders() {
    static std::map<std::string, ObjectSerializer::EntryPreloader> preloaders;
    return preloaders;
}

// How much building an entry costs, roughly: one per entry below it, a prefab's own entries
// for each prefab it places (a zombie is dozens of objects). The same entries the build reads.
size_t entryWeight(const json& j, int depth = 0) {
    // The depth limit matches readEntry's, so a prefab that contains itself ends the count here
    // and is reported by the build.
    if (!j.is_object() || depth > 64) return 1;
    size_t w = 1;
    if (auto p = j.find("prefab"); p != j.end() && p->is_string()) {
        // A prefab that cannot be loaded adds nothing and its error is dropped; prefabJson()
        // reports it when the entry is built.
        std::string error;
        // An entry placing a prefab whose root has two children weighs 1 + 3 = 4, and readEntry
        // steps four times for it: the entry, the prefab's root and the two children.
        if (auto prefab = Assets::load<Prefab>(p->get<std::string>(), &error)) w += entryWeight(prefab->root(), depth + 1);
    }
    if (auto c = j.find("children"); c != j.end() && c->is_array())
        for (const json& child : *c) w += entryWeight(child, depth + 1);
    return w;
}

// The build's progress while a scene load with a progress callback runs: every entry read,
// at any depth and inside prefabs, is a step of the weights above. One load at a time (the
// engine has one thread); a load inside it (a prefab placed by code) only adds steps.
class BuildMeter {
public:
    // Keeps a reference to the callback, so the callback must outlive the meter. The meter that
    // was active before is remembered and put back by the destructor, also when a load throws.
    BuildMeter(size_t total, const ObjectSerializer::BuildProgress& progress) : _total(total), _progress(progress) {
        _outer = active;
        active = this;
    }
    ~BuildMeter() { active = _outer; }
    BuildMeter(const BuildMeter&) = delete;
    BuildMeter& operator=(const BuildMeter&) = delete;

    void step() {
        ++_done;
        // About two hundred reports over the build: smooth, and no cost worth counting.
        if (_done - _reported < std::max<size_t>(1, _total / 200)) return;
        // With a total of 1000 a report goes out every 5 steps; below 400 the quotient is 0 or 1,
        // so every step reports.
        _reported = _done;
        // Steps can exceed the total when a nested load adds its own, so the fraction is held at
        // 1.
        _progress(std::min(1.0f, static_cast<float>(_done) / static_cast<float>(std::max<size_t>(_total, 1))));
    }
    // Reports the full bar even when the last steps fell short of a report or there were no
    // entries at all.
    void done() { _progress(1.0f); }

    static BuildMeter* active;

private:
    size_t _total, _done = 0, _reported = 0;
    const ObjectSerializer::BuildProgress& _progress;
    BuildMeter* _outer = nullptr;
};

// Null unless a load with a progress callback is running; readEntry tests it before each step.
BuildMeter* BuildMeter::active = nullptr;

// Gathers each distinct pair of key and value once, in the order first met, from the entries,
// their children and the prefabs they place. The set of prefab names is filled before a prefab is
// entered, so one placed many times, or one that contains itself, is walked only once.
void collectPreloads(const json& j, std::vector<std::pair<std::string, json>>& out, std::set<std::string>& prefabs,
                     int depth) {
    if (depth > 64) return;
    if (j.is_array()) {
        for (const json& e : j) collectPreloads(e, out, prefabs, depth + 1);
        return;
    }
    if (!j.is_object()) return;
    for (const auto& [key, preloader] : entryPreloaders()) {
        auto v = j.find(key);
        if (v == j.end()) continue;
        // Values are compared as whole JSON, so the same key with different settings gives
        // separate pairs.
        const bool seen = std::any_of(out.begin(), out.end(), [&](const auto& e) { return e.first == key && e.second == *v; });
        if (!seen) out.emplace_back(key, *v);
    }
    if (auto p = j.find("prefab"); p != j.end() && p->is_string() && prefabs.insert(p->get<std::string>()).second) {
        std::string error;
        if (auto prefab = Assets::load<Prefab>(p->get<std::string>(), &error)) collectPreloads(prefab->root(), out, prefabs, depth + 1);
    }
    if (auto c = j.find("children"); c != j.end()) collectPreloads(*c, out, prefabs, depth + 1);
}

// Reads a decimal index; an empty text, a non-digit or a value past `limit` gives nothing, so a
// crafted reference can neither overflow nor wrap round to a real object.
std::optional<size_t> parseIndex(std::string_view digits, size_t limit) {
    if (digits.empty()) return std::nullopt;
    size_t v = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        const size_t d = static_cast<size_t>(c - '0');
        // Tests before multiplying, so v * 10 + d never passes the limit. With a limit of 25 and v
        // = 2, a 5 gives (25 - 5) / 10 = 2 and is taken, while a 6 gives 1 and is refused. The
        // limit must be at least 9, or limit - d would wrap.
        if (v > (limit - d) / 10) return std::nullopt;
        v = v * 10 + d;
    }
    return v;
}

// Splits "Name[2]" into the name and which of the same-named siblings is meant; an index out of
// range gives -1, which matches no sibling.
std::pair<std::string_view, int> parseSegment(std::string_view seg) {
    // Only a closing bracket at the very end can mark an index. "Door[a]" is kept whole as a name,
    // and "Door[]" means the first Door, like plain "Door".
    if (!seg.empty() && seg.back() == ']') {
        size_t open = seg.rfind('[');
        if (open != std::string_view::npos) {
            std::string_view digits = seg.substr(open + 1, seg.size() - open - 2);
            for (char c : digits)
                if (c < '0' || c > '9') return {seg, 0};
            if (digits.empty()) return {seg.substr(0, open), 0};
            auto k = parseIndex(digits, static_cast<size_t>(std::numeric_limits<int>::max()));
            return {seg.substr(0, open), k ? static_cast<int>(*k) : -1};
        }
    }
    return {seg, 0};
}

// Follows a path one segment at a time through the given siblings. "Rig/Bone[1]" takes the first
// Rig and then the second of its children named Bone. It does not go back: if the chosen Rig has
// no such child the answer is null, even when another Rig has one.
GameObject* walk(const std::vector<GameObject*>& level, std::string_view path) {
    size_t slash = path.find('/');
    auto [name, k] = parseSegment(path.substr(0, slash));
    int seen = 0;
    for (GameObject* o : level) {
        // The counter moves only for siblings with the right name, because the first test cuts the
        // second short.
        if (o->name() != name || seen++ != k) continue;
        if (slash == std::string_view::npos) return o;
        std::vector<GameObject*> kids;
        for (Transform* c : o->transform().children()) kids.push_back(&c->gameObject());
        return walk(kids, path.substr(slash + 1));
    }
    return nullptr;
}

// Turns a reference's text into an object, or null. "" is no object, "." the first root, "#3" the
// fourth object in preorder, and "/A/B" a path from the world's roots; anything else is relative
// to what this load made.
GameObject* resolve(const Fragment& frag, World& world, std::string_view path) {
    if (path.empty()) return nullptr;
    if (path == ".") return frag.roots.empty() ? nullptr : frag.roots.front();
    if (path.front() == '#') {
        auto i = parseIndex(path.substr(1), std::numeric_limits<size_t>::max());
        return i && *i < frag.preorder.size() ? frag.preorder[*i] : nullptr;
    }
    if (path.front() == '/') return walk(world.roots(), path.substr(1));
    // Inside a prefab the root's own children are addressed directly.
    if (frag.roots.size() == 1 && frag.roots.front()->transform().parent() != nullptr) {
        std::vector<GameObject*> kids;
        for (Transform* c : frag.roots.front()->transform().children()) kids.push_back(&c->gameObject());
        if (GameObject* g = walk(kids, path)) return g;
    }
    // Roots are matched by name before the children of a single root, so a path may start with the
    // root's name or leave it out.
    if (GameObject* g = walk(frag.roots, path)) return g;
    if (frag.roots.size() == 1) {
        std::vector<GameObject*> kids;
        for (Transform* c : frag.roots.front()->transform().children()) kids.push_back(&c->gameObject());
        return walk(kids, path);
    }
    return nullptr;
}

// Writes what parseSegment reads: of three siblings named Bone the first is "Bone", the others
// "Bone[1]" and "Bone[2]". The siblings must be in the order walk() will later see them.
std::string segmentOf(const GameObject& o, const std::vector<GameObject*>& siblings) {
    int index = 0, count = 0;
    for (GameObject* s : siblings) {
        if (s->name() != o.name()) continue;
        if (s == &o) index = count;
        ++count;
    }
    return index == 0 ? o.name() : o.name() + "[" + std::to_string(index) + "]";
}

// An object without a parent has the world's roots as its siblings, so same-named roots are
// numbered too.
std::vector<GameObject*> siblingsOf(const GameObject& o) {
    if (Transform* p = o.transform().parent()) {
        std::vector<GameObject*> out;
        for (Transform* c : p->children()) out.push_back(&c->gameObject());
        return out;
    }
    return o.world().roots();
}

// Adds one component to the object and fills in its fields. The entry is checked before the
// component is added, and the code counts on ctx.fail() not returning: the type pointer is used
// right after its null check. ctx.component and ctx.field are kept current so that a failure can
// tell where it happened.
void readComponent(const json& entry, GameObject& obj, LoadContext& ctx) {
    if (!entry.is_object() || !entry.contains("type") || !entry["type"].is_string())
        ctx.fail("a component needs a \"type\" string");
    const std::string typeName = entry["type"].get<std::string>();
    ctx.component = typeName;
    for (auto it = entry.begin(); it != entry.end(); ++it)
        if (it.key() != "type" && it.key() != "enabled" && it.key() != "fields")
            ctx.fail("unknown key '" + it.key() + "'");
    const TypeInfo* type = TypeInfo::find(typeName);
    if (!type) ctx.fail("unknown component type");
    // Position, rotation and scale are keys of the object entry, handled by readTransformAndFlags.
    if (type->isA(Transform::staticType())) ctx.fail("the transform is written on the object itself");
    if (type->isAbstract()) ctx.fail("component type is abstract");
    Component* c = obj.addComponent(*type);
    if (entry.contains("enabled")) {
        if (!entry["enabled"].is_boolean()) ctx.fail("\"enabled\" must be true or false");
        // On a component that is not a Behaviour the value is checked but has no effect;
        // applyOverrides, in contrast, fails there.
        if (auto* b = dynamic_cast<Behaviour*>(c)) b->setEnabled(entry["enabled"].get<bool>());
    }
    if (entry.contains("fields")) {
        const json& fields = entry["fields"];
        if (!fields.is_object()) ctx.fail("\"fields\" must be an object");
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            ctx.field = it.key();
            const FieldInfo* f = type->findField(it.key());
            if (!f) ctx.fail("unknown field");
            // writeEntry leaves out the same fields, so what it writes passes this test.
            if (!f->designer) ctx.fail("run-time field cannot be set from a file");
            f->read(*c, it.value(), ctx);
        }
        ctx.field.clear();
    }
    ctx.component.clear();
}

std::vector<GameObject*> childrenOf(const GameObject& o) {
    std::vector<GameObject*> kids;
    for (Transform* c : o.transform().children()) kids.push_back(&c->gameObject());
    return kids;
}

void readTransformAndFlags(const json& j, GameObject& obj, LoadContext& ctx);

// Keys that may stand beside component types in the overrides of one inner object. applyOverrides
// skips them because readTransformAndFlags and the rename handle them.
bool isObjectKey(const std::string& key) {
    static const char* kObjectKeys[] = {"name", "tag", "layer", "active", "position", "rotation", "scale"};
    for (const char* k : kObjectKeys)
        if (key == k) return true;
    return false;
}

// Applies a prefab entry's "set" in two levels. At the outer level a key is a component type of
// the prefab's root or a path to an object below it. Each such object is then handled by a call
// with inner true, where a key is a component type or an object key and paths are no longer
// accepted.
void applyOverrides(const json& set, GameObject& obj, LoadContext& ctx, bool inner = false) {
    if (!set.is_object()) ctx.fail("\"set\" must be an object of component types or object paths");
    // Paths name the prefab's own objects, so every one is found before any is renamed.
    std::vector<std::pair<GameObject*, const json*>> objects;
    for (auto it = set.begin(); it != set.end(); ++it) {
        // A component type wins over an object of the same name, so such an object cannot be
        // addressed by that key.
        if (inner || TypeInfo::find(it.key())) continue;
        GameObject* target = walk(childrenOf(obj), it.key());
        if (!target) ctx.fail("\"set\": '" + it.key() + "' is neither a component type nor an object below the prefab's root");
        if (!it.value().is_object()) ctx.fail("\"set\": overrides of '" + it.key() + "' must be an object");
        objects.emplace_back(target, &it.value());
    }
    for (auto it = set.begin(); it != set.end(); ++it) {
        if (inner && isObjectKey(it.key())) continue;
        const TypeInfo* type = TypeInfo::find(it.key());
        if (!type) {
            if (inner) {
                ctx.component = it.key();
                ctx.fail("unknown component type");
            }
            // Already found as an object path in the first pass, and applied after the root's
            // components.
            continue;
        }
        ctx.component = it.key();
        // Overrides change components the prefab already has; they never add one.
        Component* c = obj.getComponent(*type);
        if (!c) ctx.fail("the prefab has no such component");
        if (!it.value().is_object()) ctx.fail("overrides must be an object of fields");
        for (auto f = it.value().begin(); f != it.value().end(); ++f) {
            ctx.field = f.key();
            if (f.key() == "enabled") {
                auto* b = dynamic_cast<Behaviour*>(c);
                if (!b || !f.value().is_boolean()) ctx.fail("\"enabled\" must be true or false on a behaviour");
                b->setEnabled(f.value().get<bool>());
                continue;
            }
            const FieldInfo* info = type->findField(f.key());
            if (!info) ctx.fail("unknown field");
            if (!info->designer) ctx.fail("run-time field cannot be set from a file");
            info->read(*c, f.value(), ctx);
        }
        ctx.field.clear();
    }
    ctx.component.clear();
    const std::string outer = ctx.objectPath;
    for (auto& [target, values] : objects) {
        // Drops the root's own path and the slash after it. With the root at "Yard/Zombie" and the
        // target at "Yard/Zombie/Arm/Hand", "Arm/Hand" is appended to the entry's path for error
        // messages.
        ctx.objectPath = outer + "/" + ObjectSerializer::pathOf(*target).substr(ObjectSerializer::pathOf(obj).size() + 1);
        readTransformAndFlags(*values, *target, ctx);
        if (values->contains("name")) {
            if (!(*values)["name"].is_string()) ctx.fail("a name is a string");
            target->setName((*values)["name"].get<std::string>());
        }
        applyOverrides(*values, *target, ctx, true);
    }
    // Puts the entry's own path back, since the loop pointed it at the inner objects.
    ctx.objectPath = outer;
}

// Touches only what the JSON names, so a prefab entry or an override keeps the prefab's values for
// everything else. ctx.field follows the key being read, for error messages, and is cleared at the
// end.
void readTransformAndFlags(const json& j, GameObject& obj, LoadContext& ctx) {
    Transform& t = obj.transform();
    LoadContext& c = ctx;
    if (j.contains("position")) {
        c.field = "position";
        Vector3 p;
        fields::read(j["position"], p, c);
        t.setLocalPosition(p);
    }
    if (j.contains("rotation")) {
        c.field = "rotation";
        Quaternion q;
        fields::read(j["rotation"], q, c);
        t.setLocalRotation(q);
    }
    if (j.contains("scale")) {
        c.field = "scale";
        Vector3 s;
        fields::read(j["scale"], s, c);
        t.setLocalScale(s);
    }
    if (j.contains("tag")) {
        c.field = "tag";
        if (!j["tag"].is_string()) c.fail("a tag is a string");
        std::string tag = j["tag"].get<std::string>();
        if (!Tags::isDefined(tag)) c.fail("unknown tag '" + tag + "'");
        obj.setTag(tag);
    }
    if (j.contains("layer")) {
        c.field = "layer";
        const json& l = j["layer"];
        if (l.is_string()) {
            // A negative number is the answer for a name that is not a layer.
            int layer = Layers::nameToLayer(l.get<std::string>());
            if (layer < 0) c.fail("unknown layer '" + l.get<std::string>() + "'");
            obj.setLayer(layer);
        } else if (l.is_number_integer() && l.get<int>() >= 0 && l.get<int>() < 32) {
            obj.setLayer(l.get<int>());
        } else {
            c.fail("a layer is a name or a number from 0 to 31");
        }
    }
    if (j.contains("active")) {
        c.field = "active";
        if (!j["active"].is_boolean()) c.fail("\"active\" must be true or false");
        obj.setActive(j["active"].get<bool>());
    }
    c.field.clear();
}

const json& prefabJson(const std::string& name, LoadContext& ctx) {
    std::string error;
    auto prefab = Assets::load<Prefab>(name, &error);
    if (!prefab) ctx.fail("prefab '" + name + "': " + error);
    return prefab->root();
}

GameObject* readEntry(const json& j, World& world, Transform* parent, LoadContext& ctx, Fragment& frag,
                      const std::string& parentPath, int depth);

// Children are read with the object as parent and one level deeper, which feeds the depth limit in
// readEntry.
void readChildren(const json& j, World& world, GameObject& obj, LoadContext& ctx, Fragment& frag,
                  const std::string& path, int depth) {
    if (!j.contains("children")) return;
    if (!j["children"].is_array()) ctx.fail("\"children\" must be an array");
    for (auto& child : j["children"]) readEntry(child, world, &obj.transform(), ctx, frag, path, depth + 1);
}

// Lists an object before its children, and children in sibling order. copy() numbers the
// original's objects with this list, so the order must stay the same as the one in which readEntry
// fills frag.preorder.
void collectPreorder(GameObject& o, std::vector<GameObject*>& out) {
    out.push_back(&o);
    for (Transform* c : o.transform().children()) collectPreorder(c->gameObject(), out);
}

// The object a module built under `parent` with this name, for an entry that adds to it.
GameObject* builtChild(Transform* parent, const std::string& name, const Fragment& frag) {
    // Top-level entries have no parent here, so they always make a new object.
    if (!parent) return nullptr;
    for (Transform* c : parent->children())
        if (c->gameObject().name() == name && frag.built.count(&c->gameObject())) return &c->gameObject();
    return nullptr;
}

void markBuilt(GameObject& o, Fragment& frag) {
    // An object already marked is skipped with everything below it, so a second builder on the
    // same entry does not list it twice in preorder.
    if (!frag.built.insert(&o).second) return;
    frag.preorder.push_back(&o);
    for (Transform* c : o.transform().children()) markBuilt(c->gameObject(), frag);
}

// Builds one entry and everything below it, and returns its object. Keys are checked first; then
// the object comes from a prefab, from a node a builder made earlier, or is created new. The
// entry's own children are read last, when the objects they may add to already exist.
GameObject* readEntry(const json& j, World& world, Transform* parent, LoadContext& ctx, Fragment& frag,
                      const std::string& parentPath, int depth) {
    if (depth > 64) ctx.fail("objects nested too deeply (a prefab that contains itself?)");
    if (!j.is_object()) ctx.fail("an object entry must be a JSON object");
    if (BuildMeter::active) BuildMeter::active->step();
    static const char* kKeys[] = {"name", "tag", "layer", "active", "position", "rotation", "scale",
                                  "components", "children", "prefab", "set"};
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool known = entryBuilders().count(it.key()) > 0;
        for (const char* k : kKeys) known = known || it.key() == k;
        if (!known) {
            // The entry's own path is not worked out yet, so the failure is reported at its
            // parent.
            ctx.objectPath = parentPath;
            ctx.fail("unknown key '" + it.key() + "' in an object entry");
        }
    }
    // A missing name, or one that is not a string, becomes "GameObject".
    std::string name = j.contains("name") && j["name"].is_string() ? j["name"].get<std::string>() : "GameObject";
    std::string path = parentPath.empty() ? name : parentPath + "/" + name;
    ctx.objectPath = path;

    GameObject* obj = nullptr;
    if (j.contains("prefab")) {
        if (!j["prefab"].is_string()) ctx.fail("\"prefab\" must be an asset name");
        const std::string prefabName = j["prefab"].get<std::string>();
        const json& root = prefabJson(prefabName, ctx);
        // The prefab gets its own context and fragment: its errors carry its own file, and its
        // "#n" and relative references count from its own objects, not from those of the entry
        // around it.
        LoadContext inner;
        inner.file = Assets::path(prefabName);
        Fragment innerFrag;
        obj = readEntry(root, world, parent, inner, innerFrag, "", depth + 1);
        // readEntry fills roots only when there is no parent, so the root is set here for both
        // cases.
        innerFrag.roots = {obj};
        // Resolved before the rename, the overrides and the extra children below, so the prefab's
        // paths meet the names and siblings its file describes.
        inner.resolveReferences([&](std::string_view p) { return resolve(innerFrag, world, p); });
        if (j.contains("name")) obj->setName(name);
        if (!parent) frag.roots.push_back(obj);
        // The outer load counts the prefab's objects too, in the place where the entry stands.
        collectPreorder(*obj, frag.preorder);
        ctx.objectPath = path;
        readTransformAndFlags(j, *obj, ctx);
        if (j.contains("components")) ctx.fail("a prefab entry changes components through \"set\"");
        if (j.contains("set")) applyOverrides(j["set"], *obj, ctx);
    } else {
        if (j.contains("set")) ctx.fail("\"set\" is only for prefab entries");
        obj = builtChild(parent, name, frag);
        if (obj) {
            // A built node is taken by one entry only. With two nodes named Arm, a first "Arm"
            // entry adds to the first, a second to the other, and a third makes a new object. The
            // node is already in preorder, so it is not added again.
            frag.built.erase(obj);
        } else {
            obj = world.createGameObject(name, parent);
            if (!parent) frag.roots.push_back(obj);
            frag.preorder.push_back(obj);
        }
        readTransformAndFlags(j, *obj, ctx);
        // The map is sorted, so several builders on one entry run in the order of their keys, not
        // in the order of the file.
        for (auto& [key, builder] : entryBuilders()) {
            if (!j.contains(key)) continue;
            ctx.field = key;
            builder(j[key], *obj, ctx);
            ctx.field.clear();
            // Marking the new nodes lets the entry's "children", read afterwards, add to them by
            // name.
            for (Transform* c : obj->transform().children()) markBuilt(c->gameObject(), frag);
        }
        if (j.contains("components")) {
            if (!j["components"].is_array()) ctx.fail("\"components\" must be an array");
            for (auto& c : j["components"]) readComponent(c, *obj, ctx);
        }
    }
    // Runs for prefab entries as well, placing further objects below the prefab's root. They come
    // after "set", which therefore cannot reach them.
    readChildren(j, world, *obj, ctx, frag, path, depth);
    return obj;
}

// Writes an object and its children in the form readEntry reads. Tag, layer, active and enabled
// are left out at their default values; the name and the local pose are always written.
json writeEntry(const GameObject& o, SaveContext& ctx) {
    json j = json::object();
    j["name"] = o.name();
    if (o.tag() != "Untagged") j["tag"] = o.tag();
    if (o.layer() != 0) {
        // A layer without a name is written as its number, which the reader also accepts.
        const std::string& ln = Layers::layerToName(o.layer());
        if (ln.empty()) j["layer"] = o.layer();
        else j["layer"] = ln;
    }
    if (!o.activeSelf()) j["active"] = false;
    const Transform& t = o.transform();
    j["position"] = fields::write(t.localPosition(), ctx);
    j["rotation"] = fields::write(t.localRotation(), ctx);
    j["scale"] = fields::write(t.localScale(), ctx);
    json comps = json::array();
    for (auto& c : o.components()) {
        // The transform is among the components, but its pose is already on the object and
        // readComponent refuses it as a component.
        if (c.get() == &t) continue;
        json cj = json::object();
        cj["type"] = c->type().name();
        if (!c->enabled()) cj["enabled"] = false;
        json fj = json::object();
        for (auto& f : c->type().fields()) {
            if (!f.designer) continue;
            json v;
            f.write(*c, v, ctx);
            fj[f.name] = v;
        }
        if (!fj.empty()) cj["fields"] = fj;
        comps.push_back(cj);
    }
    if (!comps.empty()) j["components"] = comps;
    json kids = json::array();
    for (Transform* c : t.children()) kids.push_back(writeEntry(c->gameObject(), ctx));
    if (!kids.empty()) j["children"] = kids;
    return j;
}

// Every load goes through here. Objects are made inside a world batch, references are resolved
// after the last entry so that an entry can refer to a later one, and place sets the poses before
// the batch ends. On failure the exception is passed on after the cleanup.
std::vector<GameObject*> loadInternal(const json& objects, World& world, Transform* parent, const std::string& file,
                                      bool runStarts, const std::function<void(std::vector<GameObject*>&)>& place,
                                      const ObjectSerializer::BuildProgress& progress = {}) {
    LoadContext ctx;
    ctx.file = file;
    Fragment frag;
    std::vector<GameObject*> created;
    // What was there before, so a failure can remove everything this load made, including the
    // entry it was in the middle of.
    auto level = [&] {
        std::vector<GameObject*> out;
        if (!parent) return world.roots();
        for (Transform* c : parent->children()) out.push_back(&c->gameObject());
        return out;
    };
    // A copy of the list taken before anything is made; the cleanup removes whatever is at this
    // level and not in it.
    const std::vector<GameObject*> before = level();
    world.beginBatch();
    try {
        if (!objects.is_array()) ctx.fail("the objects must be a JSON array");
        // Declared inside the try block, so a throw destroys the meter and restores the previous
        // one before the cleanup runs.
        std::optional<BuildMeter> meter;
        if (progress) {
            size_t total = 0;
            for (auto& entry : objects) total += entryWeight(entry);
            meter.emplace(total, progress);
        }
        for (auto& entry : objects) {
            GameObject* o = readEntry(entry, world, parent, ctx, frag, "", 0);
            created.push_back(o);
            // Without a parent readEntry has added the root itself; adding it here too would list
            // it twice.
            if (parent) frag.roots.push_back(o);
        }
        if (meter) meter->done();
        ctx.objectPath.clear();
        ctx.resolveReferences([&](std::string_view p) { return resolve(frag, world, p); });
        if (place) place(created);
    } catch (...) {
        // Nothing of a bad file may run: the objects never woke, so removing them is silent.
        for (GameObject* o : level())
            if (std::find(before.begin(), before.end(), o) == before.end()) world.destroyImmediate(o);
        // The batch is closed on this path too, without starts.
        world.endBatch(false);
        throw;
    }
    world.endBatch(runStarts);
    return created;
}

}  // namespace

// Registering a key again replaces its builder. Without a preloader any earlier one is removed, so
// an old preloader is not left with a new builder.
void ObjectSerializer::registerEntryKey(const std::string& key, EntryBuilder builder, EntryPreloader preloader) {
    entryBuilders()[key] = std::move(builder);
    if (preloader)
        entryPreloaders()[key] = std::move(preloader);
    else
        entryPreloaders().erase(key);
}

// Lists what the entries and their prefabs need loaded, without creating any object. Each pair can
// be handed to preload().
std::vector<std::pair<std::string, json>> ObjectSerializer::preloadList(const json& objects) {
    std::vector<std::pair<std::string, json>> out;
    std::set<std::string> prefabs;
    collectPreloads(objects, out, prefabs, 0);
    return out;
}

// Returns false with a message when the key has no preloader; otherwise the result and the error
// text are the preloader's.
bool ObjectSerializer::preload(const std::string& key, const json& value, std::string& error) {
    auto it = entryPreloaders().find(key);
    if (it == entryPreloaders().end()) {
        error = "no preloader for the entry key '" + key + "'";
        return false;
    }
    return it->second(value, error);
}

// Objects become roots of the world, and the batch ends with runStarts false.
std::vector<GameObject*> ObjectSerializer::loadScene(const json& objects, World& world, const std::string& file,
                                                     const BuildProgress& progress) {
    return loadInternal(objects, world, nullptr, file, false, {}, progress);
}

std::vector<GameObject*> ObjectSerializer::load(const json& objects, World& world, Transform* parent,
                                                const std::string& file, bool runStarts, const Vector3* position,
                                                const Quaternion* rotation) {
    // The pose is set before anything wakes, so the earliest start-up already sees it.
    auto place = [&](std::vector<GameObject*>& objs) {
        for (GameObject* o : objs) {
            // A null position or rotation leaves that part as the file has it. With several
            // top-level objects each gets the same pose.
            if (position) o->transform().setPosition(*position);
            if (rotation) o->transform().setRotation(*rotation);
        }
    };
    return loadInternal(objects, world, parent, file, runStarts, place);
}

// Writes the given objects as top-level entries. A reference into the saved set becomes a path
// from its root, so it finds the loaded counterpart; one that leads outside becomes a world path
// with a leading slash, which resolve() follows from the world's roots.
json ObjectSerializer::save(const std::vector<const GameObject*>& roots) {
    SaveContext ctx;
    ctx.pathOf = [&](const GameObject* target) -> std::string {
        // Inside the saved set: a path from its roots; outside: the world path.
        for (const GameObject* r : roots)
            if (target->transform().isChildOf(r->transform())) {
                std::string p;
                for (const GameObject* o = target; o; o = o->parentObject()) {
                    std::vector<GameObject*> sib;
                    if (o == r) {
                        // Saved roots are numbered among themselves, not among their siblings in
                        // the world, because the loaded file will hold just these. The cast only
                        // fits the list's type; nothing is changed through it.
                        for (const GameObject* x : roots) sib.push_back(const_cast<GameObject*>(x));
                    } else {
                        sib = siblingsOf(*o);
                    }
                    std::string seg = segmentOf(*o, sib);
                    p = p.empty() ? seg : seg + "/" + p;
                    if (o == r) break;
                }
                return p;
            }
        return "/" + pathOf(*target);
    };
    json out = json::array();
    for (const GameObject* r : roots) out.push_back(writeEntry(*r, ctx));
    return out;
}

// Unlike writeEntry this includes run-time fields, and references are world paths without the
// leading slash.
json ObjectSerializer::dumpFields(const Component& c) {
    SaveContext ctx;
    ctx.pathOf = [](const GameObject* o) { return pathOf(*o); };
    json fj = json::object();
    if (dynamic_cast<const Behaviour*>(&c)) fj["enabled"] = c.enabled();
    for (auto& f : c.type().fields()) {
        json v;
        f.write(c, v, ctx);
        fj[f.name] = v;
    }
    return fj;
}

// Duplicates an object by writing it to JSON and loading that. References inside the copied tree
// are written as preorder numbers: for a Zombie with children Arm and Head, one to Head becomes
// "#2" and resolves to the copy's own Head, whatever the names. References to other objects stay
// on the same object through a world path.
GameObject* ObjectSerializer::copy(const GameObject& original, World& world, Transform* parent,
                                   const Vector3* position, const Quaternion* rotation) {
    std::vector<GameObject*> order;
    collectPreorder(const_cast<GameObject&>(original), order);
    SaveContext ctx;
    ctx.pathOf = [&](const GameObject* target) -> std::string {
        for (size_t i = 0; i < order.size(); ++i)
            if (order[i] == target) return "#" + std::to_string(i);
        return "/" + pathOf(*target);
    };
    json entry = writeEntry(original, ctx);
    // Renaming the root breaks no reference, since inner ones are numbers and not names.
    entry["name"] = original.name() + "(Clone)";
    // Whatever the caller leaves out comes from the original's world pose, so giving just a
    // position keeps its rotation.
    const Vector3 worldPos = position ? *position : original.transform().position();
    const Quaternion worldRot = rotation ? *rotation : original.transform().rotation();
    auto created = loadInternal(json::array({entry}), world, parent, "copy of " + original.name(), false,
                                [&](std::vector<GameObject*>& objs) {
                                    // With a parent and no pose given, the copy keeps the
                                    // original's local pose under the new parent. Without a parent
                                    // it is put at the world pose, even if the original hung below
                                    // something.
                                    if (!position && !rotation && parent) return;
                                    objs.front()->transform().setPositionAndRotation(worldPos, worldRot);
                                });
    return created.empty() ? nullptr : created.front();
}

// Climbs from the object to its root, putting each segment in front, for example
// "Yard/Zombie[1]/Arm". There is no leading slash; callers that need a world reference add it.
std::string ObjectSerializer::pathOf(const GameObject& object) {
    std::string p;
    for (const GameObject* o = &object; o; o = o->parentObject()) {
        std::string seg = segmentOf(*o, siblingsOf(*o));
        p = p.empty() ? seg : seg + "/" + p;
    }
    return p;
}

}  // namespace zz
