/*
 * Holds the picture size and the full-screen wish for the whole process; sizes below 1 become 1,
 * so an aspect ratio never divides by zero.
 */
#include "engine/platform/Screen.h"

#include <algorithm>

namespace zz {
namespace {
int g_width = 1280;
int g_height = 720;
bool g_fullScreen = false;
}  // namespace

int Screen::width() { return g_width; }
int Screen::height() { return g_height; }

void Screen::setSize(int width, int height) {
    g_width = std::max(width, 1);
    g_height = std::max(height, 1);
}

}  // namespace zz

namespace zz {
bool Screen::fullScreen() { return g_fullScreen; }
void Screen::setFullScreen(bool on) { g_fullScreen = on; }
}  // namespace zz
