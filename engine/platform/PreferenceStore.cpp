/*
 * Keeps typed preferences in a map that is loaded from a JSON file on construction and answers
 * reads from memory. Each set or effective delete changes the map first and then rewrites the
 * whole file through a temporary one. Loading tells apart an absent file, a file that is not a
 * store, an unreadable one and a damaged one; a file that is not a store sets _refused, which
 * blocks later writes, while unreadable or damaged files are moved aside if possible. PlayerPrefs
 * shares one store across the process and creates it on first use.
 */
#include "engine/platform/PreferenceStore.h"
#include "engine/core/FileReader.h"
#include "engine/core/Log.h"
#include "engine/core/TempFile.h"
#include <nlohmann/json.hpp>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace zz {

using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Loading accepts exactly this number. A file with another one is treated as damaged and set
// aside, so raising it without converting old files starts users with an empty store.
constexpr int kFormatVersion = 1;

// JSON has no infinity or NaN; "Player X" defaults to infinity, so such values must survive.
json floatToJson(float v) {
    // nlohmann would write these values as null, so they are stored as strings that floatFromJson
    // recognises.
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    return static_cast<double>(v);
}

bool floatFromJson(const json& j, float& out) {
    if (j.is_number()) {
        // A double beyond float range is no value we wrote; converting it would be undefined.
        const double d = j.get<double>();
        // For example 1e39 is refused, as the largest float is about 3.4e38. On a false return,
        // out is left as it was.
        if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) return false;
        out = static_cast<float>(d);
        return true;
    }
    if (!j.is_string()) return false;
    const std::string s = j.get<std::string>();
    if (s == "NaN") out = std::numeric_limits<float>::quiet_NaN();
    else if (s == "Infinity") out = std::numeric_limits<float>::infinity();
    else if (s == "-Infinity") out = -std::numeric_limits<float>::infinity();
    else return false;
    return true;
}

// A store is far smaller than this; a larger file is something else.
constexpr size_t kMaxStoreSize = FileReader::kSmallLimit;

// What a damaged store can look like: empty or zeroed by a crash of the file system, or text
// that begins as a JSON object, unless it is a whole JSON object without our keys. Anything else
// (a README, a binary, an array, another program's settings) is plainly not a store and must
// not be moved or replaced.
bool couldBeStore(const std::string& text) {
    // An empty file passes here too, since all_of holds when there are no characters.
    if (std::all_of(text.begin(), text.end(), [](char c) { return c == '\0'; })) return true;
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return true;
    if (text[first] != '{') return false;
    // Parsing without exceptions marks broken text as discarded. A file cut off after {"values": {
    // therefore counts as a possible store, while a complete {"theme": "dark"} or {} does not.
    const json doc = json::parse(text, nullptr, false);
    return doc.is_discarded() || !doc.is_object() || doc.contains("values") || doc.contains("version");
}

// The first free name beside the file for keeping a damaged copy.
std::string asideName(const std::string& path) {
    std::string candidate = path + ".damaged";
    std::error_code ec;
    // Tries .damaged, then .damaged.1, .damaged.2 and so on, with .damaged.999 as the last name. A
    // lookup error counts as a free name.
    for (int i = 1; fs::exists(candidate, ec) && i < 1000; ++i) candidate = path + ".damaged." + std::to_string(i);
    return candidate;
}

}  // namespace

PreferenceStore::PreferenceStore(std::string path) : _path(std::move(path)) { loadFile(); }

std::string PreferenceStore::defaultPath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::string base;
    // Only an absolute XDG_DATA_HOME is used, as a relative one would depend on the working
    // directory. An empty HOME counts as unset, and the current directory is the last fallback.
    if (xdg && *xdg == '/') base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home) base = std::string(home) + "/.local/share";
    else base = ".";
    return base + "/zazaredu/prefs.json";
}

// Returns the reason the path must not be used, or an empty string when there is no objection.
// Empty does not mean the file is a good store: absent, unreadable and damaged files give it too.
std::string PreferenceStore::notAStore(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};  // absent: a first run
    // The kind is checked before reading, because opening something like a FIFO could block.
    if (!FileReader::notRegularKind(path).empty()) return path + ": " + FileReader::notRegularKind(path) + ", not a preference store";
    if (static_cast<uintmax_t>(st.st_size) > kMaxStoreSize) return path + ": far too large for a preference store";
    std::string text, error;
    if (!FileReader::read(path, kMaxStoreSize, text, error)) return {};  // unreadable: reported on load
    if (!couldBeStore(text)) return path + ": not a preference store";
    return {};
}

