#pragma once
#include <memory>
#include <string>

struct SDL_Window;

namespace zz {

// Which kind of OpenGL context the window carries. Desktop builds use 3.3 core; phones (and
// the --gles flag) use OpenGL ES 3.0, so every shader has to compile for both.
enum class GraphicsApi { OpenGL33, OpenGLES30 };

struct WindowSettings {
    std::string title = "Zazaredu";
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool resizable = true;
    bool hidden = false;  // tests draw into a window nobody looks at
    bool vsync = true;
    GraphicsApi api = GraphicsApi::OpenGL33;
};

// An SDL window with its GL context made current. With no display (CI, servers) SDL's
// offscreen driver provides the context through EGL, so the same code renders and reads back.
class Window {
public:
    // Returns null and fills `error` when neither the normal nor the offscreen driver works.
    static std::unique_ptr<Window> create(const WindowSettings& settings, std::string* error = nullptr);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Size of the drawable in pixels (what the renderer fills and the screen size reports).
    int width() const;
    int height() const;
    GraphicsApi api() const { return _api; }
    const std::string& videoDriver() const { return _videoDriver; }

    bool fullscreen() const { return _fullscreen; }
    void setFullscreen(bool on);
    // 1 waits for one vertical blank per swap, 0 for none. Drivers that refuse keep their own.
    void setSwapInterval(int interval);
    int swapInterval() const { return _swapInterval; }

    // Cursor visibility and lock. Harmless where there is no pointer (offscreen, phones).
    void setCursorVisible(bool visible);
    void setCursorLocked(bool locked);
    bool cursorVisible() const { return _cursorVisible; }
    bool cursorLocked() const { return _cursorLocked; }

    void makeCurrent();
    void swap();
    SDL_Window* sdlWindow() const { return _window; }

    // Counts contexts created in this process. GPU objects remember the serial they were made
    // under, so a resource outliving its context is re-created instead of used dangling.
    static int currentContextSerial();
    // Serial of the context that is alive now, 0 when no window exists.
    static int liveContextSerial();

private:
    Window() = default;
    static std::unique_ptr<Window> createOnce(const WindowSettings& settings, std::string* error);
    SDL_Window* _window = nullptr;
    void* _context = nullptr;
    int _serial = 0;
    GraphicsApi _api = GraphicsApi::OpenGL33;
    std::string _videoDriver;
    bool _fullscreen = false;
    int _swapInterval = 1;
    bool _cursorVisible = true;
    bool _cursorLocked = false;
};

}  // namespace zz
