#pragma once
#include <cstdint>

namespace zz {

// The clocks of the world. Game time is scaled by the time scale; inside a physics step and
// its callbacks the frame time is the step length and "now" is that step's time.
struct Clock {
    double time = 0.0;           // game seconds since start
    double fixedTime = 0.0;      // game time of the latest physics step
    double realTime = 0.0;       // unscaled seconds since start
    double levelLoadTime = 0.0;  // game time when the current scene was loaded
    float deltaTime = 0.0f;      // frame time seen by the current phase
    float frameDeltaTime = 0.0f; // scaled time of this frame
    float unscaledDeltaTime = 0.0f;
    float timeScale = 1.0f;
    float fixedDeltaTime = 0.02f;
    int64_t frameCount = 0;
    bool inFixedStep = false;
};

// Game code reads the running world's clock through these.
class Time {
public:
    static float deltaTime();
    static float unscaledDeltaTime();
    static float time();  // "now": the step's time inside a physics step
    static float timeSinceLevelLoad();
    static float realtimeSinceStartup();
    static float fixedDeltaTime();
    static void setFixedDeltaTime(float step);
    static float timeScale();
    static void setTimeScale(float scale);
    static int64_t frameCount();
    static bool inFixedStep();
};

}  // namespace zz