void PreferenceStore::loadFile() {
    if (_path.empty()) return;  // in memory only
    std::string text;
    struct stat st {};
    // Only a missing file ends quietly here. Another failure, such as a directory without search
    // permission, goes on to the read below, which reports it.
    if (::stat(_path.c_str(), &st) != 0 && errno == ENOENT) return;  // a first run: nothing stored yet
    // This has to come before the branches below, since they rename the file.
    if (std::string why = notAStore(_path); !why.empty()) {
        // Not ours: left as it is, and never written over.
        _refused = true;
        Log::write("Preference file " + why + "; left untouched; preferences will not be saved");
        return;
    }
    if (std::string error; !FileReader::read(_path, kMaxStoreSize, text, error)) {
        std::string aside = asideName(_path);
        // Moving the file away keeps its contents out of reach of the next write, which renames a
        // new file over _path.
        std::string kept = ::rename(_path.c_str(), aside.c_str()) == 0 ? "kept as " + aside : "left in place";
        Log::write("Preference file " + _path + " cannot be read (" + error + "); " + kept +
                   "; starting with an empty store");
        return;
    }
    std::string problem;
    // Entries are gathered here and reach _values only when the whole file has been accepted, so a
    // damaged file is never loaded in part.
    std::map<std::string, Value, std::less<>> values;
    try {
        json doc = json::parse(text);
        if (!doc.is_object() || !doc.contains("values") || !doc["values"].is_object())
            problem = "no \"values\" object";
        else if (!doc.contains("version") || doc["version"] != kFormatVersion)
            problem = "unknown format version";
        else
            for (auto it = doc["values"].begin(); it != doc["values"].end() && problem.empty(); ++it) {
                const json& v = it.value();
                // The single key names the type, as in {"int": 3}, so a value comes back as the
                // type it was stored with.
                if (!v.is_object() || v.size() != 1) {
                    problem = "entry '" + it.key() + "' is not {\"int\"|\"float\"|\"string\": value}";
                    break;
                }
                float f = 0.0f;
                // The range is checked before narrowing to 32 bits. An "int" of 2147483648 fails
                // it, matches no later case and marks the whole file as damaged, whereas a "float"
                // of 1e39 only loses its own entry.
                if (v.contains("int") && v["int"].is_number_integer() && v["int"].get<int64_t>() >= INT32_MIN &&
                    v["int"].get<int64_t>() <= INT32_MAX)
                    values[it.key()] = static_cast<int32_t>(v["int"].get<int64_t>());
                else if (v.contains("float") && floatFromJson(v["float"], f))
                    values[it.key()] = f;
                else if (v.contains("float") && v["float"].is_number())
                    // Beyond what a float holds: this one value is treated as absent.
                    Log::write("Preference file " + _path + ": entry '" + it.key() + "' is out of float range; ignored");
                else if (v.contains("string") && v["string"].is_string())
                    values[it.key()] = v["string"].get<std::string>();
                else
                    problem = "entry '" + it.key() + "' has a bad value";
            }
    } catch (const json::exception& e) {
        problem = e.what();
    }
    // The store stays empty but is not refused, so the next change writes a new file at _path.
    if (!problem.empty()) {
        std::string aside = asideName(_path);
        std::string kept = ::rename(_path.c_str(), aside.c_str()) == 0 ? "kept as " + aside : "left in place";
        Log::write("Preference file " + _path + " is damaged (" + problem + "); " + kept +
                   "; starting with an empty store");
        return;
    }
    _values = std::move(values);
}

int32_t PreferenceStore::getInt(std::string_view key, int32_t defaultValue) const {
    auto it = _values.find(key);
    if (it == _values.end()) return defaultValue;
    // Types are not converted: a key stored with setFloat gives the default here, just like a
    // missing key. The other getters follow the same rule.
    const int32_t* v = std::get_if<int32_t>(&it->second);
    return v ? *v : defaultValue;
}

