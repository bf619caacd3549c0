/*
 * Keeps one process-wide quit flag that stays set until cleared; repeated requests while it is set
 * log nothing.
 */
#include "engine/scene/Application.h"
#include "engine/core/Log.h"

namespace zz {

namespace {
bool g_quit = false;
}

void Application::quit() {
    if (!g_quit) Log::write("Application quit requested");
    g_quit = true;
}
bool Application::quitRequested() { return g_quit; }
void Application::clearQuit() { g_quit = false; }

}  // namespace zz
