/*
 * Opens an SDL window with a GL context and wraps the calls made on it. Creation runs in steps:
 * video subsystem, context attributes, window, context, swap interval; a failure on the normal
 * driver leads to one more try on "offscreen". Two process-wide serials tell which context is
 * newest and which is alive.
 */
#include "engine/platform/Window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>

namespace zz {
namespace {

// The first context gets serial 1 and makes 1 the live one; destroying it sets the live serial to
// 0, and the next context gets 2, so a number never returns.
int g_contextSerial = 0;
int g_liveSerial = 0;

void setError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

// Brings up SDL's video subsystem. A machine without X11 or Wayland has no usable default
// driver, so fall back to "offscreen", which still offers GL through EGL.
bool initVideo(std::string* error) {
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    // The text is copied here because the second attempt overwrites SDL's error message.
    std::string first = SDL_GetError();
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    setError(error, "video init failed: " + first + "; offscreen: " + SDL_GetError());
    return false;
}

// Must run before SDL_CreateWindow, since SDL picks the window's pixel format from these
// attributes. The reset drops what an earlier attempt left behind.
void setContextAttributes(GraphicsApi api) {
    SDL_GL_ResetAttributes();
    if (api == GraphicsApi::OpenGLES30) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    } else {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
}

}  // namespace

std::unique_ptr<Window> Window::create(const WindowSettings& settings, std::string* error) {
    std::string firstError;
    if (auto window = createOnce(settings, &firstError)) return window;
    // A display that cannot give this kind of context (a remote X server without GLX, say):
    // try once more without it.
    const char* driver = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    // The first attempt already ended on "offscreen", so a retry would only repeat the same
    // failure.
    if (driver && std::string(driver) == "offscreen") {
        setError(error, firstError);
        return nullptr;
    }
    // SDL reads this hint when the video subsystem starts, so the retry depends on the failed
    // attempt having given back its reference to the subsystem.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    std::string secondError;
    if (auto window = createOnce(settings, &secondError)) return window;
    setError(error, firstError + "; offscreen: " + secondError);
    return nullptr;
}

std::unique_ptr<Window> Window::createOnce(const WindowSettings& settings, std::string* error) {
    if (!initVideo(error)) return nullptr;
    setContextAttributes(settings.api);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (settings.hidden) flags |= SDL_WINDOW_HIDDEN;

    std::unique_ptr<Window> window(new Window());
    window->_api = settings.api;
    window->_fullscreen = settings.fullscreen;
    window->_window = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       settings.width, settings.height, flags);
    // The destructor quits the subsystem only when there is a window, so this path has to release
    // the reference taken by initVideo itself.
    if (!window->_window) {
        setError(error, std::string("window creation failed: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    window->_videoDriver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    window->_context = SDL_GL_CreateContext(window->_window);
    if (!window->_context) {
        setError(error, std::string(settings.api == GraphicsApi::OpenGLES30 ? "OpenGL ES 3.0" : "OpenGL 3.3 core") +
                            " context creation failed: " + SDL_GetError());
        return nullptr;  // the destructor closes the window and the subsystem
    }
    // Counted only once the context exists, so a failed attempt uses up no serial.
    ++g_contextSerial;
    g_liveSerial = g_contextSerial;
    window->_serial = g_contextSerial;
    SDL_GL_MakeCurrent(window->_window, window->_context);
    // The interval belongs to the current context, hence after SDL_GL_MakeCurrent.
    window->setSwapInterval(settings.vsync ? 1 : 0);
    return window;
}

// Gives back the cursor, then the context, the window and last the subsystem they depend on. The
// live serial is cleared only if it is still this window's, because a newer window may have taken
// it over.
Window::~Window() {
    if (_cursorLocked) SDL_SetRelativeMouseMode(SDL_FALSE);
    if (!_cursorVisible) SDL_ShowCursor(SDL_ENABLE);
    if (_context) {
        SDL_GL_DeleteContext(_context);
        if (g_liveSerial == _serial) g_liveSerial = 0;
    }
    if (_window) {
        SDL_DestroyWindow(_window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

// Asks for the drawable, not the window size: on a high-DPI display a 1280 wide window may have
// 2560 pixels.
int Window::width() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(_window, &w, &h);
    return w;
}

int Window::height() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(_window, &w, &h);
    return h;
}

// The flag changes only when SDL accepts the switch, so it keeps telling the real state.
void Window::setFullscreen(bool on) {
    if (SDL_SetWindowFullscreen(_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) _fullscreen = on;
}

void Window::setSwapInterval(int interval) {
    // After a refusal the interval really in force is read back.
    if (SDL_GL_SetSwapInterval(interval) == 0) _swapInterval = interval;
    else _swapInterval = SDL_GL_GetSwapInterval();
}

void Window::setCursorVisible(bool visible) {
    _cursorVisible = visible;
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

// Relative mode hides the pointer and reports motion without screen edges stopping it.
void Window::setCursorLocked(bool locked) {
    _cursorLocked = locked;
    SDL_SetRelativeMouseMode(locked ? SDL_TRUE : SDL_FALSE);
}

void Window::makeCurrent() { SDL_GL_MakeCurrent(_window, _context); }

void Window::swap() { SDL_GL_SwapWindow(_window); }

int Window::currentContextSerial() { return g_contextSerial; }

int Window::liveContextSerial() { return g_liveSerial; }

}  // namespace zz
