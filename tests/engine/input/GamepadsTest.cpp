/*
 * Attaches virtual SDL joysticks and checks what the game reads from them: a stick or button value
 * goes from SDL through Gamepads::pump() into InputState, and sample() turns it into the named
 * axes and buttons of the shipped bindings. The fixture opens the pinned mapping file and keeps
 * one Gamepads and one InputState for the test body. A pad must be attached before the frame()
 * that is to see it. The last test works without the fixture, on a mapping path that does not
 * exist.
 */
#include "engine/input/Gamepads.h"
#include "engine/input/InputState.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace zz {
namespace {

const std::string kContent = ZZ_CONTENT_DIR;

// A virtual pad attached through SDL itself, so the real GameController path is used.
class VirtualPad {
public:
    // A pad that SDL recognises as a game controller by itself.
    VirtualPad() { _index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0); open(); }
    // A plain joystick that is only a game controller through the pinned mapping file.
    explicit VirtualPad(const char* name) {
        SDL_VirtualJoystickDesc d;
        // The zeroed fields leave SDL's optional callbacks null. SDL refuses a descriptor whose
        // version field is not set to its own constant.
        SDL_zero(d);
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = SDL_JOYSTICK_TYPE_UNKNOWN;
        d.naxes = 6;
        d.nbuttons = 15;
        // SDL puts these ids into the joystick's GUID and looks mappings up by GUID, so they must
        // agree with the test pad's line in the mapping file.
        d.vendor_id = 0x5a5a;
        d.product_id = 0x0001;
        d.name = name;
        _index = SDL_JoystickAttachVirtualEx(&d);
        open();
    }
    ~VirtualPad() {
        // Close the handle before the device goes away; both checks cover an attach or open that
        // failed.
        if (_joystick) SDL_JoystickClose(_joystick);
        if (_index >= 0) SDL_JoystickDetachVirtual(_index);
    }
    void axis(int a, Sint16 v) { SDL_JoystickSetVirtualAxis(_joystick, a, v); }
    void button(int b, bool down) { SDL_JoystickSetVirtualButton(_joystick, b, down ? 1 : 0); }
    int index() const { return _index; }

private:
    // gtest's ASSERT macros need a void function to return from, which a constructor is not, hence
    // this helper.
    void open() {
        ASSERT_GE(_index, 0) << SDL_GetError();
        _joystick = SDL_JoystickOpen(_index);
        ASSERT_NE(_joystick, nullptr) << SDL_GetError();
    }
    int _index = -1;
    SDL_Joystick* _joystick = nullptr;
};

class GamepadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pads.open(kContent + "/input/gamecontrollerdb.txt")) << pads.error();
        EXPECT_GE(pads.mappingsAdded(), 0);
    }
    void frame() {
        // pump() feeds what SDL holds now and sample() fixes it for the frame; swapped, a change
        // would show one frame late.
        pads.pump(input);
        input.sample(1.0f / 60.0f);
    }
    Gamepads pads;
    InputState input{InputBindings::loadFile(kContent + "/input/bindings.json")};
};

TEST_F(GamepadsTest, VirtualPadSticksAndButtonsReachTheVirtualAxesAndButtons) {
    VirtualPad pad;
    frame();
    ASSERT_EQ(pads.count(), 1);
    EXPECT_EQ(input.getAxis("Horizontal"), 0.0f);

    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    pad.axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);  // pushed up
    pad.button(SDL_CONTROLLER_BUTTON_A, true);
    frame();
    EXPECT_EQ(input.getAxis("Horizontal"), 1.0f);
    EXPECT_EQ(input.getAxis("Vertical"), 1.0f);
    EXPECT_TRUE(input.getButtonDown("Jump"));

    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 3000);  // resting noise inside the dead zone
    pad.axis(SDL_CONTROLLER_AXIS_LEFTY, -2000);
    pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    frame();
    EXPECT_EQ(input.getAxis("Horizontal"), 0.0f);
    EXPECT_EQ(input.getAxis("Vertical"), 0.0f);
    EXPECT_TRUE(input.getButton("Jump"));
    EXPECT_FALSE(input.getButtonDown("Jump"));
    EXPECT_TRUE(input.getButtonDown("Fire1"));
    EXPECT_EQ(input.getAxis("Fire1"), 1.0f);

    pad.button(SDL_CONTROLLER_BUTTON_A, false);
    frame();
    EXPECT_TRUE(input.getButtonUp("Jump"));
}

TEST_F(GamepadsTest, PadMappedOnlyByThePinnedFileWorks) {
    VirtualPad pad("Zazaredu test pad");
    ASSERT_TRUE(SDL_IsGameController(pad.index())) << "the mapping file does not map the test pad";
    frame();
    ASSERT_EQ(pads.count(), 1);
    pad.button(11, true);  // b11 is dpup in the file: "Flashlight"
    pad.axis(2, -32768);   // a2 is rightx: look left
    frame();
    EXPECT_TRUE(input.getButtonDown("Flashlight"));
    EXPECT_FLOAT_EQ(input.getAxis("Mouse X"), -1.0f);  // 60 per second over 1/60 s
}

TEST_F(GamepadsTest, UnpluggedPadLeavesNothingHeld) {
    auto pad = std::make_unique<VirtualPad>();
    frame();
    pad->axis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
    pad->button(SDL_CONTROLLER_BUTTON_START, true);
    frame();
    EXPECT_EQ(input.getAxis("Horizontal"), -1.0f);
    EXPECT_TRUE(input.getButton("Pause"));
    // The pad is detached with its stick and START still held and sends no release, so the next
    // pump() must let go of both.
    pad.reset();
    frame();
    EXPECT_EQ(pads.count(), 0);
    EXPECT_EQ(input.getAxis("Horizontal"), 0.0f);
    EXPECT_FALSE(input.getButton("Pause"));
    EXPECT_TRUE(input.getButtonUp("Pause"));
}

TEST(Gamepads, MissingMappingFileIsReportedButPadsStillOpen) {
    Gamepads pads;
    // The failure comes back as false plus a text in error(), not as an exception, and isOpen() is
    // true all the same.
    EXPECT_FALSE(pads.open("/nonexistent/pads.txt"));
    EXPECT_NE(pads.error().find("/nonexistent/pads.txt"), std::string::npos);
    EXPECT_TRUE(pads.isOpen());
}

}  // namespace
}  // namespace zz
