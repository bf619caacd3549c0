#pragma once
#include "engine/core/Handle.h"
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zz {

class Behaviour;

// Delayed and repeating calls of a behaviour's no-argument receivers, in game time.
class TimerQueue {
public:
    void add(Behaviour& owner, std::string_view name, double at, float interval, bool repeating);
    void cancel(const Behaviour& owner, std::string_view name);
    void cancelAll(const Behaviour& owner);
    bool pending(const Behaviour& owner, std::string_view name) const;
    // Calls every timer due at game time `now`, at most once per timer per frame.
    void run(double now);

private:
    struct Timer {
        Handle<Behaviour> owner;
        const Behaviour* ownerKey;
        std::string name;
        double next;
        float interval;
        bool repeating;
        bool cancelled = false;
    };
    std::vector<Timer> _timers;
};

}  // namespace zz
