#pragma once
// Routines: C++20 coroutines run by the frame loop. A routine runs at once up to its first
// wait when started, then is resumed at most once per frame in the routine phase (or right
// after a physics step when it waits for one). It belongs to the behaviour that started it
// and ends when that behaviour is destroyed or its object becomes inactive.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace zz {

class Behaviour;

// What a suspended routine waits for.
struct RoutineWait {
    enum class Kind : uint8_t { NextFrame, GameSeconds, RealSeconds, Until, PhysicsStep, Routine };
    Kind kind = Kind::NextFrame;
    double until = 0.0;                 // game or real time to resume at
    std::function<bool()> condition;    // for Until
    uint64_t routineId = 0;             // for Routine: resume when that routine has ended
};

class Routine {
public:
    struct promise_type {
        RoutineWait wait;
        int64_t suspendedFrame = -1;
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : _handle(h) {}
    Routine(Routine&& o) noexcept : _handle(o._handle) { o._handle = {}; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    ~Routine();

    Handle release() {
        auto h = _handle;
        _handle = {};
        return h;
    }
    bool valid() const { return static_cast<bool>(_handle); }

private:
    Handle _handle;
};

// Identifies one running routine; stale or empty handles are harmless to stop.
struct RoutineHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

namespace detail {
// Every awaitable records its wait in the promise and suspends.
struct WaitAwaiter {
    RoutineWait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};
inline WaitAwaiter makeWait(RoutineWait::Kind kind) {
    WaitAwaiter a;
    a.wait.kind = kind;
    return a;
}
}  // namespace detail

// co_await zz::nextFrame();
inline detail::WaitAwaiter nextFrame() { return detail::makeWait(RoutineWait::Kind::NextFrame); }
// co_await zz::waitForSeconds(2.0f);  game time, halted while the time scale is 0
detail::WaitAwaiter waitForSeconds(float seconds);
// co_await zz::waitForSecondsRealtime(0.02f);
detail::WaitAwaiter waitForSecondsRealtime(float seconds);
// co_await zz::waitUntil([&] { return ready; });
inline detail::WaitAwaiter waitUntil(std::function<bool()> condition) {
    detail::WaitAwaiter a = detail::makeWait(RoutineWait::Kind::Until);
    a.wait.condition = std::move(condition);
    return a;
}
// co_await zz::waitForPhysicsStep();
inline detail::WaitAwaiter waitForPhysicsStep() { return detail::makeWait(RoutineWait::Kind::PhysicsStep); }
// co_await zz::waitForRoutine(handle);  resumes once that routine has ended
inline detail::WaitAwaiter waitForRoutine(RoutineHandle h) {
    detail::WaitAwaiter a = detail::makeWait(RoutineWait::Kind::Routine);
    a.wait.routineId = h.id;
    return a;
}

}  // namespace zz
