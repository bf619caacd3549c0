#include "engine/core/Log.h"
#include <gtest/gtest.h>
#include <string>

namespace {
struct KeptLines {
    explicit KeptLines(size_t n) {
        zz::Log::clear();
        zz::Log::setKeptLines(n);
    }
    ~KeptLines() {
        zz::Log::setKeptLines(0);
        zz::Log::clear();
    }
};
}  // namespace

TEST(Log, KeepsEveryLineByDefault) {
    KeptLines all(0);
    for (int i = 0; i < 5000; ++i) zz::Log::write("line " + std::to_string(i));
    ASSERT_EQ(zz::Log::lines().size(), 5000u);
    EXPECT_EQ(zz::Log::lines().front(), "line 0");
}

// A game hour writes thousands of lines; a window keeps the latest and stays within bounds.
TEST(Log, AWindowKeepsTheLatestLinesWithinTwiceItsSize) {
    KeptLines window(100);
    for (int i = 0; i < 10000; ++i) {
        zz::Log::write("line " + std::to_string(i));
        const auto& lines = zz::Log::lines();
        ASSERT_LE(lines.size(), 200u) << i;
        ASSERT_GE(lines.size(), std::min<size_t>(100u, static_cast<size_t>(i + 1))) << i;
        ASSERT_EQ(lines.back(), "line " + std::to_string(i));
    }
    // The lines kept are the latest, in order.
    const auto& lines = zz::Log::lines();
    for (size_t k = 0; k < lines.size(); ++k)
        EXPECT_EQ(lines[k], "line " + std::to_string(10000 - lines.size() + k));
}
