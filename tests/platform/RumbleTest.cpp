// Rumble through a joystick that can: SDL's virtual joystick stands in for a
// plugged-in controller.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <vector>

#include "engine/platform/SdlRumbleVibrator.h"

using namespace updraft;

namespace {

// Tests the vibrator on virtual joysticks, whose rumble callback appends the low and high
// strengths SDL passes to a shared list that a test reads back. The fixture starts the joystick
// subsystem and empties that list before a test. A pad has to be attached before Create, which is
// expected to return null without one that rumbles.
struct Rumble {
  Uint16 low, high;
};
std::vector<Rumble> rumbles;

int RecordRumble(void*, Uint16 low, Uint16 high) {
  rumbles.push_back({low, high});
  return 0;
}

class RumbleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    rumbles.clear();
  }
  void TearDown() override { SDL_QuitSubSystem(SDL_INIT_JOYSTICK); }

  // Returns the device index, negative on failure. Without canRumble the zeroed callback stays
  // null, so SDL reports no rumble support.
  int Attach(bool canRumble) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = 2;
    desc.nbuttons = 4;
    desc.name = "Test Pad";
    if (canRumble) desc.Rumble = RecordRumble;
    return SDL_JoystickAttachVirtualEx(&desc);
  }
};

TEST_F(RumbleTest, NoDeviceOrOneThatCannotRumbleGivesNoVibrator) {
  EXPECT_EQ(SdlRumbleVibrator::Create(), nullptr);
  const int index = Attach(false);
  ASSERT_GE(index, 0) << SDL_GetError();
  EXPECT_EQ(SdlRumbleVibrator::Create(), nullptr);
  SDL_JoystickDetachVirtual(index);
}

TEST_F(RumbleTest, ARumblingPadBuzzesAndStops) {
  const int index = Attach(true);
  ASSERT_GE(index, 0) << SDL_GetError();
  auto vibrator = SdlRumbleVibrator::Create();
  ASSERT_NE(vibrator, nullptr);
  EXPECT_TRUE(vibrator->HasVibrator());
  vibrator->Vibrate(15);
  vibrator->Cancel();
  vibrator->Vibrate({0, 5, 5, 5}, -1);
  // One entry per call: full, zero, full. The pattern has added just one so far; a wrong size
  // stops here, before the indexing.
  ASSERT_EQ(rumbles.size(), 3u);
  EXPECT_EQ(rumbles[0].low, 0xFFFF);
  EXPECT_EQ(rumbles[0].high, 0xFFFF);
  EXPECT_EQ(rumbles[1].low, 0);
  EXPECT_EQ(rumbles[1].high, 0);
  EXPECT_EQ(rumbles[2].low, 0xFFFF);
  // Destroyed while its joystick is still attached.
  vibrator.reset();
  SDL_JoystickDetachVirtual(index);
}

}  // namespace
