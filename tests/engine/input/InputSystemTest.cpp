/*
 * Runs whole World frames and checks when a component sees input. Input is a system of the World
 * whose press edges last for one runFrame(); the probe records what the static accessors return in
 * fixedUpdate() and update(). Time left over from one frame is carried into the next, so the
 * number of physics steps depends on the frames before. The static accessors and Cursor go to the
 * current world, which the last test switches by creating and destroying one.
 */
#include "engine/input/Input.h"

#include "engine/core/Fields.h"
#include "engine/core/World.h"

#include <gtest/gtest.h>

namespace zz {

// Records what "Jump" and "Horizontal" read in each physics step and frame update.
class InputProbe : public Behaviour {
    ZZ_COMPONENT(InputProbe, Behaviour)
    void fixedUpdate() override { steps.push_back(Input::getButtonDown("Jump")); }
    void update() override {
        updates.push_back(Input::getButtonDown("Jump"));
        horizontal.push_back(Input::getAxis("Horizontal"));
    }
    std::vector<bool> steps, updates;
    std::vector<float> horizontal;
};

ZZ_DEFINE_COMPONENT(InputProbe) {}

namespace {

TEST(InputSystem, APressIsSeenByEveryPhysicsStepOfItsFrameAndOnlyThen) {
    World world;
    InputProbe* probe = world.createGameObject("probe")->addComponent<InputProbe>();
    world.clock().fixedDeltaTime = 0.02f;
    Input& input = world.system<Input>();
    ASSERT_TRUE(input.bindingsError().empty()) << input.bindingsError();

    input.script().setButton("Jump", true);
    world.runFrame(0.05f);  // two physics steps
    EXPECT_EQ(probe->steps, (std::vector<bool>{true, true}));
    input.script().setButton("Jump", false);
    // 0.01 s is left from the first frame: 0.01 + 0.05 = 0.06, three steps of 0.02.
    world.runFrame(0.05f);  // three physics steps
    EXPECT_EQ(probe->steps, (std::vector<bool>{true, true, false, false, false}));
    EXPECT_EQ(probe->updates, (std::vector<bool>{true, false}));
    input.script().setButton("Jump", true);
    // 0.005 s is less than one step, so only update() sees this press. The next frame has 0.055 s
    // and runs two steps, 7 in all, with the edge already gone.
    world.runFrame(0.005f);  // no physics step: the press is gone by the next frame
    world.runFrame(0.05f);
    EXPECT_EQ(probe->steps.size(), 7u);
    EXPECT_FALSE(probe->steps[5]);
    EXPECT_EQ(probe->updates, (std::vector<bool>{true, false, true, false}));
}

TEST(InputSystem, ScriptedAxisIsHeldAcrossFramesUntilChanged) {
    World world;
    InputProbe* probe = world.createGameObject("probe")->addComponent<InputProbe>();
    Input& input = world.system<Input>();
    input.script().setAxis("Horizontal", -1.0f);
    world.runFrame(1.0f / 60.0f);
    world.runFrame(1.0f / 60.0f);
    input.script().setAxis("Horizontal", 0.0f);
    world.runFrame(1.0f / 60.0f);
    EXPECT_EQ(probe->horizontal, (std::vector<float>{-1.0f, -1.0f, 0.0f}));
}

TEST(InputSystem, StaticAccessorsReadTheCurrentWorld) {
    World first;
    first.system<Input>().script().setKey("escape", true);
    first.runFrame(0.01f);
    EXPECT_TRUE(Input::getKeyDown("escape"));
    EXPECT_TRUE(Input::getButtonDown("Pause"));
    {
        // Nothing carries over between worlds: escape is still held in the first and reads up
        // here.
        World second;  // a new world becomes current
        second.runFrame(0.01f);
        EXPECT_FALSE(Input::getKey("escape"));
        Cursor::setLocked(true);
        Cursor::setVisible(false);
        EXPECT_TRUE(second.system<Input>().state().cursorLocked());
        EXPECT_FALSE(Cursor::visible());
    }
    // The first world still exists but does not become current again when the second one ends.
    EXPECT_FALSE(Input::getKey("escape")) << "no current world reads neutral";
    EXPECT_EQ(Input::getAxis("Horizontal"), 0.0f);
}

}  // namespace
}  // namespace zz
