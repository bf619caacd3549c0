#pragma once
// The persistent key-value store of player preferences and progress (checkpoints, cleared
// waves, owned weapons). Integers, floats and strings by key, kept in one JSON file under the
// user's data directory. Every change is written through at once (temporary file, flush, fsync,
// rename), so a value that was set survives a crash or kill of the game at any later moment.
// A damaged or unreadable file is reported once in the log, kept aside under another name, and
// the store starts empty; nothing here throws.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace zz {

class PreferenceStore {
public:
    using Value = std::variant<int32_t, float, std::string>;

    // Opens the store kept in `path` (created on the first write). An empty path keeps the
    // store in memory only (a replay must neither read nor change the player's own store).
    explicit PreferenceStore(std::string path);
    // $XDG_DATA_HOME/zazaredu/prefs.json, else ~/.local/share/zazaredu/prefs.json.
    static std::string defaultPath();

    const std::string& path() const { return _path; }

    // Empty, or why the file at `path` is plainly not a preference store (a folder, a device, a
    // huge file, a text that is no store of ours). Such a file is never moved aside or written over.
    static std::string notAStore(const std::string& path);
    // True when the file at path() was not a store: nothing is written to it.
    bool refused() const { return _refused; }

    int32_t getInt(std::string_view key, int32_t defaultValue = 0) const;
    float getFloat(std::string_view key, float defaultValue = 0.0f) const;
    std::string getString(std::string_view key, std::string_view defaultValue = {}) const;
    void setInt(std::string_view key, int32_t value);
    void setFloat(std::string_view key, float value);
    void setString(std::string_view key, std::string_view value);
    bool hasKey(std::string_view key) const;
    void deleteKey(std::string_view key);
    void deleteAll();
    // Writes the file now; false (and one log line) when it cannot be written.
    bool save();

    const std::map<std::string, Value, std::less<>>& values() const { return _values; }

private:
    void loadFile();
    void set(std::string_view key, Value value);
    bool writeFile();

    std::string _path;
    std::map<std::string, Value, std::less<>> _values;
    bool _writeFailureLogged = false;
    bool _refused = false;
};

// Game code's store: one per process, opened on first use at the default path unless the
// application pointed it elsewhere first (the --prefs flag, tests).
class PlayerPrefs {
public:
    static PreferenceStore& store();
    // Replaces the process-wide store with the one kept in `path` (empty: in memory only).
    static void open(const std::string& path);

    static int32_t getInt(std::string_view key, int32_t defaultValue = 0) { return store().getInt(key, defaultValue); }
    static float getFloat(std::string_view key, float defaultValue = 0.0f) {
        return store().getFloat(key, defaultValue);
    }
    static std::string getString(std::string_view key, std::string_view defaultValue = {}) {
        return store().getString(key, defaultValue);
    }
    static void setInt(std::string_view key, int32_t value) { store().setInt(key, value); }
    static void setFloat(std::string_view key, float value) { store().setFloat(key, value); }
    static void setString(std::string_view key, std::string_view value) { store().setString(key, value); }
    static bool hasKey(std::string_view key) { return store().hasKey(key); }
    static void deleteKey(std::string_view key) { store().deleteKey(key); }
    static void deleteAll() { store().deleteAll(); }
    static bool save() { return store().save(); }
};

}  // namespace zz