float PreferenceStore::getFloat(std::string_view key, float defaultValue) const {
    auto it = _values.find(key);
    if (it == _values.end()) return defaultValue;
    const float* v = std::get_if<float>(&it->second);
    return v ? *v : defaultValue;
}

std::string PreferenceStore::getString(std::string_view key, std::string_view defaultValue) const {
    auto it = _values.find(key);
    if (it == _values.end()) return std::string(defaultValue);
    const std::string* v = std::get_if<std::string>(&it->second);
    return v ? *v : std::string(defaultValue);
}

void PreferenceStore::setInt(std::string_view key, int32_t value) { set(key, value); }
void PreferenceStore::setFloat(std::string_view key, float value) { set(key, value); }
void PreferenceStore::setString(std::string_view key, std::string_view value) { set(key, std::string(value)); }

// True for a value of any type, so a getter of another type can still return its default.
bool PreferenceStore::hasKey(std::string_view key) const { return _values.find(key) != _values.end(); }

// The new value replaces the old one even if its type differs. If writing fails, the value still
// holds in memory, and the setters do not report it; save() returns the result. As each call
// rewrites the whole file, setting many keys in a loop is costly.
void PreferenceStore::set(std::string_view key, Value value) {
    auto it = _values.find(key);
    if (it == _values.end()) _values.emplace(std::string(key), std::move(value));
    else it->second = std::move(value);
    writeFile();
}

void PreferenceStore::deleteKey(std::string_view key) {
    auto it = _values.find(key);
    // A missing key changes nothing, so the file is not rewritten.
    if (it == _values.end()) return;
    _values.erase(it);
    writeFile();
}

void PreferenceStore::deleteAll() {
    _values.clear();
    writeFile();
}

// Changes are already written as they are made, so this serves to try again after a failure and to
// learn whether the write worked.
bool PreferenceStore::save() { return writeFile(); }

bool PreferenceStore::writeFile() {
    json values = json::object();
    for (const auto& [key, value] : _values) {
        if (auto i = std::get_if<int32_t>(&value)) values[key] = {{"int", *i}};
        else if (auto f = std::get_if<float>(&value)) values[key] = {{"float", floatToJson(*f)}};
        else values[key] = {{"string", std::get<std::string>(value)}};
    }
    if (_path.empty()) return true;  // in memory only
    const std::string text = json{{"version", kFormatVersion}, {"values", values}}.dump(1) + "\n";

    const fs::path target(_path);
    std::error_code ec;
    std::string failure;
    if (_refused) failure = _path + " is not a preference store";
    // The error code is not examined: if the directory could not be made, writing the temporary
    // file fails and supplies the message.
    if (failure.empty() && target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    // Write beside the file and rename over it: the old file stays whole until the new one is.
    std::string temp;
    if (failure.empty() && TempFile::write(_path, text.data(), text.size(), true, temp, failure) &&
        ::rename(temp.c_str(), _path.c_str()) != 0) {
        // The message is built before unlink, which could overwrite errno.
        failure = std::string("cannot rename over ") + _path + ": " + std::strerror(errno);
        ::unlink(temp.c_str());
    }
    if (!failure.empty()) {
        // Logs only the first of a run of failures, as each change would otherwise repeat the
        // message. A successful write resets the flag.
        if (!_writeFailureLogged) Log::write("Preferences not saved: " + failure);
        _writeFailureLogged = true;
        return false;
    }
    _writeFailureLogged = false;
    // The rename itself must reach the disk too.
    const std::string dir = target.has_parent_path() ? target.parent_path().string() : std::string(".");
    // If the directory cannot be opened the sync is skipped and the save still counts as done,
    // since the new file is already in place.
    if (int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

namespace {
// The static is local to the function, so it is set up on first call and does not depend on the
// initialisation order of other files.
std::unique_ptr<PreferenceStore>& processStore() {
    static std::unique_ptr<PreferenceStore> store;
    return store;
}
}  // namespace

PreferenceStore& PlayerPrefs::store() {
    auto& s = processStore();
    // The default file is read only if open() has not already installed a store.
    if (!s) s = std::make_unique<PreferenceStore>(PreferenceStore::defaultPath());
    return *s;
}

// The previous store is destroyed, so references obtained earlier from store() must not be used
// after this.
void PlayerPrefs::open(const std::string& path) { processStore() = std::make_unique<PreferenceStore>(path); }

}  // namespace zz
