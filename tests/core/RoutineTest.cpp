// Routines resume where their wait says in the frame order, and stop with
// their object.
#include <gtest/gtest.h>

#include <algorithm>

#include "Probe.h"

namespace updraft::test {
namespace {

// The parameters are taken by value because the coroutine outlives the call: it keeps its own
// copies, while references to the caller's temporaries would dangle after the first wait.
Routine Waits(std::string name, std::vector<int> kinds) {
  for (int k : kinds) {
    Calls().push_back(name + " waits");
    switch (k) {
      case 0: co_await NextFrame{}; break;
      case 1: co_await EndOfFrame{}; break;
      case 2: co_await NextFixedStep{}; break;
    }
    Calls().push_back(name + " resumes");
  }
  Calls().push_back(name + " ends");
}

// Records the tick in which it resumes, so a test can read the length of the wait from the text.
Routine Seconds(float s) {
  co_await WaitForSeconds{s};
  Calls().push_back("after " + std::to_string(Time::tickCount()));
}

Routine Forever() {
  for (;;) {
    Calls().push_back("tick");
    co_await NextFrame{};
  }
}

// Marks the fixed step in the call list so waits can be placed against it.
struct StepMarker : SceneSystem {
  void FixedStep(Scene&, float) override { Calls().push_back("fixed"); }
  void AfterLateUpdate(Scene&) override { Calls().push_back("late done"); }
};

class Routines : public EngineTest {
 protected:
  Scene scene;
  Probe* a = nullptr;
  // The base setup must come first, as it registers the components and clears the list. The tick
  // then gets A's first calls out of the way and Take drops them, so each test begins with an
  // empty list and a running object.
  void SetUp() override {
    EngineTest::SetUp();
    scene.GetOrAddSystem<StepMarker>();
    a = AddProbe(scene.CreateObject("a"), "A");
    Tick(scene);
    Take();
  }
};

struct WaitCase {
  const char* name;
  int kind;
  Seq expected;  // started from A's Update in the first tick, two ticks run
};
// GoogleTest finds this overload by argument type and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

class RoutineWaits : public Routines, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(RoutineWaits, ResumeAtTheirPointOfTheFrame) {
  int kind = GetParam().kind;
  a->onUpdate = [kind](Probe& self) {
    self.StartRoutine(Waits("r", {kind}));
    // Makes sure only the first tick starts a routine. The assignment destroys the very lambda
    // that is running, so it has to stay the last statement, with no captured value used after it.
    self.onUpdate = nullptr;
  };
  Tick(scene, 2);
  // The whole sequence is compared. A frame wait resumes after the next Update and before
  // LateUpdate, an end-of-frame wait after the late systems of the same tick, and a fixed-step
  // wait right after the next step, ahead of Update.
  EXPECT_EQ(Take(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RoutineWaits,
    ::testing::Values(
        WaitCase{"NextFrame", 0, {"fixed", "Update A", "r waits", "LateUpdate A", "late done",  //
                                  "fixed", "Update A", "r resumes", "r ends", "LateUpdate A", "late done"}},
        WaitCase{"EndOfFrame", 1, {"fixed", "Update A", "r waits", "LateUpdate A", "late done", "r resumes", "r ends",
                                   "fixed", "Update A", "LateUpdate A", "late done"}},
        WaitCase{"NextFixedStep", 2, {"fixed", "Update A", "r waits", "LateUpdate A", "late done",  //
                                      "fixed", "r resumes", "r ends", "Update A", "LateUpdate A", "late done"}}),
    [](const auto& param) { return std::string(param.param.name); });

int CountOf(const Seq& seq, const std::string& what) { return static_cast<int>(std::count(seq.begin(), seq.end(), what)); }

TEST_F(Routines, RunsToItsFirstWaitInsideStartRoutine) {
  a->StartRoutine(Forever());
  EXPECT_EQ(Take(), Seq{"tick"});
  Tick(scene, 3);
  // The call made inside StartRoutine was taken above, which leaves one for each of the three
  // ticks.
  EXPECT_EQ(CountOf(Take(), "tick"), 3);
}

TEST_F(Routines, WaitForSecondsCountsScaledGameTime) {
  struct Case {
    float scale;
    const char* expected;
  } cases[] = {{1.0f, "after 4"}, {0.5f, "after 6"}};
  for (const auto& c : cases) {
    // The clock must start from zero for each case, because the expected texts name absolute tick
    // numbers. Registration is then repeated, as in the fixture's setup.
    StaticState::ResetAll();
    RegisterTestComponents();
    Scene s;
    Probe* p = AddProbe(s.CreateObject("p"), "P");
    Tick(s);  // time = 1/60
    Time::SetTimeScale(c.scale);
    // At 60 ticks a second 0.04 s is 2.4 ticks, so the third tick after tick 1 ends the wait: tick
    // 4. At half speed it is 4.8 ticks, so the fifth ends it: tick 6.
    p->StartRoutine(Seconds(0.04f));
    Take();
    Tick(s, 8);
    Seq got = Take();
    ASSERT_EQ(CountOf(got, c.expected), 1) << c.scale;
  }
}

TEST_F(Routines, StopByIdEndsOnlyThatRoutine) {
  RoutineId first = a->StartRoutine(Forever());
  a->StartRoutine(Waits("w", {0, 0, 0}));
  Take();
  a->StopRoutine(first);
  // Three ticks are just enough for the three frame waits of the other routine.
  Tick(scene, 3);
  Seq got = Take();
  EXPECT_EQ(CountOf(got, "tick"), 0);
  EXPECT_EQ(CountOf(got, "w ends"), 1);
  // Both a stopped and a finished routine must leave the count.
  EXPECT_EQ(scene.routineCount(), 0u);
}

TEST_F(Routines, StopAllEndsEveryRoutineOfTheComponent) {
  Probe* b = AddProbe(scene.CreateObject("b"), "B");
  a->StartRoutine(Forever());
  a->StartRoutine(Forever());
  b->StartRoutine(Waits("b", {0}));
  a->StopAllRoutines();
  Take();
  Tick(scene);
  Seq got = Take();
  EXPECT_EQ(CountOf(got, "tick"), 0);
  EXPECT_EQ(CountOf(got, "b ends"), 1);
}

TEST_F(Routines, RoutineOfADestroyedObjectStopsAtOnce) {
  a->StartRoutine(Forever());
  Take();
  // Called between ticks, so the object is still there when the next one begins. Its routine must
  // not run even in that tick.
  scene.Destroy(&a->gameObject());
  Tick(scene);
  EXPECT_EQ(CountOf(Take(), "tick"), 0);
  EXPECT_EQ(scene.routineCount(), 0u);
}

// A teardown ends the routines of what it removes, and only those.
TEST_F(Routines, DestroyingOneObjectEndsItsRoutinesAndNoOthers) {
  Probe* b = AddProbe(scene.CreateObject("b"), "B");
  a->StartRoutine(Forever());
  a->StartRoutine(Forever());
  b->StartRoutine(Forever());
  Take();
  scene.Destroy(&a->gameObject());
  Tick(scene);
  // The count is read after a tick because removal happens at the end of the frame.
  EXPECT_EQ(scene.routineCount(), 1u) << "b's routine goes on";
  Take();
  Tick(scene);
  EXPECT_EQ(CountOf(Take(), "tick"), 1) << "and still ticks";
}

TEST_F(Routines, RoutineDestroyingItsOwnObjectEndsCleanly) {
  GameObject* go = &a->gameObject();
  // The lambda captures nothing and gets its data as parameters. The closure is a temporary that
  // dies after this statement, while the parameters are copied into the coroutine and survive its
  // waits.
  a->StartRoutine([](Scene& s, GameObject* self) -> Routine {
    co_await NextFrame{};
    s.Destroy(self);
    Calls().push_back("destroyed");
    co_await NextFrame{};
    Calls().push_back("never");
  }(scene, go));
  Tick(scene, 3);
  Seq got = Take();
  EXPECT_EQ(CountOf(got, "destroyed"), 1);
  // Destroying its own object does not cut the routine off mid-step: it runs on to its next wait
  // and is never resumed from there.
  EXPECT_EQ(CountOf(got, "never"), 0);
  EXPECT_EQ(scene.routineCount(), 0u);
}

TEST_F(Routines, DeactivatingTheObjectStopsItsRoutines) {
  a->StartRoutine(Forever());
  Take();
  a->gameObject().SetActive(false);
  Tick(scene);
  a->gameObject().SetActive(true);
  Tick(scene);
  // Deactivation ends a routine for good, it does not pause it: activating the object again brings
  // nothing back.
  EXPECT_EQ(CountOf(Take(), "tick"), 0);
}

TEST_F(Routines, RoutineWithoutWaitsFinishesInsideStart) {
  a->StartRoutine(Waits("now", {}));
  // With no waits the body runs to its end before StartRoutine returns, so nothing is left to
  // resume.
  EXPECT_EQ(Take(), Seq{"now ends"});
  EXPECT_EQ(scene.routineCount(), 0u);
  Tick(scene);
}

TEST_F(Routines, RoutineStartedFromARoutineWaitsForItsOwnFrame) {
  a->StartRoutine([](Probe* p) -> Routine {
    co_await NextFrame{};
    // Starts the inner routine while waiting routines are being resumed. Its frame wait must count
    // from now, otherwise it would resume in the same pass.
    p->StartRoutine(Waits("inner", {0}));
    Calls().push_back("outer ends");
  }(a));
  Take();
  Tick(scene);
  Seq first = Take();
  EXPECT_EQ(CountOf(first, "inner waits"), 1);
  EXPECT_EQ(CountOf(first, "inner resumes"), 0);
  Tick(scene);
  EXPECT_EQ(CountOf(Take(), "inner ends"), 1);
}

}  // namespace
}  // namespace updraft::test
