#include "engine/platform/PreferenceStore.h"
#include "engine/core/Log.h"
#include <nlohmann/json.hpp>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <sstream>
#include <unistd.h>

namespace zz {

using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

constexpr int kFormatVersion = 1;

// JSON has no infinity or NaN; "Player X" defaults to infinity, so such values must survive.
json floatToJson(float v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    return static_cast<double>(v);
}

bool floatFromJson(const json& j, float& out) {
    if (j.is_number()) {
        out = static_cast<float>(j.get<double>());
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

// Reads the whole file; returns false with errno-style text when it cannot be read.
bool readAll(const std::string& path, std::string& text, int& error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return false;
    }
    char buffer[8192];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

bool writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// The first free name beside the file for keeping a damaged copy.
std::string asideName(const std::string& path) {
    std::string candidate = path + ".damaged";
    std::error_code ec;
    for (int i = 1; fs::exists(candidate, ec) && i < 1000; ++i) candidate = path + ".damaged." + std::to_string(i);
    return candidate;
}

}  // namespace

PreferenceStore::PreferenceStore(std::string path) : _path(std::move(path)) { loadFile(); }

std::string PreferenceStore::defaultPath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::string base;
    if (xdg && *xdg == '/') base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home) base = std::string(home) + "/.local/share";
    else base = ".";
    return base + "/zazaredu/prefs.json";
}

void PreferenceStore::loadFile() {
    std::string text;
    int error = 0;
    if (!readAll(_path, text, error)) {
        if (error == ENOENT) return;  // a first run: nothing stored yet
        std::string aside = asideName(_path);
        std::string kept = ::rename(_path.c_str(), aside.c_str()) == 0 ? "kept as " + aside : "left in place";
        Log::write("Preference file " + _path + " cannot be read (" + std::strerror(error) + "); " + kept +
                   "; starting with an empty store");
        return;
    }
    std::string problem;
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
                if (!v.is_object() || v.size() != 1) {
                    problem = "entry '" + it.key() + "' is not {\"int\"|\"float\"|\"string\": value}";
                    break;
                }
                float f = 0.0f;
                if (v.contains("int") && v["int"].is_number_integer() && v["int"].get<int64_t>() >= INT32_MIN &&
                    v["int"].get<int64_t>() <= INT32_MAX)
                    values[it.key()] = static_cast<int32_t>(v["int"].get<int64_t>());
                else if (v.contains("float") && floatFromJson(v["float"], f))
                    values[it.key()] = f;
                else if (v.contains("string") && v["string"].is_string())
                    values[it.key()] = v["string"].get<std::string>();
                else
                    problem = "entry '" + it.key() + "' has a bad value";
            }
    } catch (const json::exception& e) {
        problem = e.what();
    }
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

bool PreferenceStore::hasKey(std::string_view key) const { return _values.find(key) != _values.end(); }

void PreferenceStore::set(std::string_view key, Value value) {
    auto it = _values.find(key);
    if (it == _values.end()) _values.emplace(std::string(key), std::move(value));
    else it->second = std::move(value);
    writeFile();
}

void PreferenceStore::deleteKey(std::string_view key) {
    auto it = _values.find(key);
    if (it == _values.end()) return;
    _values.erase(it);
    writeFile();
}

void PreferenceStore::deleteAll() {
    _values.clear();
    writeFile();
}

bool PreferenceStore::save() { return writeFile(); }

bool PreferenceStore::writeFile() {
    json values = json::object();
    for (const auto& [key, value] : _values) {
        if (auto i = std::get_if<int32_t>(&value)) values[key] = {{"int", *i}};
        else if (auto f = std::get_if<float>(&value)) values[key] = {{"float", floatToJson(*f)}};
        else values[key] = {{"string", std::get<std::string>(value)}};
    }
    const std::string text = json{{"version", kFormatVersion}, {"values", values}}.dump(1) + "\n";

    const fs::path target(_path);
    std::error_code ec;
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    // Write beside the file and rename over it: the old file stays whole until the new one is.
    const std::string temp = _path + ".tmp";
    std::string failure;
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        failure = std::string("cannot create ") + temp + ": " + std::strerror(errno);
    } else {
        bool ok = writeAll(fd, text) && ::fsync(fd) == 0;
        int err = errno;
        if (::close(fd) != 0 && ok) {
            ok = false;
            err = errno;
        }
        if (!ok) failure = std::string("cannot write ") + temp + ": " + std::strerror(err);
        else if (::rename(temp.c_str(), _path.c_str()) != 0)
            failure = std::string("cannot rename over ") + _path + ": " + std::strerror(errno);
        if (!failure.empty()) ::unlink(temp.c_str());
    }
    if (!failure.empty()) {
        if (!_writeFailureLogged) Log::write("Preferences not saved: " + failure);
        _writeFailureLogged = true;
        return false;
    }
    _writeFailureLogged = false;
    // The rename itself must reach the disk too.
    const std::string dir = target.has_parent_path() ? target.parent_path().string() : std::string(".");
    if (int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

namespace {
std::unique_ptr<PreferenceStore>& processStore() {
    static std::unique_ptr<PreferenceStore> store;
    return store;
}
}  // namespace

PreferenceStore& PlayerPrefs::store() {
    auto& s = processStore();
    if (!s) s = std::make_unique<PreferenceStore>(PreferenceStore::defaultPath());
    return *s;
}

void PlayerPrefs::open(const std::string& path) { processStore() = std::make_unique<PreferenceStore>(path); }

}  // namespace zz
