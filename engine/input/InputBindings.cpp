/*
 * Turns a JSON text into checked InputBindings, or throws InputBindingsError at the first mistake.
 * loadFile() reads the text and hands it to parse(), which walks the two sections and passes each
 * entry to readAxis() or readButton(). Those use small field readers that check types, ranges and
 * names, while a Reader carries the file name and position down to each level. No partial result
 * escapes: the bindings are returned only after the whole document has passed.
 */
#include "engine/input/InputBindings.h"
#include "engine/core/FileReader.h"

#include <SDL_gamecontroller.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <set>
#include <sstream>

namespace zz {
namespace {

using nlohmann::json;

// Reads one JSON object field by field and remembers where it is, so every
// complaint says which file and which entry went wrong.
class Reader {
public:
    // The file name is held by reference and shared by nested Readers, so the string must outlive
    // them; the place is the Reader's own copy.
    Reader(const std::string& file, std::string place) : _file(file), _place(std::move(place)) {}

    [[noreturn]] void fail(const std::string& what) const {
        throw InputBindingsError(_file + ": " + (_place.empty() ? "" : _place + ": ") + what);
    }
    // Places grow step by step: index 2 of axes is axes[2], its field positive is
    // axes[2].positive, and the first name in that is axes[2].positive[0].
    std::string at(const std::string& key) const { return _place.empty() ? key : _place + "." + key; }
    std::string at(size_t index) const { return _place + "[" + std::to_string(index) + "]"; }
    const std::string& place() const { return _place; }
    const std::string& file() const { return _file; }

private:
    const std::string& _file;
    std::string _place;
};

// An unknown field is an error, since a misspelt deadzone would otherwise leave deadZone at its
// default unnoticed. The object check has to come first: find() on a JSON list finds nothing, so
// later readers would take a list for an entry with no fields.
void checkKnownFields(const json& obj, const Reader& r, std::initializer_list<const char*> known) {
    if (!obj.is_object()) r.fail("expected an object");
    std::set<std::string> allowed(known.begin(), known.end());
    for (auto it = obj.begin(); it != obj.end(); ++it)
        if (!allowed.count(it.key())) Reader(r.file(), r.at(it.key())).fail("unknown field");
}

float readNumber(const json& obj, const char* key, float fallback, const Reader& r, float lo, float hi) {
    auto it = obj.find(key);
    if (it == obj.end()) return fallback;
    Reader fr(r.file(), r.at(key));
    if (!it->is_number()) fr.fail("expected a number");
    // Narrowed to float before the comparison, so that 0.95 in the file equals the limit 0.95f; as
    // a double it would lie just above the limit and be refused.
    float v = it->get<float>();
    if (v < lo || v > hi) {
        std::ostringstream s;
        s << "value " << v << " is outside " << lo << ".." << hi;
        fr.fail(s.str());
    }
    return v;
}

std::vector<std::string> readNames(const json& obj, const char* key, const Reader& r) {
    std::vector<std::string> out;
    auto it = obj.find(key);
    if (it == obj.end()) return out;
    Reader fr(r.file(), r.at(key));
    if (it->is_string()) return {it->get<std::string>()};
    if (!it->is_array()) fr.fail("expected a name or a list of names");
    for (size_t i = 0; i < it->size(); ++i) {
        if (!(*it)[i].is_string()) Reader(r.file(), fr.at(i)).fail("expected a name");
        out.push_back((*it)[i].get<std::string>());
    }
    return out;
}

std::vector<KeyCode> readKeys(const json& obj, const char* key, const Reader& r) {
    std::vector<KeyCode> out;
    auto names = readNames(obj, key, r);
    Reader fr(r.file(), r.at(key));
    for (size_t i = 0; i < names.size(); ++i) {
        auto code = KeyCode::fromName(names[i]);
        // Refuses an unrecognised name and also one whose code tests as false. The index is that
        // of the list from readNames(), so a bare string is reported as entry [0].
        if (!code || !*code) Reader(r.file(), fr.at(i)).fail("unknown key \"" + names[i] + "\"");
        out.push_back(*code);
    }
    return out;
}

std::string readName(const json& obj, const Reader& r, std::set<std::string>& seen) {
    auto it = obj.find("name");
    if (it == obj.end() || !it->is_string() || it->get<std::string>().empty())
        r.fail("missing \"name\"");
    std::string name = it->get<std::string>();
    // insert() reports false for a name already in the set, so the error points at the later of
    // the two entries.
    if (!seen.insert(name).second) r.fail("\"" + name + "\" is bound twice");
    return name;
}

AxisBinding readAxis(const json& obj, const Reader& r, std::set<std::string>& seen) {
    checkKnownFields(obj, r, {"name", "kind", "positive", "negative", "gamepad", "mouse",
                              "sensitivity", "deadZone", "gamepadSpeed"});
    AxisBinding a;
    a.name = readName(obj, r, seen);
    if (auto it = obj.find("kind"); it != obj.end()) {
        std::string kind = it->is_string() ? it->get<std::string>() : "";
        if (kind == "absolute") a.kind = AxisKind::Absolute;
        else if (kind == "delta") a.kind = AxisKind::Delta;
        else Reader(r.file(), r.at("kind")).fail("expected \"absolute\" or \"delta\"");
    }
    a.positive = readKeys(obj, "positive", r);
    a.negative = readKeys(obj, "negative", r);
    auto pads = readNames(obj, "gamepad", r);
    for (size_t i = 0; i < pads.size(); ++i) {
        GamepadAxisBinding g;
        std::string n = pads[i];
        // A leading minus flips the axis: -lefty gives invert = true and the axis lefty. The error
        // below quotes pads[i], which still has the minus.
        if (!n.empty() && n[0] == '-') {
            g.invert = true;
            n.erase(0, 1);
        }
        g.axis = SDL_GameControllerGetAxisFromString(n.c_str());
        if (g.axis == SDL_CONTROLLER_AXIS_INVALID)
            Reader(r.file(), Reader(r.file(), r.at("gamepad")).at(i)).fail("unknown gamepad axis \"" + pads[i] + "\"");
        a.gamepad.push_back(g);
    }
    if (auto it = obj.find("mouse"); it != obj.end()) {
        std::string m = it->is_string() ? it->get<std::string>() : "";
        if (m == "x") a.mouse = MouseAxis::X;
        else if (m == "y") a.mouse = MouseAxis::Y;
        else if (m == "wheel") a.mouse = MouseAxis::Wheel;
        else Reader(r.file(), r.at("mouse")).fail("expected \"x\", \"y\" or \"wheel\"");
    }
    // Passing the member itself as the fallback keeps the default of AxisBinding when the field is
    // absent.
    a.sensitivity = readNumber(obj, "sensitivity", a.sensitivity, r, -1000.0f, 1000.0f);
    a.deadZone = readNumber(obj, "deadZone", a.deadZone, r, 0.0f, 0.95f);
    a.gamepadSpeed = readNumber(obj, "gamepadSpeed", a.gamepadSpeed, r, -10000.0f, 10000.0f);
    return a;
}

ButtonBinding readButton(const json& obj, const Reader& r, std::set<std::string>& seen) {
    checkKnownFields(obj, r, {"name", "keys", "gamepad"});
    ButtonBinding b;
    b.name = readName(obj, r, seen);
    b.keys = readKeys(obj, "keys", r);
    auto pads = readNames(obj, "gamepad", r);
    for (size_t i = 0; i < pads.size(); ++i) {
        // A button name wins; otherwise only the two trigger axes can act as a button. So a is a
        // button, lefttrigger is a trigger, and leftx is refused although SDL knows it as an axis.
        int button = SDL_GameControllerGetButtonFromString(pads[i].c_str());
        int axis = SDL_GameControllerGetAxisFromString(pads[i].c_str());
        if (button != SDL_CONTROLLER_BUTTON_INVALID) b.gamepadButtons.push_back(button);
        else if (axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT)
            b.gamepadTriggers.push_back(axis);
        else
            Reader(r.file(), Reader(r.file(), r.at("gamepad")).at(i))
                .fail("unknown gamepad button or trigger \"" + pads[i] + "\"");
    }
    return b;
}

}  // namespace

// The result points into axes, so it is good only until that list changes; null means there is no
// such axis.
const AxisBinding* InputBindings::findAxis(const std::string& name) const {
    for (const auto& a : axes)
        if (a.name == name) return &a;
    return nullptr;
}

const ButtonBinding* InputBindings::findButton(const std::string& name) const {
    for (const auto& b : buttons)
        if (b.name == name) return &b;
    return nullptr;
}

InputBindings InputBindings::parse(const std::string& text, const std::string& fileName) {
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::parse_error& e) {
        // parse_error derives from json::exception, so its handler must stand first for the byte
        // position to be reported.
        throw InputBindingsError(fileName + ": not valid JSON (byte " + std::to_string(e.byte) + ")");
    } catch (const json::exception& e) {  // a number past what a double holds
        throw InputBindingsError(fileName + ": not valid JSON (" + e.what() + ")");
    }
    Reader root(fileName, "");
    checkKnownFields(doc, root, {"axes", "buttons", "triggerThreshold"});
    InputBindings out;
    out.triggerThreshold = readNumber(doc, "triggerThreshold", out.triggerThreshold, root, 0.01f, 1.0f);
    // Axes and buttons share one namespace: a button can also be read as an axis.
    std::set<std::string> seen;
    // The sections are read in this order whatever the file's own order, so a name used in both is
    // reported at the button. An absent section leaves its list empty.
    for (const char* section : {"axes", "buttons"}) {
        auto it = doc.find(section);
        if (it == doc.end()) continue;
        Reader sr(fileName, section);
        if (!it->is_array()) sr.fail("expected a list");
        for (size_t i = 0; i < it->size(); ++i) {
            Reader er(fileName, sr.at(i));
            if (std::string(section) == "axes") out.axes.push_back(readAxis((*it)[i], er, seen));
            else out.buttons.push_back(readButton((*it)[i], er, seen));
        }
    }
    return out;
}

InputBindings InputBindings::loadFile(const std::string& path) {
    std::string text, error;
    if (!FileReader::read(path, FileReader::kSmallLimit, text, error)) throw InputBindingsError(error);
    return parse(text, path);
}

}  // namespace zz
