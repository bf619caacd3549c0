#pragma once
#include "engine/core/Routine.h"
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zz {

class Behaviour;
class World;

// Owns every running routine and resumes them at the points of the frame they wait for.
class RoutineScheduler {
public:
    explicit RoutineScheduler(World& world) : _world(world) {}
    ~RoutineScheduler();

    RoutineHandle start(Behaviour& owner, Routine routine, std::string_view name);
    void stop(RoutineHandle handle);
    void stopNamed(const Behaviour& owner, std::string_view name);
    void stopAll(const Behaviour& owner);
    bool running(RoutineHandle handle) const;
    size_t count() const { return _entries.size(); }

    // The routine phase of a frame: every routine whose wait is over runs to its next wait.
    void resumeFrame();
    // Right after a physics step and its callbacks.
    void resumeAfterPhysicsStep();

private:
    struct Entry {
        uint64_t id;
        const Behaviour* owner;
        std::string name;
        Routine::Handle handle;
        bool stopped = false;
        bool executing = false;
    };
    bool ready(const Entry& e, bool physicsStep) const;
    void resume(Entry& e);
    void collect();
    Entry* findEntry(uint64_t id) const;

    World& _world;
    std::vector<std::unique_ptr<Entry>> _entries;
    uint64_t _nextId = 1;
    int _passDepth = 0;
};

}  // namespace zz
