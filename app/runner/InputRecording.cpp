/*
 * Turns a recorded run into JSON text and back. toText builds the document from one object per
 * frame, and write puts it on disk; read loads the file and hands its text to parse, which checks
 * values through a Reader and throws at the first that does not fit. Frames refer to axes and
 * buttons by position, so the name lists are read before the frames. Flag letters, element order
 * and key names have to change in the writer and the reader together, and a new key also belongs
 * in an onlyKeys list.
 */
#include "app/runner/InputRecording.h"
#include "engine/core/FileReader.h"
#include "engine/core/TempFile.h"
#include <nlohmann/json.hpp>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

namespace zz::app {

using json = nlohmann::json;

namespace {

constexpr const char* kFormat = "zazaredu input recording";
// Compared for equality, with no conversion between versions. Raise it when the meaning or layout
// of a field changes, since older files are then refused instead of being misread.
constexpr int kVersion = 1;

// JSON has no infinity or NaN; a float goes out as a number when it can, so it reads back
// bit for bit (the shortest text that round-trips a double also round-trips the float in it).
json number(float v) {
    // The library would dump a non-finite number as null, which Reader::real refuses. These three
    // spellings are the strings it accepts, so both places must match.
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    return static_cast<double>(v);
}

json pair(glm::vec2 v) { return json::array({number(v.x), number(v.y)}); }

// Writes one letter for each set flag, in the order of the letters: held and pressed with "hpr"
// give "hp", no flag gives an empty string. For a two-letter set such as "be", letters[2] is the
// terminating zero, so c adds nothing.
std::string flags(bool a, bool b, bool c, const char* letters) {
    std::string s;
    if (a) s += letters[0];
    if (b) s += letters[1];
    if (c && letters[2]) s += letters[2];
    return s;
}

// Writes dt, axes, mouse, screen and view in each frame and the other parts when they hold
// something. readFrame leaves an absent part at its default, so a part may be dropped here only if
// its value equals that default.
json frameJson(const InputRecording::Frame& f) {
    const InputFrame& in = f.input;
    json j = json::object();
    j["dt"] = number(f.dt);
    json axes = json::array();
    for (float a : in.axes) axes.push_back(number(a));
    j["axes"] = axes;
    json buttons = json::array();
    for (size_t i = 0; i < in.buttons.size(); ++i) {
        const InputFrame::Button& b = in.buttons[i];
        // Idle buttons are skipped, which is why the index is stored with each entry: if button 3
        // alone is held at value 1, the list is [[3, 1.0, "h"]].
        if (b == InputFrame::Button{}) continue;
        buttons.push_back(json::array({i, number(b.value), flags(b.held, b.pressed, b.released, "hpr")}));
    }
    if (!buttons.empty()) j["buttons"] = buttons;
    json keys = json::array();
    for (const InputFrame::Key& k : in.keys) keys.push_back(json::array({k.slot, flags(k.held, k.pressed, k.released, "hpr")}));
    if (!keys.empty()) j["keys"] = keys;
    j["mouse"] = pair(in.mouse);
    if (in.mouseDelta != glm::vec2(0.0f)) j["delta"] = pair(in.mouseDelta);
    if (in.wheel != 0.0f) j["wheel"] = number(in.wheel);
    json touches = json::array();
    for (const TouchPoint& t : in.touches)
        touches.push_back(json::array({t.id, number(t.position.x), number(t.position.y), number(t.start.x),
                                       number(t.start.y), number(t.delta.x), number(t.delta.y),
                                       flags(t.began, t.ended, false, "be")}));
    if (!touches.empty()) j["touches"] = touches;
    if (in.touchSeen) j["touch"] = true;
    j["screen"] = json::array({in.screen.x, in.screen.y});
    j["view"] = json::array({f.view.x, f.view.y});
    return j;
}

// The single key carries the type. Without it the int 1 and the float 1 could not be told apart on
// reading, and the store could get a value of the wrong type.
json prefValue(const PreferenceStore::Value& v) {
    if (auto i = std::get_if<int32_t>(&v)) return json{{"int", *i}};
    if (auto f = std::get_if<float>(&v)) return json{{"float", number(*f)}};
    return json{{"string", std::get<std::string>(v)}};
}

// Reading: every value checked, every failure names the file and the place.
class Reader {
public:
    explicit Reader(std::string where) : _where(std::move(where)) {}
    [[noreturn]] void fail(const std::string& why) const { throw std::runtime_error(_where + ": " + why); }
    // Adds a place to the prefix for nested checks: from "run.json", at("frame 3") and a missing
    // time step give "run.json: frame 3: needs "dt"".
    Reader at(const std::string& place) const { return Reader(_where + ": " + place); }

