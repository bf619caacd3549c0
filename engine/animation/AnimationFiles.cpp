/*
 * Turns JSON text into clips, animator controllers and skeletons, and registers the same readers
 * with the asset system. Each parse function wraps the file name in a Reader, parses the text into
 * a JSON tree, refuses unknown fields, fills a new object section by section and ends with that
 * object's finish call. The place of a value is passed down as a growing path, so a fault thrown
 * deep inside still names where it is. Names become indices during reading, which fixes the order:
 * parameters before layers, a layer's states before the destinations of its transitions, parent
 * bones before their children.
 */
#include "engine/animation/AnimationFiles.h"
#include "engine/animation/AnimationFileError.h"
#include "engine/animation/AnimatorHash.h"
#include "engine/animation/StateMachineBehaviour.h"
#include "engine/core/Asset.h"
#include "engine/core/FileReader.h"
#include "engine/core/TypeInfo.h"
#include <nlohmann/json.hpp>
#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <sstream>

namespace zz {

using nlohmann::json;

namespace {

// Reads values out of one file's JSON, naming the place of every fault.
class Reader {
public:
    // Holds the caller's string by reference, so the name must outlive the reader. The parse
    // functions keep it alive for their whole call.
    explicit Reader(const std::string& file) : _file(file) {}

    // Does not return, which lets functions such as parameterIndex and conditionMode end with it
    // instead of a made-up value.
    [[noreturn]] void fail(const std::string& place, const std::string& message) const {
        throw AnimationFileError(_file, place, message);
    }
    const std::string& file() const { return _file; }

    // Doubles as the check that the value is an object, so callers can use find and contains on it
    // afterwards. Refusing unknown keys matters for optional fields: a misspelt "treshold" would
    // otherwise be skipped and the default threshold of 0 used without a word.
    void onlyKeys(const json& object, const std::string& place, std::initializer_list<const char*> allowed) const {
        if (!object.is_object()) fail(place, "expected an object");
        for (auto it = object.begin(); it != object.end(); ++it) {
            bool known = std::any_of(allowed.begin(), allowed.end(), [&](const char* k) { return it.key() == k; });
            if (!known) fail(join(place, it.key()), "unknown field \"" + it.key() + "\"");
        }
    }
    // Expects a value already known to be an object. The fault is placed at the object, since the
    // absent field has no place of its own. The reference returned points into the document and
    // lives no longer than it.
    const json& require(const json& object, const char* key, const std::string& place) const {
        auto it = object.find(key);
        if (it == object.end()) fail(place, std::string("missing field \"") + key + "\"");
        return *it;
    }
    // Whole numbers pass as well as fractions, so 1 and 1.0 read the same.
    float number(const json& v, const std::string& place) const {
        if (!v.is_number()) fail(place, "expected a number");
        return v.get<float>();
    }
    // Goes by how the number is written: 2 is accepted, while 2.0 is a floating-point value to the
    // JSON library and is refused.
    int integer(const json& v, const std::string& place) const {
        if (!v.is_number_integer()) fail(place, "expected a whole number");
        return v.get<int>();
    }
    bool boolean(const json& v, const std::string& place) const {
        if (!v.is_boolean()) fail(place, "expected true or false");
        return v.get<bool>();
    }
    std::string string(const json& v, const std::string& place) const {
        if (!v.is_string()) fail(place, "expected a text");
        return v.get<std::string>();
    }
    // Hands back the value it was given, so the check can be wrapped around a require call in one
    // expression.
    const json& array(const json& v, const std::string& place) const {
        if (!v.is_array()) fail(place, "expected a list");
        return v;
    }
    // The size is checked before the three elements are indexed. A component of the wrong kind is
    // reported at the vector's own place, without its index.
    Vector3 vector3(const json& v, const std::string& place) const {
        if (!v.is_array() || v.size() != 3) fail(place, "expected three numbers");
        return {number(v[0], place), number(v[1], place), number(v[2], place)};
    }
    // The fallback stands in only for an absent field; one that is present but null or of another
    // kind is still a fault. Pass the place of the object, not of the field: "layers[0]" with the
    // key "weight" is reported as "layers[0].weight".
    float numberOr(const json& object, const char* key, float fallback, const std::string& place) const {
        auto it = object.find(key);
        return it == object.end() ? fallback : number(*it, join(place, key));
    }
    bool booleanOr(const json& object, const char* key, bool fallback, const std::string& place) const {
        auto it = object.find(key);
        return it == object.end() ? fallback : boolean(*it, join(place, key));
    }

