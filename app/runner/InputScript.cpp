/*
 * Turns a JSON array of timed events into a list sorted by time and feeds it into the input layer
 * as game time passes. parse accepts an event only when it is complete and has no stray keys, so
 * apply can run without checks. apply keeps its place in _next and moves forward only, so it has
 * to be called before each frame with times that do not go back.
 */
#include "app/runner/InputScript.h"
#include "engine/core/FileReader.h"
#include "engine/input/InputState.h"
#include "engine/input/KeyCode.h"
#include <nlohmann/json.hpp>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zz::app {

using json = nlohmann::json;

namespace {

// Game time accumulates in steps of the frame time; allow for the rounding of that sum.
constexpr double kTimeTolerance = 1e-6;

// Returns false for a missing, non-text or misspelt state and leaves down untouched, so the caller
// can word the error.
bool readState(const json& e, bool& down) {
    if (!e.contains("state") || !e["state"].is_string()) return false;
    const std::string s = e["state"].get<std::string>();
    if (s != "down" && s != "up") return false;
    down = s == "down";
    return true;
}

}  // namespace

InputScript InputScript::read(const std::string& path, const InputState* bindings) {
    return parse(FileReader::readText(path, FileReader::kSmallLimit), path, bindings);
}

InputScript InputScript::parse(const std::string& text, const std::string& file, const InputState* bindings) {
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::exception& e) {  // also a number past what a double holds
        throw std::runtime_error(file + ": malformed JSON: " + e.what());
    }
    if (!doc.is_array()) throw std::runtime_error(file + ": the input file is a JSON array of events");
    InputScript script;
    for (size_t i = 0; i < doc.size(); ++i) {
        const json& e = doc[i];
        const std::string where = file + ": event " + std::to_string(i);
        auto fail = [&](const std::string& why) { throw std::runtime_error(where + ": " + why); };
        if (!e.is_object()) fail("an event is a JSON object");
        if (!e.contains("time") || !e["time"].is_number() || !std::isfinite(e["time"].get<double>()) ||
            e["time"].get<double>() < 0.0)
            fail("needs a \"time\" in seconds >= 0");
        Event ev;
        ev.time = e["time"].get<double>();
        int kinds = 0;
        // An event with two kinds would be ambiguous and one with none would do nothing, so the
        // count must be exactly 1.
        for (const char* k : {"axis", "button", "key", "mouse"}) kinds += e.contains(k) ? 1 : 0;
        if (kinds != 1) fail("needs exactly one of \"axis\", \"button\", \"key\", \"mouse\"");
        std::vector<std::string> allowed{"time", "value"};
        if (e.contains("axis") || e.contains("mouse")) {
            ev.kind = e.contains("axis") ? Event::Kind::Axis : Event::Kind::Mouse;
            const json& n = e.contains("axis") ? e["axis"] : e["mouse"];
            allowed.push_back(e.contains("axis") ? "axis" : "mouse");
            if (!n.is_string()) fail("the axis name must be a string");
            ev.name = n.get<std::string>();
            if (!e.contains("value") || !e["value"].is_number() || !std::isfinite(e["value"].get<double>()))
                fail("needs a numeric \"value\"");
            ev.value = e["value"].get<float>();
            if (bindings && !bindings->hasAxis(ev.name)) fail("unknown axis '" + ev.name + "'");
        } else {
            const bool isKey = e.contains("key");
            ev.kind = isKey ? Event::Kind::Key : Event::Kind::Button;
            const json& n = isKey ? e["key"] : e["button"];
            // Replaces the list set above: a button or key event takes "state", so a "value" in it
            // is reported as an unknown key by the loop below.
            allowed = {"time", "state", isKey ? "key" : "button"};
            if (!n.is_string()) fail("the name must be a string");
            ev.name = n.get<std::string>();
            if (!readState(e, ev.down)) fail("needs \"state\": \"down\" or \"up\"");
            if (isKey && !KeyCode::fromName(ev.name)) fail("unknown key '" + ev.name + "'");
            if (!isKey && bindings && !bindings->hasButton(ev.name)) fail("unknown button '" + ev.name + "'");
        }
        for (auto it = e.begin(); it != e.end(); ++it)
            if (std::find(allowed.begin(), allowed.end(), it.key()) == allowed.end())
                fail("unknown key '" + it.key() + "'");
        script._events.push_back(std::move(ev));
    }
    // Stable, so that events with equal times keep their order in the file: a "down" and an "up"
    // both at 2.0 are fed in the order they were written.
    std::stable_sort(script._events.begin(), script._events.end(),
                     [](const Event& a, const Event& b) { return a.time < b.time; });
    return script;
}

void InputScript::apply(double frameTime, InputState& input) {
    ScriptedInput& feed = input.script();
    // The loop feeds all events that have come due, not one per frame: with a step of 0.5, events
    // at 1.1 and 1.4 both go in at frame time 1.5. The tolerance lets an event at 1.0 fire when
    // the summed steps reach only 0.9999999.
    while (_next < _events.size() && _events[_next].time <= frameTime + kTimeTolerance) {
        const Event& e = _events[_next++];
        switch (e.kind) {
            case Event::Kind::Axis: feed.setAxis(e.name, e.value); break;
            case Event::Kind::Mouse: feed.addMouseDelta(e.name, e.value); break;
            case Event::Kind::Button: feed.setButton(e.name, e.down); break;
            case Event::Kind::Key: feed.setKey(e.name, e.down); break;
        }
    }
}

}  // namespace zz::app
