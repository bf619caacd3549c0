// Routines: started at once up to the first wait, resumed once per frame, ended by destruction
// and deactivation but not by switching the component off; waits in game and real time.
#include "engine/core/Fields.h"
#include "engine/core/RoutineScheduler.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include <gtest/gtest.h>

namespace {

// Coroutine bodies count into plain fields, and the tests read those fields between frames to see
// how far each body has run. The fixture makes a world with one runner; a test starts a routine on
// it, from a routine object or a registered name, and then steps the world by whole frames. The
// last two tests treat delayed and repeated calls by name in the same way. The time scale is
// shared beyond a single world, so tests that set it to zero put it back to one.
class Runner : public zz::Behaviour {
    ZZ_COMPONENT(Runner, zz::Behaviour)
    int steps = 0;
    // Tick and TickBy add to the same total, so amounts as far apart as 1 and 100 show which of
    // them ran.
    int named = 0;
    bool flag = false;

    // Makes n waits and n + 1 increments; the last one, after the loop, shows that the body ran to
    // its end. With n = 3, steps is 1 at the start and 4 after the third frame.
    zz::Routine countFrames(int n) {
        for (int i = 0; i < n; ++i) {
            ++steps;
            co_await zz::nextFrame();
        }
        ++steps;
    }
    zz::Routine gameWait(float s) {
        steps = 1;
        co_await zz::waitForSeconds(s);
        steps = 2;
    }
    zz::Routine realWait(float s) {
        steps = 1;
        co_await zz::waitForSecondsRealtime(s);
        steps = 2;
    }
    zz::Routine untilFlag() {
        // The condition reads the field through this at each check, so setting flag from outside
        // ends the wait.
        co_await zz::waitUntil([this] { return flag; });
        steps = 99;
    }
    // Never finishes by itself, so a test that sees it end knows that something stopped it.
    zz::Routine Tick() {
        for (;;) {
            ++named;
            co_await zz::nextFrame();
        }
    }
    zz::Routine TickBy(int amount) {
        for (;;) {
            named += amount;
            co_await zz::nextFrame();
        }
    }
};
ZZ_DEFINE_COMPONENT(Runner) {
    type.routine("Tick", &Runner::Tick);
    type.routine("TickBy", &Runner::TickBy);
}

struct Fixture : ::testing::Test {
    zz::World world;
    // Must stay below world, which has to exist before the runner is made in it.
    Runner* r = world.createGameObject("runner")->addComponent<Runner>();
    void frames(int n, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i) world.runFrame(dt);
    }
};

using Routines = Fixture;

TEST_F(Routines, RunAtOnceUpToTheFirstWaitThenOncePerFrame) {
    r->startRoutine(r->countFrames(3));
    EXPECT_EQ(r->steps, 1) << "the body before the first wait ran inside startRoutine";
    frames(1);
    EXPECT_EQ(r->steps, 2);
    frames(1);
    EXPECT_EQ(r->steps, 3);
    // Only the first of these frames has work to do; the rest show that a finished routine is
    // dropped and not resumed.
    frames(5);
    EXPECT_EQ(r->steps, 4);
    EXPECT_EQ(world.routines().count(), 0u);
}

TEST_F(Routines, GameTimeWaitHaltsAtTimeScaleZeroRealTimeWaitDoesNot) {
    Runner* real = world.createGameObject("real")->addComponent<Runner>();
    r->startRoutine(r->gameWait(0.5f));
    real->startRoutine(real->realWait(0.5f));
    zz::Time::setTimeScale(0.0f);
    // Sixty frames hand the world one second in all, twice the real-time wait, while scaled time
    // gains nothing.
    frames(60);
    EXPECT_EQ(r->steps, 1) << "paused game time never reaches the end of the wait";
    EXPECT_EQ(real->steps, 2);
    zz::Time::setTimeScale(1.0f);
    // 29 frames make about 0.483 s, short of the 0.5 s wait, and two more make about 0.517 s.
    // Frame 30 is not checked, as rounding of the summed steps could put it on either side.
    frames(29);
    EXPECT_EQ(r->steps, 1);
    frames(2);
    EXPECT_EQ(r->steps, 2);
}

TEST_F(Routines, ZeroWaitResumesInTheNextFrame) {
    r->startRoutine(r->gameWait(0.0f));
    EXPECT_EQ(r->steps, 1);
    frames(1);
    EXPECT_EQ(r->steps, 2);
}

TEST_F(Routines, WaitUntilChecksOncePerFrame) {
    r->startRoutine(r->untilFlag());
    frames(3);
    EXPECT_EQ(r->steps, 0);
    r->flag = true;
    frames(1);
    EXPECT_EQ(r->steps, 99);
}

TEST_F(Routines, EndWhenTheObjectIsDeactivatedAndStayEndedAfterReactivation) {
    r->startRoutine(r->countFrames(100));
    frames(2);
    const int before = r->steps;
    r->gameObject().setActive(false);
    frames(3);
    r->gameObject().setActive(true);
    frames(3);
    EXPECT_EQ(r->steps, before);
    EXPECT_EQ(world.routines().count(), 0u);
}

