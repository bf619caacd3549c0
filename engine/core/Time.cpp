/*
 * Static access to the current world's clock, looked up anew on each call. Without a world,
 * getters return fixed defaults and setters do nothing.
 */
#include "engine/core/Time.h"
#include "engine/core/World.h"

namespace zz {

namespace {
Clock* clock() {
    World* w = World::current();
    return w ? &w->clock() : nullptr;
}
}  // namespace

float Time::deltaTime() { return clock() ? clock()->deltaTime : 0.0f; }
float Time::unscaledDeltaTime() { return clock() ? clock()->unscaledDeltaTime : 0.0f; }
float Time::time() {
    Clock* c = clock();
    if (!c) return 0.0f;
    // Narrowed to float only on return; the clock itself accumulates in double.
    return static_cast<float>(c->inFixedStep ? c->fixedTime : c->time);
}
float Time::timeSinceLevelLoad() {
    Clock* c = clock();
    // Subtracts in double before narrowing, which keeps small differences exact late in a long
    // run: 15.0 with a load at 12.0 gives 3.0.
    return c ? static_cast<float>((c->inFixedStep ? c->fixedTime : c->time) - c->levelLoadTime) : 0.0f;
}
float Time::realtimeSinceStartup() { return clock() ? static_cast<float>(clock()->realTime) : 0.0f; }
float Time::fixedDeltaTime() { return clock() ? clock()->fixedDeltaTime : 0.02f; }
void Time::setFixedDeltaTime(float step) {
    // A step of zero or less is ignored and the old one stays.
    if (Clock* c = clock(); c && step > 0.0f) c->fixedDeltaTime = step;
}
float Time::timeScale() { return clock() ? clock()->timeScale : 1.0f; }
void Time::setTimeScale(float scale) {
    // Negative scales become zero.
    if (Clock* c = clock()) c->timeScale = scale < 0.0f ? 0.0f : scale;
}
int64_t Time::frameCount() { return clock() ? clock()->frameCount : 0; }
bool Time::inFixedStep() { return clock() && clock()->inFixedStep; }

}  // namespace zz
