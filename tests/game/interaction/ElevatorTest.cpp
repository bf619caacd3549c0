/*
 * Checks how a switch drives an elevator car and what it tells the player without the card. A rig
 * builds a car with two one-second clips, and each test adds switches whose fields are read by
 * name, as a level load would do. A call through the switch changes the car's floor and starts a
 * clip, so the tests read both from the car. The car has to exist before a switch is made, because
 * the switch finds it by name.
 */
#include "InteractionRig.h"
#include "game/interaction/Elevator.h"
#include "game/interaction/ElevatorSwitch.h"
#include <gtest/gtest.h>

using interactiontest::InteractionRig;
using interactiontest::makeLine;
using interactiontest::stillClip;
using interactiontest::textOf;

namespace {

struct ElevatorRig : InteractionRig {
    ElevatorRig() {
        zz::GameObject* car = world.createGameObject("Car");
        auto* anim = car->addComponent<zz::Animation>();
        anim->addClip(stillClip("up", 1.0f), "up");
        anim->addClip(stillClip("down", 1.0f), "down");
        elevator = car->addComponent<game::Elevator>();
        text = makeLine(world, "Elevator Text");
        frame();
    }
    // Fields are read first and references resolved afterwards, which turns the names "Car" and
    // "Elevator Text" into links to objects the constructor already made. The result of findField
    // is used unchecked, so each key here must name a real field of the switch.
    game::ElevatorSwitch* makeSwitch(int floor, bool inside) {
        zz::GameObject* o = world.createGameObject("Switch");
        auto* s = o->addComponent<game::ElevatorSwitch>();
        nlohmann::json fields = {{"_elevator", "Car"}, {"_upClip", "up"}, {"_downClip", "down"},
                                 {"_currentFloor", floor}, {"_isOnElevator", inside}, {"_interactText", "Elevator Text"}};
        zz::LoadContext ctx;
        for (auto& [name, value] : fields.items()) s->type().findField(name)->read(*s, value, ctx);
        ctx.resolveReferences([&](std::string_view name) { return world.find(name); });
        return s;
    }
    const char* playing() const {
        auto* anim = elevator->animation();
        if (anim->isPlaying("up")) return "up";
        if (anim->isPlaying("down")) return "down";
        return "";
    }
    game::Elevator* elevator = nullptr;
    zz::GameObject* text = nullptr;
};

struct CallCase {
    const char* name;
    bool inside;
    int switchFloor;
    int carFloor;
    int carAfter;
    const char* clip;
};

class ElevatorCall : public ::testing::TestWithParam<CallCase> {};

TEST_P(ElevatorCall, OnePressMovesTheCarOneFloor) {
    const CallCase c = GetParam();
    ElevatorRig rig;
    rig.elevator->setCurrentFloor(c.carFloor);
    game::ElevatorSwitch* s = rig.makeSwitch(c.switchFloor, c.inside);
    rig.frame();
    s->Call();
    EXPECT_EQ(rig.elevator->CurrentFloor(), c.carAfter);  // as the ride starts
    EXPECT_STREQ(rig.playing(), c.clip);
}

// For an inside switch the floor of the car decides: from 0 it goes down to -1, from 1 down to 0,
// and from -1 up to 0. A landing switch brings the car to its own floor, so equal floors start no
// clip.
INSTANTIATE_TEST_SUITE_P(Elevator, ElevatorCall,
                         ::testing::Values(CallCase{"InsideAtGroundGoesDown", true, 0, 0, -1, "down"},
                                           CallCase{"InsideBelowGroundGoesUp", true, 0, -1, 0, "up"},
                                           CallCase{"InsideOnFirstGoesDown", true, 0, 1, 0, "down"},
                                           CallCase{"LandingAboveTheCarCallsItUp", false, 0, -1, 0, "up"},
                                           CallCase{"LandingBelowTheCarCallsItDown", false, -1, 0, -1, "down"},
                                           CallCase{"LandingWhereTheCarIsDoesNothing", false, 0, 0, 0, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// The floor changes when a ride starts, so it reads -1 at once. Ten frames later the one-second
// clip still runs and the press is ignored; 60 frames after the first press it is over and the car
// goes back to 0.
TEST(Elevator, APressDuringARideDoesNothing) {
    ElevatorRig rig;
    game::ElevatorSwitch* inside = rig.makeSwitch(0, true);
    rig.frame();
    inside->Call();
    rig.frames(10);
    inside->Call();
    EXPECT_EQ(rig.elevator->CurrentFloor(), -1);
    rig.frames(50);
    inside->Call();
    EXPECT_EQ(rig.elevator->CurrentFloor(), 0);
}

TEST(Elevator, WithoutTheCardTheSwitchSaysSoForTwoSeconds) {
    ElevatorRig rig;
    game::ElevatorSwitch* s = rig.makeSwitch(0, false);
    rig.frame();
    s->Locked();
    EXPECT_EQ(textOf(rig.text), "Need Elevator Card. Go to find it!");
    // The line is still opaque after 60 frames and has faded out after 170, which brackets the two
    // seconds plus the fade.
    rig.frames(60);
    EXPECT_GT(interactiontest::opacity(rig.text), 0.99f);
    rig.frames(110);
    EXPECT_LT(interactiontest::opacity(rig.text), 0.01f);
}

}  // namespace
