// The primary pointer is latched once per tick: every press and every
// release reads as exactly one tick of "went down" / "went up", in order,
// even when both happen between two ticks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/core/StaticState.h"
#include "engine/input/Input.h"

namespace updraft {
namespace {

// One letter per tick: D went down, U went up, H held, - up and idle.
std::string Latch() {
  Input::BeginTick();
  if (Input::PointerWentDown()) return Input::PointerDown() ? "D" : "?";
  if (Input::PointerWentUp()) return Input::PointerDown() ? "?" : "U";
  return Input::PointerDown() ? "H" : "-";
}

struct InputCase {
  const char* name;
  std::vector<std::string> reports;  // per tick: "p" press, "r" release, in order
  std::string expected;
};
void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }

class InputLatch : public ::testing::TestWithParam<InputCase> {
 protected:
  void SetUp() override { StaticState::ResetAll(); }
};

TEST_P(InputLatch, GivesOneTickPerEdge) {
  std::string got;
  for (const std::string& tick : GetParam().reports) {
    for (char c : tick) {
      if (c == 'p') Input::ReportPress(Vec2(10, 20));
      if (c == 'r') Input::ReportRelease(Vec2(10, 20));
    }
    got += Latch();
  }
  EXPECT_EQ(got, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InputLatch,
    ::testing::Values(InputCase{"Idle", {"", ""}, "--"},  //
                      InputCase{"PressHoldRelease", {"p", "", "", "r", ""}, "DHHU-"},
                      InputCase{"PressAndReleaseInOneTick", {"pr", "", ""}, "DU-"},
                      InputCase{"ReleaseAndPressAgainInOneTick", {"p", "", "rp", "", ""}, "DHUDH"},
                      InputCase{"TwoTapsInOneTick", {"prpr", "", "", "", ""}, "DUDU-"},
                      InputCase{"RepeatedPressesCountOnce", {"pp", "p", "r", "r"}, "DHU-"},
                      InputCase{"ReleaseWithoutPress", {"r", ""}, "--"},
                      InputCase{"NewPressWhileUpIsPending", {"pr", "p", "", "r", ""}, "DUDU-"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(Input, SceneLatchesAtTheStartOfEachTick) {
  StaticState::ResetAll();
  Scene scene;
  Input::ReportPress(Vec2(5, 6));
  EXPECT_FALSE(Input::PointerWentDown());
  scene.Tick(1.0f / 60, false);
  EXPECT_TRUE(Input::PointerWentDown());
  EXPECT_EQ(Input::PointerPosition(), Vec2(5, 6));
  scene.Tick(1.0f / 60, false);
  EXPECT_FALSE(Input::PointerWentDown());
  EXPECT_TRUE(Input::PointerDown());
  Input::ReportMove(Vec2(7, 8));
  EXPECT_EQ(Input::PointerPosition(), Vec2(7, 8));
}

}  // namespace
}  // namespace updraft
