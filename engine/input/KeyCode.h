#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zz {

// A key or pointer button as designers name it in scene files and bindings:
// lower-case names such as "escape", "left shift", "space", "a", "1", "f1",
// and "mouse 0" .. "mouse 4" for the pointer buttons. Keyboard keys are physical
// positions (scancodes), so "w" stays under the left hand on every layout.
struct KeyCode {
    static constexpr int32_t None = 0;
    static constexpr int32_t MouseBase = 1000;  // "mouse N" is MouseBase + N
    static constexpr int MouseButtonCount = 5;

    int32_t value = None;

    constexpr KeyCode() = default;
    constexpr explicit KeyCode(int32_t v) : value(v) {}
    static constexpr KeyCode mouse(int button) { return KeyCode(MouseBase + button); }

    bool isMouse() const { return value >= MouseBase && value < MouseBase + MouseButtonCount; }
    int mouseButton() const { return value - MouseBase; }
    bool isKey() const { return value > None && value < MouseBase; }
    explicit operator bool() const { return value != None; }
    bool operator==(const KeyCode&) const = default;

    // Parses a key name (case and surrounding blanks ignored); nothing for unknown names.
    static std::optional<KeyCode> fromName(std::string_view name);
    // The canonical lower-case name; "none" for KeyCode().
    std::string name() const;
};

}  // namespace zz