    float real(const json& j, const char* what) const {
        if (j.is_number()) {
            const double d = j.get<double>();
            // The magnitude is checked while the value is still a double, because converting one
            // beyond the float range is undefined. 1e39 therefore falls through to the error at
            // the end, as does any string but the three below.
            if (std::isfinite(d) && std::fabs(d) <= std::numeric_limits<float>::max()) return static_cast<float>(d);
        } else if (j.is_string()) {
            const std::string s = j.get<std::string>();
            if (s == "NaN") return std::numeric_limits<float>::quiet_NaN();
            if (s == "Infinity") return std::numeric_limits<float>::infinity();
            if (s == "-Infinity") return -std::numeric_limits<float>::infinity();
        }
        fail(std::string(what) + " must be a number");
    }
    int64_t integer(const json& j, const char* what, int64_t min, int64_t max) const {
        if (!j.is_number_integer()) fail(std::string(what) + " must be a whole number");
        // The parser keeps non-negative whole numbers as unsigned. Without this check 2^64 - 1
        // would turn into -1 in the conversion below and pass as a touch id, whose range is the
        // whole of int64_t.
        if (j.is_number_unsigned() && j.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX))
            fail(std::string(what) + " out of range");
        const int64_t v = j.get<int64_t>();
        if (v < min || v > max) fail(std::string(what) + " out of range (" + std::to_string(min) + " to " + std::to_string(max) + ")");
        return v;
    }
    glm::vec2 pair(const json& j, const char* what) const {
        if (!j.is_array() || j.size() != 2) fail(std::string(what) + " must be [x, y]");
        return {real(j[0], what), real(j[1], what)};
    }
    glm::ivec2 size(const json& j, const char* what) const {
        if (!j.is_array() || j.size() != 2) fail(std::string(what) + " must be [width, height]");
        return {static_cast<int>(integer(j[0], what, 0, 1 << 16)), static_cast<int>(integer(j[1], what, 0, 1 << 16))};
    }
    // Sets flags and does not clear them, so a caller has to pass fields that start out false.
    // Order and repeats do not matter: "rh" equals "hr". A null c marks a two-letter set, whose
    // third letter is then not looked at.
    void flagsOf(const json& j, const char* letters, bool& a, bool& b, bool* c) const {
        if (!j.is_string()) fail("flags must be a string of the letters \"" + std::string(letters) + "\"");
        for (char ch : j.get<std::string>()) {
            if (ch == letters[0]) a = true;
            else if (ch == letters[1]) b = true;
            else if (c && ch == letters[2]) *c = true;
            else fail(std::string("unknown flag '") + ch + "'");
        }
    }
    // Refuses misspelt keys, which would otherwise go unnoticed: "wheels" would just read as a
    // frame without a wheel. j must be an object, as key() throws on an array; both callers check
    // that first.
    void onlyKeys(const json& j, std::initializer_list<const char*> keys) const {
        for (auto it = j.begin(); it != j.end(); ++it) {
            bool known = false;
            for (const char* k : keys) known = known || it.key() == k;
            if (!known) fail("unknown key '" + it.key() + "'");
        }
    }

private:
    std::string _where;
};

// The order of the list is kept because it gives the names their indices. An empty list is
// accepted.
std::vector<std::string> names(const Reader& r, const json& doc, const char* key) {
    if (!doc.contains(key) || !doc[key].is_array()) r.fail(std::string("\"") + key + "\" must be a list of names");
    std::vector<std::string> out;
    for (const json& n : doc[key]) {
        if (!n.is_string()) r.fail(std::string("\"") + key + "\" must be a list of names");
        out.push_back(n.get<std::string>());
    }
    return out;
}

// Fills entries of in.buttons in place, so readFrame has to size the vector first. An index listed
// twice overwrites the value but adds up the flags.
void readButtons(const Reader& r, const json& list, InputFrame& in) {
    if (!list.is_array()) r.fail("\"buttons\" must be a list");
    for (const json& b : list) {
        if (!b.is_array() || b.size() != 3) r.fail("a button is [index, value, flags]");
        // The upper bound is the last valid index. With no buttons it is -1, so index 0 is refused
        // too and the access below stays in range.
        const size_t i = static_cast<size_t>(r.integer(b[0], "a button index", 0, static_cast<int64_t>(in.buttons.size()) - 1));
        InputFrame::Button& out = in.buttons[i];
        out.value = r.real(b[1], "a button value");
        r.flagsOf(b[2], "hpr", out.held, out.pressed, &out.released);
    }
}

void readKeys(const Reader& r, const json& list, InputFrame& in) {
    if (!list.is_array() || list.size() > static_cast<size_t>(InputFrame::kKeySlots)) r.fail("\"keys\" must be a list of keys");
    for (const json& k : list) {
        if (!k.is_array() || k.size() != 2) r.fail("a key is [slot, flags]");
        InputFrame::Key key;
        key.slot = static_cast<int>(r.integer(k[0], "a key slot", 0, InputFrame::kKeySlots - 1));
        r.flagsOf(k[1], "hpr", key.held, key.pressed, &key.released);
        in.keys.push_back(key);
    }
}

void readTouches(const Reader& r, const json& list, InputFrame& in) {
    if (!list.is_array() || list.size() > InputRecording::kMaxTouches) r.fail("\"touches\" must be a short list of touches");
    for (const json& t : list) {
        if (!t.is_array() || t.size() != 8) r.fail("a touch is [id, x, y, startX, startY, dx, dy, flags]");
        TouchPoint p;
        p.id = r.integer(t[0], "a touch id", INT64_MIN, INT64_MAX);
        p.position = {r.real(t[1], "a touch position"), r.real(t[2], "a touch position")};
        p.start = {r.real(t[3], "a touch start"), r.real(t[4], "a touch start")};
        p.delta = {r.real(t[5], "a touch delta"), r.real(t[6], "a touch delta")};
        r.flagsOf(t[7], "be", p.began, p.ended, nullptr);
        in.touches.push_back(p);
    }
}

InputRecording::Frame readFrame(const Reader& r, const json& j, size_t axes, size_t buttons) {
    if (!j.is_object()) r.fail("a frame is a JSON object");
    r.onlyKeys(j, {"dt", "axes", "buttons", "keys", "mouse", "delta", "wheel", "touches", "touch", "screen", "view"});
    InputRecording::Frame f;
    if (!j.contains("dt")) r.fail("needs \"dt\"");
    f.dt = r.real(j["dt"], "\"dt\"");
    // Written as a negated range so that NaN, which Reader::real lets through, fails it as well;
    // dt < 0 || dt > 3600 would accept NaN.
    if (!(f.dt >= 0.0f && f.dt <= 3600.0f)) r.fail("\"dt\" must be 0 to 3600 seconds");
    if (!j.contains("axes") || !j["axes"].is_array() || j["axes"].size() != axes)
        r.fail("\"axes\" must hold " + std::to_string(axes) + " values");
    for (const json& a : j["axes"]) f.input.axes.push_back(r.real(a, "an axis value"));
    f.input.buttons.assign(buttons, InputFrame::Button{});
    if (j.contains("buttons")) readButtons(r, j["buttons"], f.input);
    if (j.contains("keys")) readKeys(r, j["keys"], f.input);
    if (j.contains("mouse")) f.input.mouse = r.pair(j["mouse"], "\"mouse\"");
    if (j.contains("delta")) f.input.mouseDelta = r.pair(j["delta"], "\"delta\"");
    if (j.contains("wheel")) f.input.wheel = r.real(j["wheel"], "\"wheel\"");
    if (j.contains("touches")) readTouches(r, j["touches"], f.input);
    if (j.contains("touch")) {
        if (!j["touch"].is_boolean()) r.fail("\"touch\" must be true or false");
        f.input.touchSeen = j["touch"].get<bool>();
    }
    if (j.contains("screen")) f.input.screen = r.size(j["screen"], "\"screen\"");
    if (j.contains("view")) f.view = r.size(j["view"], "\"view\"");
    return f;
}

void readPrefs(const Reader& r, const json& prefs, InputRecording& out) {
    if (!prefs.is_object()) r.fail("\"prefs\" must be an object");
    for (auto it = prefs.begin(); it != prefs.end(); ++it) {
        const Reader at = r.at("prefs '" + it.key() + "'");
        const json& v = it.value();
        if (!v.is_object() || v.size() != 1) at.fail("must be {\"int\"|\"float\"|\"string\": value}");
        if (v.contains("int")) out.prefs[it.key()] = static_cast<int32_t>(at.integer(v["int"], "the value", INT32_MIN, INT32_MAX));
        else if (v.contains("float")) out.prefs[it.key()] = at.real(v["float"], "the value");
        else if (v.contains("string") && v["string"].is_string()) out.prefs[it.key()] = v["string"].get<std::string>();
        else at.fail("must be {\"int\"|\"float\"|\"string\": value}");
    }
}

}  // namespace

