/*
 * Checks that key names parse regardless of case, outer spaces and known aliases, come back in one
 * canonical spelling, and that bad names give an empty optional.
 */
#include "engine/input/KeyCode.h"

#include <gtest/gtest.h>

namespace zz {
namespace {

TEST(KeyCode, NamesRoundTripInCanonicalLowerCase) {
    struct Case {
        const char* written;
        const char* canonical;
    };
    const Case cases[] = {
        {"escape", "escape"},     {"Escape", "escape"},       {"ESC", "escape"},
        {"left shift", "left shift"}, {"LeftShift", "left shift"}, {"space", "space"},
        {"a", "a"},               {"Z", "z"},                 {"1", "1"},
        {"f1", "f1"},             {" i ", "i"},               {"mouse 0", "mouse 0"},
        {"Mouse 2", "mouse 2"},   {"mouse4", "mouse 4"},      {"return", "return"},
        {"enter", "return"},      {"none", "none"},
    };
    for (const Case& c : cases) {
        auto code = KeyCode::fromName(c.written);
        ASSERT_TRUE(code.has_value()) << c.written;
        EXPECT_EQ(code->name(), c.canonical) << c.written;
        // The canonical name must parse back to an equal code, so a stored name() can be read
        // again.
        EXPECT_EQ(KeyCode::fromName(code->name()), code) << c.written;
    }
}

TEST(KeyCode, UnknownNamesAreRejected) {
    // Mouse buttons run from 0 to 4, so "mouse 5" is out of range, and "mouse" alone lacks its
    // number. Nothing is guessed from a near miss such as "shiftt".
    for (const char* bad : {"", "   ", "mouse 5", "mouse", "mouse x", "not a key", "shiftt"})
        EXPECT_FALSE(KeyCode::fromName(bad).has_value()) << '"' << bad << '"';
}

TEST(KeyCode, PointerButtonsAreNotKeys) {
    KeyCode m = KeyCode::mouse(1);
    EXPECT_TRUE(m.isMouse());
    EXPECT_FALSE(m.isKey());
    EXPECT_EQ(m.mouseButton(), 1);
    KeyCode k = *KeyCode::fromName("c");
    EXPECT_TRUE(k.isKey());
    EXPECT_FALSE(k.isMouse());
}

}  // namespace
}  // namespace zz