TEST_F(Routines, EndWhenTheComponentIsDestroyed) {
    zz::RoutineHandle h = r->startRoutine(r->countFrames(100));
    frames(1);
    world.destroy(r);
    frames(1);  // destruction at the end of this frame
    // The world is asked and not the runner, because r points to a destroyed component by now.
    EXPECT_FALSE(world.routines().running(h));
    EXPECT_EQ(world.routines().count(), 0u);
}

TEST_F(Routines, KeepRunningWhenOnlyTheComponentIsSwitchedOff) {
    r->startRoutine(r->countFrames(3));
    r->setEnabled(false);
    frames(5);
    EXPECT_EQ(r->steps, 4);
}

TEST_F(Routines, StopByNameStopsEveryInstanceOfThatNameOnly) {
    r->startRoutine("Tick");
    r->startRoutine("Tick");
    r->startRoutine("TickBy", 100);
    // Two Ticks and one TickBy add 1 + 1 + 100 at the start and again in each frame: 102, then
    // 204. With "Tick" stopped only 100 is added, giving 304, so the name must match whole and not
    // as a prefix of "TickBy".
    EXPECT_EQ(r->named, 102);
    frames(1);
    EXPECT_EQ(r->named, 204);
    r->stopRoutine("Tick");
    frames(1);
    EXPECT_EQ(r->named, 304);
    r->stopRoutine("NotRunning");  // harmless
    r->stopRoutine(std::string_view("TickBy"));
    frames(1);
    EXPECT_EQ(r->named, 304);
}

TEST_F(Routines, StopByHandleAndStaleHandlesAreHarmless) {
    zz::RoutineHandle a = r->startRoutine(r->countFrames(100));
    zz::RoutineHandle b = r->startRoutine("Tick");
    r->stopRoutine(a);
    frames(2);
    // The 1 comes from the part run at the start; the stop came before the first frame could add
    // more.
    EXPECT_EQ(r->steps, 1);
    EXPECT_FALSE(r->isRoutineRunning(a));
    EXPECT_TRUE(r->isRoutineRunning(b));
    r->stopRoutine(a);
    r->stopRoutine(zz::RoutineHandle{});
    r->stopAllRoutines();
    EXPECT_FALSE(r->isRoutineRunning(b));
}

TEST_F(Routines, NamedRoutineWithWrongArgumentKindIsNotStarted) {
    EXPECT_FALSE(r->startRoutine("TickBy", 1.5f));
    EXPECT_FALSE(r->startRoutine("Missing"));
    // Both refusals happen before any of the body runs, since TickBy adds to named ahead of its
    // first wait.
    EXPECT_EQ(r->named, 0);
}

TEST_F(Routines, CannotStartOnAnInactiveObject) {
    r->gameObject().setActive(false);
    // Calling countFrames only creates the routine; its body begins inside startRoutine, so a
    // refused start leaves steps at 0.
    EXPECT_FALSE(r->startRoutine(r->countFrames(2)));
    EXPECT_EQ(r->steps, 0);
}

class Caller : public zz::Behaviour {
    ZZ_COMPONENT(Caller, zz::Behaviour)
    int calls = 0;
    void Ping() { ++calls; }
};
ZZ_DEFINE_COMPONENT(Caller) { type.message("Ping", &Caller::Ping); }

TEST(TimedCalls, OnceAfterADelayRepeatedAtAnIntervalAndCancelled) {
    zz::World w;
    auto* once = w.createGameObject()->addComponent<Caller>();
    auto* rep = w.createGameObject()->addComponent<Caller>();
    once->invoke("Ping", 0.5f);
    rep->invokeRepeating("Ping", 0.1f, 0.2f);  // at 0.1, 0.3, 0.5, 0.7, 0.9
    EXPECT_TRUE(rep->isInvoking("Ping"));
    for (int i = 0; i < 100; ++i) w.runFrame(0.01f);  // up to t = 1.0
    EXPECT_EQ(once->calls, 1);
    // The next repeat would be due at 1.1, past the end of the loop, and the 50 frames after the
    // cancel would have reached it.
    EXPECT_EQ(rep->calls, 5);
    rep->cancelInvoke("Ping");
    EXPECT_FALSE(rep->isInvoking("Ping"));
    for (int i = 0; i < 50; ++i) w.runFrame(0.01f);
    EXPECT_EQ(rep->calls, 5);
}

TEST(TimedCalls, HaltWhilePausedAndEndWithTheObject) {
    zz::World w;
    auto* c = w.createGameObject()->addComponent<Caller>();
    c->invokeRepeating("Ping", 0.0f, 0.1f);
    zz::Time::setTimeScale(0.0f);
    for (int i = 0; i < 10; ++i) w.runFrame(0.1f);
    EXPECT_EQ(c->calls, 1) << "due at once, then game time stands still";
    zz::Time::setTimeScale(1.0f);
    c->gameObject().setActive(false);
    // These frames cover a second of game time, enough for about ten more calls if the repeat had
    // outlived the deactivation.
    for (int i = 0; i < 10; ++i) w.runFrame(0.1f);
    EXPECT_EQ(c->calls, 1);
    EXPECT_FALSE(c->isInvoking("Ping"));
}

}  // namespace