InputRecording InputRecording::read(const std::string& path) {
    return parse(FileReader::readText(path, kMaxFileSize), path);
}

InputRecording InputRecording::parse(const std::string& text, const std::string& file) {
    const Reader r(file);
    // The false turns the parser's exceptions off; bad text comes back as a discarded value, and
    // the error can then carry the file's name.
    const json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded()) r.fail("malformed JSON");
    // Checked before the keys and the version, so that some other JSON file is reported as not
    // being a recording rather than as having an unknown key.
    if (!doc.is_object() || !doc.contains("format") || doc["format"] != kFormat) r.fail("not an input recording");
    r.onlyKeys(doc, {"format", "version", "seed", "scene", "axes", "buttons", "prefs", "frames", "endHash"});
    if (!doc.contains("version") || doc["version"] != kVersion) r.fail("written by another version");
    InputRecording rec;
    // Reader::integer stops at INT64_MAX, but a seed uses the full range of uint64_t. So the sign
    // is tested here: 2^63 is accepted as unsigned, -1 is refused.
    if (!doc.contains("seed") || !doc["seed"].is_number_integer() || (doc["seed"].is_number_integer() &&
                                                                     !doc["seed"].is_number_unsigned() &&
                                                                     doc["seed"].get<int64_t>() < 0))
        r.fail("\"seed\" must be a whole number from 0 to 2^64 - 1");
    rec.seed = doc["seed"].get<uint64_t>();
    if (!doc.contains("scene")) r.fail("needs \"scene\"");
    rec.scene = static_cast<int>(r.integer(doc["scene"], "\"scene\"", 0, 1 << 20));
    rec.axisNames = names(r, doc, "axes");
    rec.buttonNames = names(r, doc, "buttons");
    if (doc.contains("prefs")) readPrefs(r, doc["prefs"], rec);
    if (!doc.contains("frames") || !doc["frames"].is_array()) r.fail("\"frames\" must be a list");
    const json& frames = doc["frames"];
    rec.frames.reserve(frames.size());
    for (size_t i = 0; i < frames.size(); ++i)
        rec.frames.push_back(readFrame(r.at("frame " + std::to_string(i)), frames[i], rec.axisNames.size(),
                                       rec.buttonNames.size()));
    if (doc.contains("endHash")) {
        if (!doc["endHash"].is_string()) r.fail("\"endHash\" must be a string");
        rec.endHash = doc["endHash"].get<std::string>();
    }
    return rec;
}