    // The top level of a file has an empty place, so its fields stand alone: "loop", not ".loop".
    static std::string join(const std::string& place, const std::string& key) {
        return place.empty() ? key : place + "." + key;
    }
    static std::string at(const std::string& place, size_t index) { return place + "[" + std::to_string(index) + "]"; }

private:
    const std::string& _file;
};

// Turns the library's exceptions into AnimationFileError, so callers meet one kind of error.
// parse_error derives from json::exception and has to be caught first, or the broader handler
// would take it and the byte position would be lost.
json parseJson(std::string_view text, const std::string& file) {
    try {
        return json::parse(text.begin(), text.end());
    } catch (const json::parse_error& e) {
        // There is no tree to give a path from when the text does not parse, so the byte position
        // serves as the place.
        throw AnimationFileError(file, "byte " + std::to_string(e.byte), "not valid JSON");
    } catch (const json::exception& e) {  // a number past what a double holds
        throw AnimationFileError(file, "", std::string("not valid JSON: ") + e.what());
    }
}

// Works in two steps, name to path and path to text, with reading bounded by kJsonLimit. Either
// step explains its failure in `error`, which is passed on with an empty place because no field
// has been reached yet.
std::string readText(const std::string& name) {
    std::string path, text, error;
    if (!Assets::resolve(name, path, error)) throw AnimationFileError(AnimationFileError::Formatted{}, name, "", error);
    if (!FileReader::read(path, FileReader::kJsonLimit, text, error))
        throw AnimationFileError(AnimationFileError::Formatted{}, name, "", error);
    return text;
}

// Keys of a track: [time, x, y, z] each; rotations are Euler angles in degrees.
template <class T, class Make>
void readKeys(const Reader& r, const json& list, const std::string& place, std::vector<Keyframe<T>>& out, size_t width,
              Make make) {
    // The width counts the time as well: 4 for positions, scales and Euler angles, 2 for plain
    // float curves. Keys are appended to `out` in the order of the file.
    r.array(list, place);
    for (size_t i = 0; i < list.size(); ++i) {
        std::string p = Reader::at(place, i);
        const json& k = list[i];
        if (!k.is_array() || k.size() != width)
            r.fail(p, "expected a key of " + std::to_string(width) + " numbers: the time, then the value");
        // The whole key is checked and collected before `make` sees it, so `make` can index up to
        // width - 1 freely. The key [0.5, 1, 2, 3] of a position becomes time 0.5 with the value
        // (1, 2, 3).
        std::vector<float> v;
        for (const json& n : k) v.push_back(r.number(n, p));
        out.push_back({v[0], make(v)});
    }
}

void readVectorCurve(const Reader& r, const json& list, const std::string& place, Vector3Curve& out) {
    readKeys<Vector3>(r, list, place, out.keys, 4, [](const std::vector<float>& v) { return Vector3(v[1], v[2], v[3]); });
}
// Angles are turned into quaternions key by key at load, so the curve itself holds no Euler
// angles.
void readRotationCurve(const Reader& r, const json& list, const std::string& place, RotationCurve& out) {
    readKeys<Quaternion>(r, list, place, out.keys, 4,
                         [](const std::vector<float>& v) { return math::euler(v[1], v[2], v[3]); });
}

// Gives the length of a clip that does not state one. Only the last key of each curve is looked
// at, so this relies on keys being in time order. Tracks ending at 0.8 and 1.2 give 1.2; a clip
// without keys gives 0. Events do not count.
float lastKeyTime(const AnimationClip& clip) {
    float t = 0.0f;
    auto see = [&](const auto& keys) {
        if (!keys.empty()) t = std::max(t, keys.back().time);
    };
    for (const BoneTrack& b : clip.tracks) {
        see(b.position.keys);
        see(b.rotation.keys);
        see(b.scale.keys);
    }
    see(clip.rootPosition.keys);
    see(clip.rootRotation.keys);
    for (const ClipCurve& c : clip.curves) see(c.curve.keys);
    return t;
}

// Cuts at the first dot, not the last: "animation/walk.clip.json" gives "walk". Without a slash
// find_last_of returns npos, and adding 1 wraps to 0, so the whole name is kept; without a dot
// nothing is cut off.
std::string stemOf(const std::string& file) {
    std::string base = file.substr(file.find_last_of('/') + 1);
    return base.substr(0, base.find('.'));
}


// A clip made elsewhere (an animation of a model: "models/zombie_a.glb#walk"), copied so the
// file can add curves, events and its own settings. "rootBone" turns that bone's track into
// the clip's root motion and leaves the bone at rest.
void readSource(const Reader& r, const json& doc, AnimationClip& clip) {
    const std::string source = r.string(doc["source"], "source");
    std::string error;
    auto from = Assets::load<AnimationClip>(source, &error);
    if (!from) r.fail("source", error);
    // The source's name is not taken over, as parseClip sets the name from this file. Curves and
    // events read afterwards are appended behind the copied ones.
    clip.tracks = from->tracks;
    clip.rootPosition = from->rootPosition;
    clip.rootRotation = from->rootRotation;
    clip.curves = from->curves;
    clip.events = from->events;
    clip.length = from->length;
    clip.loop = from->loop;
    // Without "rootBone" the root motion copied from the source stays as it is.
    if (!doc.contains("rootBone")) return;
    const std::string bone = r.string(doc["rootBone"], "rootBone");
    auto it = std::find_if(clip.tracks.begin(), clip.tracks.end(), [&](const BoneTrack& t) { return t.bone == bone; });
    if (it == clip.tracks.end()) r.fail("rootBone", "the source has no track for '" + bone + "'");
    // Root motion has a position and a rotation curve but none for scale, so a scale track would
    // be lost when the bone's track is erased.
    if (!it->scale.empty()) r.fail("rootBone", "'" + bone + "' is scaled; root motion moves and turns only");
    // Both curves are copied out before the erase, which ends the iterator's validity. They
    // replace whatever root motion came with the source.
    clip.rootPosition = it->position;
    clip.rootRotation = it->rotation;
    clip.tracks.erase(it);
}

}  // namespace

// The sections are read in a fixed order: the source comes first so that later ones build on its
// copy, and the length comes after all the curves because it may be worked out from their last
// keys. A fault at any point throws, so no half-read clip is returned.
std::shared_ptr<AnimationClip> parseClip(std::string_view text, const std::string& file) {
    Reader r(file);
    json doc = parseJson(text, file);
    r.onlyKeys(doc, "", {"name", "length", "loop", "bones", "root", "curves", "events", "source", "rootBone"});
    auto clip = std::make_shared<AnimationClip>();
    const bool sourced = doc.contains("source");
    if (sourced) readSource(r, doc, *clip);
    else if (doc.contains("rootBone")) r.fail("rootBone", "only a clip with a \"source\" takes its root motion from a bone");
    clip->name = doc.contains("name") ? r.string(doc["name"], "name") : stemOf(file);
    clip->loop = r.booleanOr(doc, "loop", false, "");
    if (auto it = doc.find("bones"); it != doc.end()) {
        if (sourced) r.fail("bones", "a clip with a \"source\" takes its bones from there");
        if (!it->is_object()) r.fail("bones", "expected an object with a track per bone name");
        // The library keeps an object's members sorted by key, so tracks are added in order of
        // bone name, not in the order of the file. A bone name therefore comes up once at most.
        for (auto b = it->begin(); b != it->end(); ++b) {
            std::string place = "bones." + b.key();
            if (!b->is_object()) r.fail(place, "expected an object");
            r.onlyKeys(*b, place, {"position", "rotation", "scale"});
            BoneTrack track;
            track.bone = b.key();
            // Each of the three curves is optional, and an absent one is left empty.
            if (b->contains("position")) readVectorCurve(r, (*b)["position"], place + ".position", track.position);
            if (b->contains("rotation")) readRotationCurve(r, (*b)["rotation"], place + ".rotation", track.rotation);
            if (b->contains("scale")) readVectorCurve(r, (*b)["scale"], place + ".scale", track.scale);
            clip->tracks.push_back(std::move(track));
        }
    }
    if (auto it = doc.find("root"); it != doc.end()) {
        r.onlyKeys(*it, "root", {"position", "rotation"});
        if (it->contains("position")) readVectorCurve(r, (*it)["position"], "root.position", clip->rootPosition);
        if (it->contains("rotation")) readRotationCurve(r, (*it)["rotation"], "root.rotation", clip->rootRotation);
    }
    if (auto it = doc.find("curves"); it != doc.end()) {
        if (!it->is_object()) r.fail("curves", "expected an object");
        for (auto c = it->begin(); c != it->end(); ++c) {
            ClipCurve curve;
            curve.name = c.key();
            // The id is worked out from the name once, here; a change to one needs a change to the
            // other.
            curve.id = animatorHash(curve.name);
            // A curve key is a pair: [0.5, 1] sets the value 1 at time 0.5.
            readKeys<float>(r, *c, "curves." + c.key(), curve.curve.keys, 2,
                            [](const std::vector<float>& v) { return v[1]; });
            clip->curves.push_back(std::move(curve));
        }
    }
    if (auto it = doc.find("events"); it != doc.end()) {
        r.array(*it, "events");
        for (size_t i = 0; i < it->size(); ++i) {
            std::string place = Reader::at("events", i);
            const json& e = (*it)[i];
            r.onlyKeys(e, place, {"time", "function", "int", "float", "string"});
            ClipEvent ev;
            ev.time = r.number(r.require(e, "time", place), place + ".time");
            ev.function = r.string(r.require(e, "function", place), place + ".function");
            if (ev.function.empty()) r.fail(place + ".function", "must not be empty");
            // The event has room for a single argument, so a second field would overwrite the
            // first. Counting the fields catches that after all three have been checked for their
            // kind.
            int args = 0;
            // The comma makes the assignment and the count one statement, so both depend on the
            // if.
            if (e.contains("int")) ev.argument = r.integer(e["int"], place + ".int"), ++args;
            if (e.contains("float")) ev.argument = r.number(e["float"], place + ".float"), ++args;
            if (e.contains("string")) ev.argument = r.string(e["string"], place + ".string"), ++args;
            if (args > 1) r.fail(place, "an event carries at most one argument");
            clip->events.push_back(std::move(ev));
        }
    }
    // A stated length wins over everything. Failing that, a clip with a source keeps the source's
    // length, and any other ends at its last key: curves that stop at 1.5 give a length of 1.5.
    if (doc.contains("length")) clip->length = r.number(doc["length"], "length");
    else if (!sourced) clip->length = lastKeyTime(*clip);
    clip->finish(file);
    return clip;
}

namespace {

// Compares the text exactly, case included, so "IfNot" is refused. The table is built once and
// shared by all calls.
AnimatorConditionMode conditionMode(const Reader& r, const std::string& text, const std::string& place) {
    static const std::pair<const char*, AnimatorConditionMode> modes[] = {
        {"if", AnimatorConditionMode::If},           {"ifNot", AnimatorConditionMode::IfNot},
        {"greater", AnimatorConditionMode::Greater}, {"less", AnimatorConditionMode::Less},
        {"equals", AnimatorConditionMode::Equals},   {"notEqual", AnimatorConditionMode::NotEqual}};
    for (const auto& [name, mode] : modes)
        if (text == name) return mode;
    r.fail(place, "unknown condition mode \"" + text + "\" (if, ifNot, greater, less, equals, notEqual)");
}

// The index returned is stored in conditions and states, so the parameter list has to be complete
// before any layer is read and must keep its order afterwards.
int parameterIndex(const Reader& r, const AnimatorController& c, const std::string& name, const std::string& place) {
    for (size_t i = 0; i < c.parameters.size(); ++i)
        if (c.parameters[i].name == name) return static_cast<int>(i);
    r.fail(place, "no parameter named \"" + name + "\"");
}

// Resolves the parameter before the mode, because the parameter's type decides which modes are
// allowed.
AnimatorCondition readCondition(const Reader& r, const AnimatorController& c, const json& j, const std::string& place) {
    using Type = AnimatorControllerParameterType;
    r.onlyKeys(j, place, {"parameter", "mode", "threshold"});
    AnimatorCondition cond;
    cond.parameter = parameterIndex(r, c, r.string(r.require(j, "parameter", place), place + ".parameter"),
                                    place + ".parameter");
    Type type = c.parameters[static_cast<size_t>(cond.parameter)].type;
    // A condition without a mode means "if", which suits bools and triggers. One on a float or an
    // int has to name its mode, or the check below refuses it.
    std::string modeText = j.contains("mode") ? r.string(j["mode"], place + ".mode") : "if";
    cond.mode = conditionMode(r, modeText, place + ".mode");
    cond.threshold = r.numberOr(j, "threshold", 0.0f, place);
    // Stays false unless the mode accepts the parameter's type. A trigger goes only with "if" and
    // a bool also with "ifNot"; a float can be greater or less; an int allows those two and both
    // equality modes.
    bool fits = false;
    switch (cond.mode) {
    case AnimatorConditionMode::If: fits = type == Type::Bool || type == Type::Trigger; break;
    case AnimatorConditionMode::IfNot: fits = type == Type::Bool; break;
    case AnimatorConditionMode::Greater:
    case AnimatorConditionMode::Less: fits = type == Type::Float || type == Type::Int; break;
    case AnimatorConditionMode::Equals:
    case AnimatorConditionMode::NotEqual: fits = type == Type::Int; break;
    }
    if (!fits) r.fail(place + ".mode", "mode \"" + modeText + "\" does not suit the parameter's kind");
    return cond;
}

// A transition whose destination is so far known only by name. The pointer leads into a vector
// owned by the layer or one of its states, so that vector must not grow while the entry is in use.
struct PendingTransition {
    AnimatorTransition* transition;
    std::string destination;
    std::string place;
};

// Hands the destination back as a name instead of an index, since the state it means may come
// later in the layer. readLayer resolves it.
AnimatorTransition readTransition(const Reader& r, const AnimatorController& c, const json& j,
                                  const std::string& place, bool fromAnyState, std::string& destination) {
    if (fromAnyState)
        r.onlyKeys(j, place, {"to", "conditions", "exitTime", "duration", "offset", "canTransitionToSelf"});
    else
        r.onlyKeys(j, place, {"to", "conditions", "exitTime", "duration", "offset"});
    AnimatorTransition t;
    destination = r.string(r.require(j, "to", place), place + ".to");
    if (auto it = j.find("conditions"); it != j.end()) {
        r.array(*it, place + ".conditions");
        for (size_t i = 0; i < it->size(); ++i)
            t.conditions.push_back(readCondition(r, c, (*it)[i], Reader::at(place + ".conditions", i)));
    }
    if (j.contains("exitTime")) {
        t.hasExitTime = true;
        t.exitTime = r.number(j["exitTime"], place + ".exitTime");
        // "exitTime" stays on the allowed list for these transitions so that it fails with this
        // reason and not as an unknown field.
        if (fromAnyState) r.fail(place + ".exitTime", "a transition from any state has no source to time");
    }
    t.duration = r.numberOr(j, "duration", 0.0f, place);
    if (t.duration < 0.0f) r.fail(place + ".duration", "must not be negative");
    t.offset = r.numberOr(j, "offset", 0.0f, place);
    // The key check above lets this field through only for transitions from any state; for the
    // others the result is false.
    t.canTransitionToSelf = r.booleanOr(j, "canTransitionToSelf", false, place);
    // Tests whether an exit time was given, not its value, so an exit time of 0 is enough. With
    // neither, nothing would say when the transition is due.
    if (!t.hasExitTime && t.conditions.empty())
        r.fail(place, "a transition needs a condition or an exit time");
    return t;
}

void readBehaviours(const Reader& r, const json& list, const std::string& place, AnimatorState& state) {
    r.array(list, place);
    for (size_t i = 0; i < list.size(); ++i) {
        std::string p = Reader::at(place, i);
        const json& b = list[i];
        r.onlyKeys(b, p, {"type", "fields"});
        std::string typeName = r.string(r.require(b, "type", p), p + ".type");
        const TypeInfo* type = TypeInfo::find(typeName);
        if (!type) r.fail(p + ".type", "no behaviour type named \"" + typeName + "\"");
        // An abstract type is found by name like any other but cannot be instantiated, so it is
        // refused here together with types that are not state behaviours.
        if (!type->isA(StateMachineBehaviour::staticType()) || type->isAbstract())
            r.fail(p + ".type", "\"" + typeName + "\" is not a state behaviour that can be created");
        StateBehaviourSpec spec;
        spec.type = type;
        // The place is kept because behaviours are created again for each animator in
        // Animator::bind, long after this reader is gone, and a fault there should still name its
        // spot.
        spec.place = p;
        // Copied out of the document, which is destroyed when parsing ends. An absent "fields"
        // becomes an empty object, so createStateBehaviour gets an object either way.
        json fields = b.contains("fields") ? b["fields"] : json::object();
        if (!fields.is_object()) r.fail(p + ".fields", "expected an object");
        spec.fields = std::make_shared<const json>(std::move(fields));
        createStateBehaviour(spec, r.file());  // reads the fields once now, so faults show at load
        state.behaviours.push_back(std::move(spec));
    }
}

// Goes through the asset system, so a fault inside the clip's own file arrives here as text. It is
// then reported at the place in the controller that asked for the clip.
ClipPtr loadNamedClip(const Reader& r, const json& v, const std::string& place) {
    std::string name = r.string(v, place);
    std::string error;
    auto clip = Assets::load<AnimationClip>(name, &error);
    if (!clip) r.fail(place, "clip \"" + name + "\" cannot be loaded: " + error);
    return clip;
}

// Fills a state that already sits in the layer's list. Its transitions go into s.transitions and,
// in the same order, into `pending`; readLayer depends on the two orders matching.
void readState(const Reader& r, AnimatorController& c, const json& j, const std::string& place, AnimatorState& s,
               std::vector<PendingTransition>& pending) {
    r.onlyKeys(j, place, {"name", "clip", "blendTree", "speed", "speedParameter", "behaviours", "transitions"});
    s.name = r.string(r.require(j, "name", place), place + ".name");
    // Both together are refused, but a state may have neither.
    if (j.contains("clip") && j.contains("blendTree")) r.fail(place, "a state has a clip or a blend tree, not both");
    if (j.contains("clip")) s.clip = loadNamedClip(r, j["clip"], place + ".clip");
    if (auto it = j.find("blendTree"); it != j.end()) {
        std::string bp = place + ".blendTree";
        r.onlyKeys(*it, bp, {"parameter", "children"});
        s.blendParameter = parameterIndex(r, c, r.string(r.require(*it, "parameter", bp), bp + ".parameter"),
                                          bp + ".parameter");
        if (c.parameters[static_cast<size_t>(s.blendParameter)].type != AnimatorControllerParameterType::Float)
            r.fail(bp + ".parameter", "a blend tree blends over a float parameter");
        const json& children = r.array(r.require(*it, "children", bp), bp + ".children");
        if (children.empty()) r.fail(bp + ".children", "a blend tree needs at least one child");
        for (size_t i = 0; i < children.size(); ++i) {
            std::string cp = Reader::at(bp + ".children", i);
            r.onlyKeys(children[i], cp, {"clip", "threshold"});
            BlendTreeChild child;
            child.clip = loadNamedClip(r, r.require(children[i], "clip", cp), cp + ".clip");
            child.threshold = r.number(r.require(children[i], "threshold", cp), cp + ".threshold");
            s.children.push_back(std::move(child));
        }
    }
    s.speed = r.numberOr(j, "speed", 1.0f, place);
    // The parameter multiplies the state's own speed while it plays: a speed of 1.5 with the
    // parameter at 2 is reported as 3 by Animator::stateInfo.
    if (j.contains("speedParameter")) {
        std::string sp = place + ".speedParameter";
        s.speedParameter = parameterIndex(r, c, r.string(j["speedParameter"], sp), sp);
        if (c.parameters[static_cast<size_t>(s.speedParameter)].type != AnimatorControllerParameterType::Float)
            r.fail(sp, "the speed multiplier must be a float parameter");
    }
    if (j.contains("behaviours")) readBehaviours(r, j["behaviours"], place + ".behaviours", s);
    if (auto it = j.find("transitions"); it != j.end()) {
        r.array(*it, place + ".transitions");
        s.transitions.reserve(it->size());
        for (size_t i = 0; i < it->size(); ++i) {
            std::string tp = Reader::at(place + ".transitions", i);
            std::string destination;
            s.transitions.push_back(readTransition(r, c, (*it)[i], tp, false, destination));
            // The address is left null on purpose and filled in by readLayer, which counts through
            // the entries once all the states have been read.
            pending.push_back({nullptr, destination, tp});
        }
    }
}

// Reads the states, then the transitions from any state, then resolves names to indices. The
// default state comes last because it too is looked up among the finished states.
void readLayer(const Reader& r, AnimatorController& c, const json& j, const std::string& place,
               AnimatorControllerLayer& layer) {
    r.onlyKeys(j, place, {"name", "weight", "blending", "mask", "ikPass", "defaultState", "states", "anyState"});
    layer.name = r.string(r.require(j, "name", place), place + ".name");
    // Animator::bind gives the first layer a weight of 1 whatever is written here.
    layer.defaultWeight = r.numberOr(j, "weight", 1.0f, place);
    if (j.contains("blending")) {
        std::string b = r.string(j["blending"], place + ".blending");
        if (b == "override") layer.blending = AnimatorLayerBlendingMode::Override;
        else if (b == "additive") layer.blending = AnimatorLayerBlendingMode::Additive;
        else r.fail(place + ".blending", "unknown blending \"" + b + "\" (override, additive)");
    }
    if (auto it = j.find("mask"); it != j.end()) {
        r.array(*it, place + ".mask");
        for (size_t i = 0; i < it->size(); ++i) layer.mask.push_back(r.string((*it)[i], Reader::at(place + ".mask", i)));
    }
    layer.ikPass = r.booleanOr(j, "ikPass", false, place);

    const json& states = r.array(r.require(j, "states", place), place + ".states");
    std::vector<PendingTransition> pending;
    // Sized in one step, so the states do not move while readState fills them or after pointers to
    // their transitions have been taken.
    layer.states.resize(states.size());
    for (size_t i = 0; i < states.size(); ++i)
        readState(r, c, states[i], Reader::at(place + ".states", i), layer.states[i], pending);
    // Point the transitions at their destinations now that every state of the layer is known.
    size_t next = 0;
    // At this point `pending` holds the states' transitions and nothing else, in the order this
    // loop visits them. With two transitions in the first state and one in the second, entries 0,
    // 1 and 2 are matched. Transitions from any state must not be added before this.
    for (AnimatorState& s : layer.states)
        for (AnimatorTransition& t : s.transitions) pending[next++].transition = &t;
    if (auto it = j.find("anyState"); it != j.end()) {
        r.array(*it, place + ".anyState");
        // The reservation is required: pointers to the elements are stored while the vector grows,
        // and a reallocation would leave the earlier ones dangling.
        layer.anyStateTransitions.reserve(it->size());
        for (size_t i = 0; i < it->size(); ++i) {
            std::string tp = Reader::at(place + ".anyState", i);
            std::string destination;
            layer.anyStateTransitions.push_back(readTransition(r, c, (*it)[i], tp, true, destination));
            pending.push_back({&layer.anyStateTransitions.back(), destination, tp});
        }
    }
    // Finds the first state of that name in this layer only, or gives -1. Transitions cannot lead
    // into another layer.
    auto stateIndex = [&](const std::string& name) {
        for (size_t i = 0; i < layer.states.size(); ++i)
            if (layer.states[i].name == name) return static_cast<int>(i);
        return -1;
    };
    for (PendingTransition& p : pending) {
        p.transition->destination = stateIndex(p.destination);
        if (p.transition->destination < 0)
            r.fail(p.place + ".to", "no state named \"" + p.destination + "\" in layer \"" + layer.name + "\"");
    }
    // Without this field the layer keeps the default state it was constructed with.
    if (j.contains("defaultState")) {
        std::string name = r.string(j["defaultState"], place + ".defaultState");
        layer.defaultState = stateIndex(name);
        if (layer.defaultState < 0) r.fail(place + ".defaultState", "no state named \"" + name + "\"");
    }
}

}  // namespace

// Parameters are read in full before the first layer, because conditions, blend trees and speed
// multipliers refer to them by index.
std::shared_ptr<AnimatorController> parseController(std::string_view text, const std::string& file) {
    Reader r(file);
    json doc = parseJson(text, file);
    r.onlyKeys(doc, "", {"parameters", "layers"});
    auto c = std::make_shared<AnimatorController>();
    // Kept in the controller so that Animator::bind can name the file when it creates the state
    // behaviours.
    c->file = file;
    if (auto it = doc.find("parameters"); it != doc.end()) {
        r.array(*it, "parameters");
        for (size_t i = 0; i < it->size(); ++i) {
            std::string place = Reader::at("parameters", i);
            const json& j = (*it)[i];
            r.onlyKeys(j, place, {"name", "type", "default"});
            AnimatorControllerParameter p;
            p.name = r.string(r.require(j, "name", place), place + ".name");
            std::string type = r.string(r.require(j, "type", place), place + ".type");
            // The type decides how "default" is read: 1.5 is fine for a float and a fault for an
            // int. Without it the parameter keeps its built-in default.
            if (type == "float") {
                p.type = AnimatorControllerParameterType::Float;
                if (j.contains("default")) p.defaultFloat = r.number(j["default"], place + ".default");
            } else if (type == "int") {
                p.type = AnimatorControllerParameterType::Int;
                if (j.contains("default")) p.defaultInt = r.integer(j["default"], place + ".default");
            } else if (type == "bool") {
                p.type = AnimatorControllerParameterType::Bool;
                if (j.contains("default")) p.defaultBool = r.boolean(j["default"], place + ".default");
            } else if (type == "trigger") {
                p.type = AnimatorControllerParameterType::Trigger;
                if (j.contains("default")) r.fail(place + ".default", "a trigger has no default");
            } else {
                r.fail(place + ".type", "unknown parameter type \"" + type + "\" (float, int, bool, trigger)");
            }
            // Lookups by name stop at the first match, so a second parameter of the same name
            // could never be reached from a condition.
            for (const AnimatorControllerParameter& other : c->parameters)
                if (other.name == p.name) r.fail(place + ".name", "parameter \"" + p.name + "\" is declared twice");
            c->parameters.push_back(std::move(p));
        }
    }
    const json& layers = r.array(r.require(doc, "layers", ""), "layers");
    c->layers.resize(layers.size());
    for (size_t i = 0; i < layers.size(); ++i) readLayer(r, *c, layers[i], Reader::at("layers", i), c->layers[i]);
    // Names are compared once all layers are read, and the later one is blamed: if layers 0 and 2
    // share a name, the fault is at "layers[2].name".
    for (size_t i = 0; i < c->layers.size(); ++i)
        for (size_t k = 0; k < i; ++k)
            if (c->layers[k].name == c->layers[i].name)
                r.fail(Reader::at("layers", i) + ".name", "layer \"" + c->layers[i].name + "\" is declared twice");
    c->finish();
    return c;
}

// Bones are listed parents first. As a parent is searched only among the bones already added, its
// index is always lower than the child's, which also rules out loops and a bone that is its own
// parent.
std::shared_ptr<Skeleton> parseSkeleton(std::string_view text, const std::string& file) {
    Reader r(file);
    json doc = parseJson(text, file);
    r.onlyKeys(doc, "", {"bones"});
    auto s = std::make_shared<Skeleton>();
    const json& bones = r.array(r.require(doc, "bones", ""), "bones");
    for (size_t i = 0; i < bones.size(); ++i) {
        std::string place = Reader::at("bones", i);
        const json& j = bones[i];
        r.onlyKeys(j, place, {"name", "parent", "position", "rotation", "humanoid"});
        SkeletonBone b;
        b.name = r.string(r.require(j, "name", place), place + ".name");
        if (j.contains("parent")) {
            std::string parent = r.string(j["parent"], place + ".parent");
            // Runs on the unfinished skeleton, before finish is called, so it has to work on a
            // partly filled list of bones.
            b.parent = s->findBone(parent);
            if (b.parent < 0) r.fail(place + ".parent", "no bone named \"" + parent + "\" listed before this one");
        }
        if (j.contains("position")) b.position = r.vector3(j["position"], place + ".position");
        if (j.contains("rotation")) b.rotation = math::euler(r.vector3(j["rotation"], place + ".rotation"));
        if (j.contains("humanoid")) {
            std::string role = r.string(j["humanoid"], place + ".humanoid");
            // The role is optional, but a name that matches no humanoid role is a fault and not a
            // bone without a role.
            b.role = humanBoneFromName(role);
            if (!b.role) r.fail(place + ".humanoid", "unknown humanoid role \"" + role + "\"");
        }
        s->bones.push_back(std::move(b));
    }
    s->finish(file);
    return s;
}

// The name is used to find the file and is also what errors show and what stemOf derives a
// nameless clip's name from.
std::shared_ptr<AnimationClip> readClipFile(const std::string& name) { return parseClip(readText(name), name); }
std::shared_ptr<AnimatorController> readControllerFile(const std::string& name) {
    return parseController(readText(name), name);
}
std::shared_ptr<Skeleton> readSkeletonFile(const std::string& name) { return parseSkeleton(readText(name), name); }

namespace {
// Adapts a throwing reader to the loader interface, which wants null and an error text. It catches
// std::exception and not just AnimationFileError, so running out of memory, for instance, is also
// reported as a failed load.
template <class T>
void registerAssetLoader(std::shared_ptr<T> (*read)(const std::string&)) {
    Assets::registerLoader<T>([read](const std::string& name, std::string& error) -> std::shared_ptr<T> {
        try {
            return read(name);
        } catch (const std::exception& e) {
            error = e.what();
            return nullptr;
        }
    });
}

// Exists for its initialiser, which registers the three loaders during static initialisation. The
// value itself carries no meaning.
const bool kLoadersRegistered = [] {
    registerAssetLoader<AnimationClip>(&readClipFile);
    registerAssetLoader<AnimatorController>(&readControllerFile);
    registerAssetLoader<Skeleton>(&readSkeletonFile);
    return true;
}();
}  // namespace

}  // namespace zz
