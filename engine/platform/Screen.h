#pragma once

namespace zz {

// The size of the picture the game draws, in pixels. The window updates it every frame;
// headless runs keep the default so screen-centre rays and GUI layouts still make sense.
class Screen {
public:
    static int width();
    static int height();
    static void setSize(int width, int height);
    // Full screen as a setting: the windowed loop applies a change at the next frame.
    static bool fullScreen();
    static void setFullScreen(bool on);
};

}  // namespace zz