std::string InputRecording::toText() const {
    json prefsJson = json::object();
    for (const auto& [key, value] : prefs) prefsJson[key] = prefValue(value);
    json framesJson = json::array();
    for (const Frame& f : frames) framesJson.push_back(frameJson(f));
    const json doc{{"format", kFormat}, {"version", kVersion}, {"seed", seed},       {"scene", scene},
                   {"axes", axisNames}, {"buttons", buttonNames}, {"prefs", prefsJson}, {"frames", framesJson},
                   {"endHash", endHash}};
    // One frame a line: readable, and a diff of two recordings shows the frames that differ.
    std::string out = "{\n";
    bool first = true;
    // The library keeps object keys sorted, so the output starts with "axes" and "frames" comes
    // after "format", whatever the order in the list above. parse looks keys up by name and does
    // not depend on it.
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        out += first ? "" : ",\n";
        first = false;
        out += " " + json(it.key()).dump() + ": ";
        if (it.key() != "frames") {
            out += it.value().dump();
            continue;
        }
        out += "[";
        for (size_t i = 0; i < it.value().size(); ++i) out += (i ? ",\n  " : "\n  ") + it.value()[i].dump();
        out += "\n ]";
    }
    return out + "\n}\n";
}

void InputRecording::write(const std::string& path) const {
    const std::string text = toText();
    std::string temp, error;
    if (!TempFile::write(path, text.data(), text.size(), true, temp, error)) throw std::runtime_error(error);
    // The target is replaced by the rename, so a failure while the temporary file is being written
    // leaves an earlier recording as it was.
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        throw std::runtime_error(path + ": cannot be written");
    }
}

}  // namespace zz::app
