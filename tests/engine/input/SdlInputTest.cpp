/*
 * Builds SDL events by hand and passes them to feedSdlEvent(), then samples InputState to see how
 * they were translated. No window or device is involved, only the event fields that are filled in
 * here. The screen is 1000 by 500, which turns finger positions into pixels and flips y for
 * mousePosition(). A key, button or delta shows only after the next sample().
 */
#include "engine/input/SdlInput.h"

#include "engine/input/InputState.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace zz {
namespace {

class SdlInput : public ::testing::Test {
protected:
    SdlInput() : input(InputBindings::loadFile(std::string(ZZ_CONTENT_DIR) + "/input/bindings.json")) {
        input.setScreenSize(1000, 500);
    }
    void key(SDL_Scancode code, bool down, bool repeat = false) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        // Only the scancode, the key's place on the keyboard, is filled in; the layout-dependent
        // keycode stays 0.
        e.key.keysym.scancode = code;
        e.key.repeat = repeat ? 1 : 0;
        EXPECT_TRUE(feedSdlEvent(e, input, nullptr));
    }
    void mouseButton(Uint8 button, bool down, Uint32 which = 0) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = button;
        e.button.which = which;
        e.button.x = 10;
        e.button.y = 20;
        feedSdlEvent(e, input, nullptr);
    }
    void finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        EXPECT_TRUE(feedSdlEvent(e, input, nullptr));
    }
    InputState input;
};

TEST_F(SdlInput, KeysAreReadByPositionAndRepeatsAreNoPresses) {
    key(SDL_SCANCODE_W, true);
    input.sample(0.016f);
    EXPECT_TRUE(input.getKeyDown("w"));
    EXPECT_EQ(input.getAxis("Vertical"), 1.0f);
    key(SDL_SCANCODE_W, true, true);
    input.sample(0.016f);
    EXPECT_FALSE(input.getKeyDown("w"));
    EXPECT_TRUE(input.getKey("w"));
    key(SDL_SCANCODE_W, false);
    input.sample(0.016f);
    EXPECT_TRUE(input.getKeyUp("w"));
}

TEST_F(SdlInput, PointerButtonsAreNumberedPrimarySecondaryMiddle) {
    struct Case {
        Uint8 sdl;
        int ours;
    };
    // SDL numbers left, middle, right as 1, 2, 3, while the game uses 0 left, 1 right, 2 middle,
    // so subtracting 1 would not do.
    for (Case c : {Case{SDL_BUTTON_LEFT, 0}, Case{SDL_BUTTON_RIGHT, 1}, Case{SDL_BUTTON_MIDDLE, 2}}) {
        mouseButton(c.sdl, true);
        input.sample(0.016f);
        EXPECT_TRUE(input.getMouseButtonDown(c.ours)) << c.ours;
        mouseButton(c.sdl, false);
        input.sample(0.016f);
        EXPECT_TRUE(input.getMouseButtonUp(c.ours)) << c.ours;
    }
    EXPECT_EQ(input.guiMousePosition(), glm::vec2(10, 20));
}

TEST_F(SdlInput, PointerEventsMadeFromTouchesAreIgnored) {
    mouseButton(SDL_BUTTON_LEFT, true, SDL_TOUCH_MOUSEID);
    input.sample(0.016f);
    EXPECT_FALSE(input.getMouseButton(0));
}

TEST_F(SdlInput, WheelAndMotionFeedTheDeltaAxes) {
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.preciseY = 2.0f;
    // A flipped wheel has its sign turned: 2 becomes -2, and at 0.1 per step the axis reads -0.2.
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    feedSdlEvent(wheel, input, nullptr);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 300;
    motion.motion.y = 100;
    // At 0.1 per pixel, -30 gives -3. Moving 10 down gives -1, since Mouse Y is positive upwards.
    // The point is flipped too: 500 - 100 = 400.
    motion.motion.xrel = -30;
    motion.motion.yrel = 10;
    feedSdlEvent(motion, input, nullptr);
    input.sample(0.016f);
    EXPECT_FLOAT_EQ(input.getAxis("Mouse ScrollWheel"), -0.2f);
    EXPECT_FLOAT_EQ(input.getAxis("Mouse X"), -3.0f);
    EXPECT_FLOAT_EQ(input.getAxis("Mouse Y"), -1.0f);
    EXPECT_EQ(input.mousePosition(), glm::vec2(300, 400));
}

TEST_F(SdlInput, FingersArePlacedInScreenPixels) {
    // SDL gives finger positions as fractions of the window: 0.25 * 1000 = 250 and 0.5 * 500 =
    // 250.
    finger(SDL_FINGERDOWN, 7, 0.25f, 0.5f);
    input.sample(0.016f);
    ASSERT_EQ(input.touches().size(), 1u);
    EXPECT_EQ(input.touches()[0].position, glm::vec2(250, 250));
    finger(SDL_FINGERMOTION, 7, 0.5f, 0.5f);
    input.sample(0.016f);
    EXPECT_EQ(input.touches()[0].delta, glm::vec2(250, 0));
    finger(SDL_FINGERUP, 7, 0.5f, 0.5f);
    input.sample(0.016f);
    EXPECT_TRUE(input.touches()[0].ended);
    EXPECT_FALSE(input.getMouseButton(0)) << "no pointer emulation";
}

TEST_F(SdlInput, LosingFocusLetsGoOfHeldKeys) {
    key(SDL_SCANCODE_LSHIFT, true);
    input.sample(0.016f);
    EXPECT_TRUE(input.getButton("Run"));
    // No key-up is fed for Shift, so the focus event alone has to end the hold.
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    EXPECT_TRUE(feedSdlEvent(focus, input, nullptr));
    input.sample(0.016f);
    EXPECT_FALSE(input.getButton("Run"));
}

}  // namespace
}  // namespace zz
