/*
 * Tests the Animator against small controllers written as JSON inside the tests. The usual path is
 * to parse a controller, hand it to the animator, change parameters, advance time with Step or a
 * scene tick, and compare the current state, a parameter or a transform. Several expectations rest
 * on one timing rule: the step that takes a transition leaves the new state at time 0, and its
 * clip moves from the following step on. The last test uses no animator and checks how a looping
 * clip wraps its time.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>
#include <random>
#include <limits>
#include <cstring>
#include <cmath>

#include "engine/anim/Anim.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/StaticState.h"
#include "engine/core/Time.h"

namespace updraft {
namespace {

std::shared_ptr<AnimatorController> Controller(const char* json) {
  return AnimatorController::Parse(Json::parse(json), "test controller");
}

// Counts entries of its state and writes the count into an int parameter.
class CountingHook : public AnimatorStateHook {
  UPDRAFT_STATE_HOOK(CountingHook)
 public:
  // Name of the int parameter to count in; the controller has to declare it.
  std::string counter;
  // Added on each entry unless the controller authors another value, as the Run state in the hook
  // test does with 10.
  int32_t step = 1;
  void Visit(FieldVisitor& v) override {
    Field(v, "counter", counter);
    Field(v, "step", step);
  }
  void OnStateEnter(Animator& animator, const AnimatorStateInfo& state, int layer) override {
    animator.SetInteger(counter, animator.GetInteger(counter) + step);
    lastState = state.name;
  }
  // Static because the tests never hold the hook objects themselves. Nothing here clears it
  // between tests, so read it only after an entry the test has caused.
  static inline std::string lastState;
};

class AnimatorTest : public ::testing::Test {
 protected:
  // Each test starts from reset statics, with CountingHook registered and an animator that has no
  // controller yet; the test supplies its own.
  void SetUp() override {
    StaticState::ResetAll();
    AnimatorHooks::Register<CountingHook>();
    go = scene.CreateObject("Racer");
    animator = go->AddComponent<Animator>();
  }
  // Resets once more so that nothing set by a test reaches whichever test runs next.
  void TearDown() override { StaticState::ResetAll(); }
  std::string State() { return animator->GetCurrentStateInfo().name; }

  Scene scene;
  // Borrowed from the scene above, which created the object; valid only while the scene keeps it.
  GameObject* go = nullptr;
  Animator* animator = nullptr;
};

// Every transition leaves Idle and each has a target of its own, so the name of the state reached
// tells which one fired. Grounded defaults to true to keep the IfNot transition closed until a
// test clears it. NotOne carries two conditions, which shows that they are joined by "and". A
// second test below uses this controller too, so a change here affects both.
const char* kConditions = R"({
  "parameters": [{"name": "Running", "type": "Bool"}, {"name": "Flying", "type": "Trigger"},
                 {"name": "Variant", "type": "Int"}, {"name": "Speed", "type": "Float"},
                 {"name": "Grounded", "type": "Bool", "default": true}],
  "defaultState": "Idle",
  "states": [{"name": "Idle"}, {"name": "Run"}, {"name": "Fly"}, {"name": "Variant2"},
             {"name": "Fast"}, {"name": "Slow"}, {"name": "Air"}, {"name": "NotOne"}],
  "transitions": [
    {"from": "Idle", "to": "Run", "conditions": [{"mode": "If", "parameter": "Running"}]},
    {"from": "Idle", "to": "Fly", "conditions": [{"mode": "If", "parameter": "Flying"}]},
    {"from": "Idle", "to": "Variant2", "conditions": [{"mode": "Equals", "parameter": "Variant", "threshold": 2}]},
    {"from": "Idle", "to": "Fast", "conditions": [{"mode": "Greater", "parameter": "Speed", "threshold": 0.5}]},
    {"from": "Idle", "to": "Slow", "conditions": [{"mode": "Less", "parameter": "Speed", "threshold": -0.5}]},
    {"from": "Idle", "to": "Air", "conditions": [{"mode": "IfNot", "parameter": "Grounded"}]},
    {"from": "Idle", "to": "NotOne", "conditions": [{"mode": "NotEqual", "parameter": "Variant", "threshold": 0},
                                                   {"mode": "Less", "parameter": "Variant", "threshold": 0}]}
  ]})";

// Each case makes one change and names the state expected one step later. Greater is strict: a
// Speed of 0.5 stays in Idle at the 0.5 threshold, while 0.6 goes to Fast. A Variant of 1 passes
// NotEqual 0 but fails Less 0 and stays; -3 passes both and reaches NotOne.
TEST_F(AnimatorTest, ParametersOfEachKindDriveTransitions) {
  struct Case {
    const char* what;
    std::function<void(Animator&)> set;
    const char* expected;
  } cases[] = {
      {"nothing set", [](Animator&) {}, "Idle"},
      {"bool true", [](Animator& a) { a.SetBool("Running", true); }, "Run"},
      {"trigger", [](Animator& a) { a.SetTrigger("Flying"); }, "Fly"},
      {"trigger reset before the step", [](Animator& a) { a.SetTrigger("Flying"); a.ResetTrigger("Flying"); }, "Idle"},
      {"int equals", [](Animator& a) { a.SetInteger("Variant", 2); }, "Variant2"},
      {"int not equal but not below 0", [](Animator& a) { a.SetInteger("Variant", 1); }, "Idle"},
      {"int not equal and below 0", [](Animator& a) { a.SetInteger("Variant", -3); }, "NotOne"},
      {"float greater", [](Animator& a) { a.SetFloat("Speed", 0.6f); }, "Fast"},
      {"float at the threshold", [](Animator& a) { a.SetFloat("Speed", 0.5f); }, "Idle"},
      {"float less", [](Animator& a) { a.SetFloat("Speed", -1.0f); }, "Slow"},
      {"bool false (IfNot)", [](Animator& a) { a.SetBool("Grounded", false); }, "Air"},
  };
  for (const auto& c : cases) {
    // A new controller for each case brings back Idle and the default parameters. Without it,
    // Running left true by the second case would lead later cases to Run.
    animator->SetController(Controller(kConditions));
    // Settles in Idle with nothing set, so the next step answers only to the change the case
    // makes.
    animator->Step(Time::kTickSeconds);
    c.set(*animator);
    animator->Step(Time::kTickSeconds);
    EXPECT_EQ(State(), c.expected) << c.what;
  }
}

TEST_F(AnimatorTest, TriggerIsConsumedByOneTransition) {
  animator->SetController(Controller(R"({
    "parameters": [{"name": "Flying", "type": "Trigger"}],
    "defaultState": "Idle",
    "states": [{"name": "Idle"}, {"name": "TakeOff", "clip": {"length": 0.5, "tracks": []}}],
    "transitions": [
      {"from": "Idle", "to": "TakeOff", "conditions": [{"mode": "If", "parameter": "Flying"}]},
      {"from": "TakeOff", "to": "Idle", "hasExitTime": true, "exitTime": 1}]})"));
  animator->SetTrigger("Flying");
  // GetBool also reads a trigger, and true means it is still waiting to be used.
  EXPECT_TRUE(animator->GetBool("Flying"));
  animator->Step(0.1f);
  EXPECT_EQ(State(), "TakeOff");
  EXPECT_FALSE(animator->GetBool("Flying"));
  // TakeOff was entered at time 0 by the last step. Its exit time of 1 is one full length of the
  // clip, 0.5 s, which this step just reaches.
  animator->Step(0.5f);
  EXPECT_EQ(State(), "Idle");
  // If the trigger were still set, this step would go to TakeOff again.
  animator->Step(0.1f);
  EXPECT_EQ(State(), "Idle") << "a consumed trigger fires nothing more";
}

TEST_F(AnimatorTest, AnyStateTransitionAndExitTime) {
  animator->SetController(Controller(R"({
    "parameters": [{"name": "Die", "type": "Trigger"}],
    "defaultState": "Run",
    "states": [{"name": "Run", "clip": {"length": 1, "loop": true, "tracks": []}},
               {"name": "Land", "clip": {"length": 1, "tracks": []}}, {"name": "Dead"}],
    "transitions": [
      {"from": "Any", "to": "Dead", "conditions": [{"mode": "If", "parameter": "Die"}]},
      {"from": "Run", "to": "Land", "hasExitTime": true, "exitTime": 0.75}]})"));
  // The Run clip lasts 1 s, so its exit time of 0.75 falls at 0.75 s; this step stops short of it.
  animator->Step(0.5f);
  EXPECT_EQ(State(), "Run");
  animator->Step(0.3f);  // crosses 0.75 of the loop
  EXPECT_EQ(State(), "Land");
  // Dead is reached from Land here, though no transition names Land as its start: the one from Any
  // covers it.
  animator->SetTrigger("Die");
  animator->Step(0.1f);
  EXPECT_EQ(State(), "Dead");
  animator->SetTrigger("Die");
  animator->Step(0.1f);
  EXPECT_EQ(State(), "Dead");
  EXPECT_TRUE(animator->GetBool("Die")) << "no transition to itself, so the trigger waits";
}

// A state whose ways out wait on conditions alone is not asked again while
// nothing they read changes; every change still takes it out on the next
// step, whatever set it and however the state was reached.
TEST_F(AnimatorTest, AWaitingStateLeavesOnTheStepAfterAnyParameterChange) {
  // Pair needs both Variant equal to 2 and Speed below 0, so one of them can change without
  // opening the way. Pair, Fly and Fast have no transitions of their own, so the cases leave Pair
  // and Fly with Play. Fast can be entered from any state and therefore has to be noticed wherever
  // the animator waits.
  animator->SetController(Controller(R"({
    "parameters": [{"name": "Running", "type": "Bool"}, {"name": "Flying", "type": "Trigger"},
                   {"name": "Variant", "type": "Int"}, {"name": "Speed", "type": "Float"}],
    "defaultState": "Idle",
    "states": [{"name": "Idle"}, {"name": "Run"}, {"name": "Fly"}, {"name": "Pair"}, {"name": "Fast"}],
    "transitions": [
      {"from": "Any", "to": "Fast", "conditions": [{"mode": "Greater", "parameter": "Speed", "threshold": 5}]},
      {"from": "Idle", "to": "Run", "conditions": [{"mode": "If", "parameter": "Running"}]},
      {"from": "Run", "to": "Idle", "conditions": [{"mode": "IfNot", "parameter": "Running"}]},
      {"from": "Idle", "to": "Fly", "conditions": [{"mode": "If", "parameter": "Flying"}]},
      {"from": "Idle", "to": "Pair", "conditions": [{"mode": "Equals", "parameter": "Variant", "threshold": 2},
                                                    {"mode": "Less", "parameter": "Speed", "threshold": 0}]}]})"));
  // The cases run in order on one animator, each starting from the state and parameters the one
  // before left. Variant stays 2 from the third case on, so Speed alone decides about Pair: -1
  // opens it, and it opens again after Play because both conditions still hold; 0 closes it.
  // Moving or removing a case changes what the later ones mean.
  struct Case {
    const char* what;
    std::function<void(Animator&)> act;
    const char* expected;
  } cases[] = {
      {"waiting", [](Animator&) {}, "Idle"},
      {"a bool set to what it was", [](Animator& a) { a.SetBool("Running", false); }, "Idle"},
      {"one of two conditions", [](Animator& a) { a.SetInteger("Variant", 2); }, "Idle"},
      {"the other one", [](Animator& a) { a.SetFloat("Speed", -1.0f); }, "Pair"},
      {"played back, nothing changed since", [](Animator& a) { a.Play("Idle"); }, "Pair"},
      {"played back, the pair broken", [](Animator& a) { a.SetFloat("Speed", 0.0f); a.Play("Idle"); }, "Idle"},
      {"a trigger", [](Animator& a) { a.SetTrigger("Flying"); }, "Fly"},
      {"played back after the trigger went", [](Animator& a) { a.Play("Idle"); }, "Idle"},
      {"a trigger set and reset", [](Animator& a) { a.SetTrigger("Flying"); a.ResetTrigger("Flying"); }, "Idle"},
      {"a bool", [](Animator& a) { a.SetBool("Running", true); }, "Run"},
      {"and back", [](Animator& a) { a.SetBool("Running", false); }, "Idle"},
      {"from any state", [](Animator& a) { a.SetFloat("Speed", 6.0f); }, "Fast"},
  };
  for (const auto& c : cases) {
    c.act(*animator);
    // Several steps rather than one, so that a transition that wrongly fires late, or a second one
    // after the first, shows in the state.
    for (int i = 0; i < 5; ++i) animator->Step(Time::kTickSeconds);
    EXPECT_EQ(State(), c.expected) << c.what;
  }
  // A new controller starts with nothing known about its states.
  animator->SetController(Controller(kConditions));
  // Lets the new Idle find no way out before Running changes. Variant 2 and Speed 6 from the old
  // controller must be gone by now: in this one either would lead out of Idle, to Variant2 or to
  // Fast.
  animator->Step(Time::kTickSeconds);
  animator->SetBool("Running", true);
  animator->Step(Time::kTickSeconds);
  EXPECT_EQ(State(), "Run");
}

// A clip at rest (single keys, or played to its end) gives the same values
// every step: they go back into a bone moved in between, and a state entered
// again plays its clip from the start.
TEST_F(AnimatorTest, AClipAtRestKeepsPuttingItsValuesBack) {
  GameObject* bone = scene.CreateObject("Bone", &go->transform());
  // Held writes only the scale and Slide only the position, so each state shows what happens to a
  // value its clip does not touch: it stays as last written. That is why the scale remains 2
  // during Slide and x remains 4 when Held returns.
  animator->SetController(Controller(R"({
    "parameters": [{"name": "Go", "type": "Bool"}],
    "defaultState": "Held",
    "states": [{"name": "Held", "clip": {"tracks": [{"path": "Bone", "property": "localScale", "keys": [{"t": 0, "v": [2, 2, 2]}]}]}},
               {"name": "Slide", "clip": {"length": 1, "tracks": [{"path": "Bone", "property": "localPosition",
                 "keys": [{"t": 0, "v": [0, 0, 0]}, {"t": 1, "v": [4, 0, 0]}]}]}}],
    "transitions": [{"from": "Held", "to": "Slide", "conditions": [{"mode": "If", "parameter": "Go"}]},
                    {"from": "Slide", "to": "Held", "conditions": [{"mode": "IfNot", "parameter": "Go"}]}]})"));
  Transform& t = bone->transform();
  // Traced for x: the step that enters Slide leaves it at time 0, so x is 0 even after a step of
  // 0.5. The next 0.5 gives half of 4, which is 2. Another 0.75 makes 1.25 s, past the last key,
  // and x stays 4. Entered again, the clip starts over: 0 first, then 0.25 of the way, which is 1.
  struct Case {
    const char* what;
    std::function<void()> act;
    float step;
    // Expected scale and position along x after the step.
    float scale, x;
  } cases[] = {
      {"held", [] {}, 0.1f, 2, 0},
      {"scaled by someone else", [&] { t.SetLocalScale(Vec3(5.0f)); }, 0.1f, 2, 0},
      {"sliding: entered", [&] { animator->SetBool("Go", true); }, 0.5f, 2, 0},
      {"half way", [] {}, 0.5f, 2, 2},
      {"past the end", [] {}, 0.75f, 2, 4},
      {"past the end, moved", [&] { t.SetLocalPosition(Vec3(-1.0f)); }, 0.5f, 2, 4},
      {"held again", [&] { animator->SetBool("Go", false); }, 0.1f, 2, 4},
      {"sliding again: entered", [&] { animator->SetBool("Go", true); }, 0.25f, 2, 0},
      {"from the start", [] {}, 0.25f, 2, 1},
  };
  for (const auto& c : cases) {
    c.act();
    animator->Step(c.step);
    EXPECT_FLOAT_EQ(t.localScale().x, c.scale) << c.what;
    EXPECT_FLOAT_EQ(t.localPosition().x, c.x) << c.what;
  }
}

// Two tracks write the same scale, and the later one must win whether the clip is playing or
// finished. At 0.25 s it is half way from 4 to 6, so 5, where the first track would give 2.5; at
// the end it gives 6 against 3. The position track between them must come through as well.
TEST_F(AnimatorTest, AtRestTheLastTrackIntoAValueWinsAsWhilePlaying) {
  GameObject* bone = scene.CreateObject("Bone", &go->transform());
  animator->SetController(Controller(R"({"states": [{"name": "Held", "clip": {"length": 0.5, "tracks": [
      {"path": "Bone", "property": "localScale", "keys": [{"t": 0, "v": [2, 2, 2]}, {"t": 0.5, "v": [3, 3, 3]}]},
      {"path": "Bone", "property": "localPosition", "keys": [{"t": 0, "v": [1, 0, 0]}]},
      {"path": "Bone", "property": "localScale", "keys": [{"t": 0, "v": [4, 4, 4]}, {"t": 0.5, "v": [6, 6, 6]}]}]}}]})"));
  const float steps[] = {0.25f, 0.5f, 0.5f};  // playing, then at its end twice
  const float scales[] = {5.0f, 6.0f, 6.0f};
  for (int i = 0; i < 3; ++i) {
    // A value neither track gives, so a step that skipped its write would leave 9 and fail.
    bone->transform().SetLocalScale(Vec3(9.0f));
    animator->Step(steps[i]);
    EXPECT_FLOAT_EQ(bone->transform().localScale().x, scales[i]) << i;
    EXPECT_FLOAT_EQ(bone->transform().localPosition().x, 1.0f) << i;
  }
}

TEST_F(AnimatorTest, HookRunsOnEveryEntryOfItsStateWithItsAuthoredFields) {
  animator->SetController(Controller(R"({
    "parameters": [{"name": "Running", "type": "Bool"}, {"name": "Entries", "type": "Int"},
                   {"name": "IdleEntries", "type": "Int"}],
    "defaultState": "Idle",
    "states": [{"name": "Idle", "hooks": [{"type": "CountingHook", "counter": "IdleEntries"}]},
               {"name": "Run", "hooks": [{"type": "CountingHook", "counter": "Entries", "step": 10}]}],
    "transitions": [
      {"from": "Idle", "to": "Run", "conditions": [{"mode": "If", "parameter": "Running"}]},
      {"from": "Run", "to": "Idle", "conditions": [{"mode": "IfNot", "parameter": "Running"}], "duration": 0.2}]})"));
  animator->Step(0.1f);
  EXPECT_EQ(animator->GetInteger("IdleEntries"), 1) << "entering the default state counts";
  // Each round enters Run once and Idle once. Three rounds at a step of 10 make 30 for Entries;
  // IdleEntries gets 3 on top of the first entry, which makes 4.
  for (int i = 0; i < 3; ++i) {
    animator->SetBool("Running", true);
    animator->Step(0.1f);
    // Read straight after the step that takes the transition: the hook runs on entry, not a step
    // later.
    EXPECT_EQ(CountingHook::lastState, "Run");
    animator->SetBool("Running", false);
    // The way back fades for 0.2 s. Four steps of 0.1 s take the transition and finish the fade
    // before the next round sets Running again.
    for (int k = 0; k < 4; ++k) animator->Step(0.1f);
  }
  EXPECT_EQ(animator->GetInteger("Entries"), 30);
  EXPECT_EQ(animator->GetInteger("IdleEntries"), 4);
}

// Left out of the fixture's SetUp on purpose of the test below, which registers it itself. It
// writes a value that cannot be mistaken for an untouched parameter.
class LateHook : public AnimatorStateHook {
  UPDRAFT_STATE_HOOK(LateHook)
 public:
  void OnStateEnter(Animator& animator, const AnimatorStateInfo&, int) override { animator.SetInteger("Seen", 7); }
};

TEST_F(AnimatorTest, HookTypesRegisteredAfterTheAssetLoadedStillRun) {
  auto c = Controller(R"({"parameters": [{"name": "Seen", "type": "Int"}],
                          "states": [{"name": "A", "hooks": [{"type": "LateHook"}]}]})");
  // Has to stay between parsing and SetController: the test shows that a hook's type name need not
  // be known while the controller is parsed, only by the time an animator takes it.
  AnimatorHooks::Register<LateHook>();
  animator->SetController(c);
  animator->Step(0.1f);
  EXPECT_EQ(animator->GetInteger("Seen"), 7);
}

TEST_F(AnimatorTest, ClipMovesABoneThroughItsKeys) {
  GameObject* hips = scene.CreateObject("Hips", &go->transform());
  GameObject* spine = scene.CreateObject("Spine", &hips->transform());
  // Paths start at the animator's own object, so the spine is reached as Hips/Spine. The position
  // and rotation tracks blend between keys, while the scale track uses step and holds a key's
  // value until the next key.
  animator->SetController(Controller(R"({
    "states": [{"name": "Wave", "clip": {"loop": true, "length": 2, "tracks": [
      {"path": "Hips/Spine", "property": "localPosition",
       "keys": [{"t": 0, "v": [0, 0, 0]}, {"t": 1, "v": [2, 0, 0]}, {"t": 2, "v": [2, 4, 0]}]},
      {"path": "Hips/Spine", "property": "localRotation",
       "keys": [{"t": 0, "v": [0, 0, 0]}, {"t": 2, "v": [0, 90, 0]}]},
      {"path": "Hips", "property": "localScale", "interpolation": "step",
       "keys": [{"t": 0, "v": [1, 1, 1]}, {"t": 1, "v": [2, 2, 2]}]}]}}]})"));
  // Traced at 0.5 s: x is half way from 0 to 2, so 1; the yaw is a quarter of 90, so 22.5; the
  // scale is still 1 and jumps to 2 only at 1 s. At 2.5 s the clip of 2 s has looped to 0.5 s and
  // gives the same values again.
  struct Case {
    float time;
    Vec3 position;
    float yaw;
    float hipsScale;
  } cases[] = {
      {0.0f, {0, 0, 0}, 0, 1}, {0.5f, {1, 0, 0}, 22.5f, 1}, {1.0f, {2, 0, 0}, 45, 2},
      {1.5f, {2, 2, 0}, 67.5f, 2}, {2.5f, {1, 0, 0}, 22.5f, 1},  // looped
  };
  float at = 0.0f;
  for (const auto& c : cases) {
    // Times in the table count from the start while Step takes a difference, so the cases must
    // stay in rising order. The first step is 0 and samples the very start of the clip.
    animator->Step(c.time - at);
    at = c.time;
    Vec3 p = spine->transform().localPosition();
    EXPECT_NEAR(p.x, c.position.x, 1e-4) << "t=" << c.time;
    EXPECT_NEAR(p.y, c.position.y, 1e-4) << "t=" << c.time;
    EXPECT_NEAR(spine->transform().localEulerAngles().y, c.yaw, 1e-2) << "t=" << c.time;
    EXPECT_FLOAT_EQ(hips->transform().localScale().x, c.hipsScale) << "t=" << c.time;
  }
}

TEST_F(AnimatorTest, TransitionCrossFadesBetweenClips) {
  // Both clips hold a single key on the animator's own object, named by the empty path, so any x
  // between 0 and 10 comes from the fade alone.
  animator->SetController(Controller(R"({
    "parameters": [{"name": "Go", "type": "Bool"}],
    "states": [{"name": "A", "clip": {"tracks": [{"path": "", "property": "localPosition", "keys": [{"t": 0, "v": [0, 0, 0]}]}]}},
               {"name": "B", "clip": {"tracks": [{"path": "", "property": "localPosition", "keys": [{"t": 0, "v": [10, 0, 0]}]}]}}],
    "transitions": [{"from": "A", "to": "B", "duration": 1, "conditions": [{"mode": "If", "parameter": "Go"}]}]})"));
  animator->Step(0.1f);
  animator->SetBool("Go", true);
  // A step of no length takes the transition without using up any of its 1 s. The next 0.5 s is
  // then exactly half the fade: half of 0 and half of 10 give 5.
  animator->Step(0.0f);
  EXPECT_TRUE(animator->IsInTransition());
  EXPECT_EQ(animator->GetNextStateInfo().name, "B");
  animator->Step(0.5f);
  EXPECT_NEAR(go->transform().localPosition().x, 5.0f, 1e-3);
  animator->Step(0.5f);
  EXPECT_FALSE(animator->IsInTransition());
  EXPECT_EQ(State(), "B");
  EXPECT_NEAR(go->transform().localPosition().x, 10.0f, 1e-4);
}

TEST_F(AnimatorTest, RunsAfterUpdateWhileEnabledAndRestartsWhenEnabledAgain) {
  animator->SetController(Controller(R"({
    "parameters": [{"name": "Running", "type": "Bool"}],
    "defaultState": "Idle",
    "states": [{"name": "Idle"}, {"name": "Run", "clip": {"loop": true, "length": 1, "tracks": [
      {"path": "", "property": "localPosition", "keys": [{"t": 0, "v": [0, 0, 0]}, {"t": 1, "v": [6, 0, 0]}]}]}}],
    "transitions": [{"from": "Idle", "to": "Run", "conditions": [{"mode": "If", "parameter": "Running"}]}]})"));
  animator->SetBool("Running", true);
  // The first tick takes the transition and leaves Run at time 0. The second plays one tick of
  // 1/60 s, and at 6 units per second that moves x to 6/60, or 0.1.
  scene.Tick(Time::kTickSeconds, false);
  scene.Tick(Time::kTickSeconds, false);
  EXPECT_EQ(State(), "Run");
  EXPECT_NEAR(go->transform().localPosition().x, 6.0f / 60.0f, 1e-4);
  animator->SetEnabled(false);
  scene.Tick(Time::kTickSeconds, false);
  EXPECT_NEAR(go->transform().localPosition().x, 6.0f / 60.0f, 1e-4) << "a disabled animator holds the pose";
  animator->SetEnabled(true);
  // Checked before another tick: enabling alone brings the default state back.
  EXPECT_EQ(State(), "Idle") << "enabled again, it starts over from the default state";
  EXPECT_TRUE(animator->GetBool("Running")) << "and keeps its parameters";
  // Running is still true, so one tick is enough to leave Idle again.
  scene.Tick(Time::kTickSeconds, false);
  EXPECT_EQ(State(), "Run");
}

TEST_F(AnimatorTest, BrokenControllerPartsAreLoggedAndLeftOut) {
  // Has to exist before the controller is parsed, since the first five errors are logged during
  // parsing.
  LogCapture log;
  // Each broken part answers to one message below: a parameter without a name, a default state
  // that is not listed, a transition to a state that is not listed, an If condition on a Float,
  // and a transition with nothing to wait for.
  auto c = Controller(R"({
    "parameters": [{"name": "Speed", "type": "Float"}, {"type": "Bool"}],
    "defaultState": "Nowhere",
    "states": [{"name": "Idle", "hooks": [{"type": "NoSuchHook"}]}, {"name": "Run"}],
    "transitions": [
      {"from": "Idle", "to": "Missing", "conditions": [{"mode": "If", "parameter": "Speed"}]},
      {"from": "Idle", "to": "Run", "conditions": [{"mode": "If", "parameter": "Speed"}]},
      {"from": "Idle", "to": "Run"}]})");
  EXPECT_TRUE(log.ContainsError("needs a name and a type"));
  EXPECT_TRUE(log.ContainsError("default state \"Nowhere\""));
  EXPECT_TRUE(log.ContainsError("names a missing state"));
  EXPECT_TRUE(log.ContainsError("does not fit"));
  EXPECT_TRUE(log.ContainsError("neither conditions nor an exit time"));
  // All three transitions are broken in their own way, so none may remain.
  EXPECT_TRUE(c->transitions.empty());
  animator->SetController(c);
  // Looked for only now: the hook's type is checked when an animator takes the controller.
  EXPECT_TRUE(log.ContainsError("hook of unknown type \"NoSuchHook\""));
  animator->SetBool("Nope", true);
  animator->SetBool("Nope", true);
  EXPECT_EQ(log.Count("has no parameter \"Nope\""), 1) << "logged once per name";
  animator->Step(0.1f);
  // With the default state unknown, the animator starts in Idle, the first state listed.
  EXPECT_EQ(State(), "Idle");
}

TEST_F(AnimatorTest, MissingBoneIsLoggedAndTheRestStillAnimates) {
  LogCapture log;
  // The track for the missing bone comes first, so the scale written by the second shows that only
  // the faulty track is dropped and not the rest of the clip.
  animator->SetController(Controller(R"({"states": [{"name": "A", "clip": {"tracks": [
      {"path": "Tail", "property": "localPosition", "keys": [{"t": 0, "v": [1, 1, 1]}]},
      {"path": "", "property": "localScale", "keys": [{"t": 0, "v": [3, 3, 3]}]}]}}]})"));
  animator->Step(0.1f);
  EXPECT_TRUE(log.ContainsError("\"Tail\""));
  EXPECT_FLOAT_EQ(go->transform().localScale().y, 3.0f);
}


// A looping clip's time wraps to exactly the remainder fmod gives, sign of
// zero included, at and around whole turns, for small and odd lengths, and
// for times it leaves to fmod (negative, huge, not finite).
TEST(AnimationClipTime, ALoopingClipWrapsItsTimeToTheBitAsTheRemainder) {
  // The remainder from fmod keeps the sign of the time, so a negative one is raised by a length:
  // -0.5 in a clip of 1 s gives 0.5. Negative zero is not below zero and is returned with its
  // sign.
  auto reference = [](float time, float length) {
    float t = std::fmod(time, length);
    return t < 0.0f ? t + length : t;
  };
  // Comparing floats with == would treat 0.0 and -0.0 as equal; comparing their bits tells them
  // apart.
  auto bits = [](float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
  };
  // A fixed seed repeats the same sequence of random numbers on each run, so a failure can be
  // reproduced.
  std::mt19937 rng(20);
  std::uniform_real_distribution<float> lengths(0.01f, 12.0f), times(0.0f, 2000.0f), unit(0.0f, 1.0f);
  // Edge cases picked by hand: zero and whole turns, lengths with no exact binary form, a tiny
  // time, negative times, a time far beyond the length, infinities and NaN, and lengths close to
  // both ends of what a float can hold.
  std::vector<std::pair<float, float>> cases = {
      {0.0f, 1.0f}, {1.0f, 1.0f}, {2.0f, 1.0f}, {0.3f, 0.1f}, {0.7f, 0.1f}, {1.0f, 1.0f / 3.0f}, {1e-30f, 0.25f},
      {-0.5f, 1.0f}, {-0.0f, 1.0f}, {3e9f, 0.5f}, {std::numeric_limits<float>::infinity(), 1.0f},
      {std::numeric_limits<float>::quiet_NaN(), 1.0f}, {5.0f, std::numeric_limits<float>::infinity()},
      {7.0f, 1e-40f}, {123.456f, 3e38f}};
  // A quarter of the cases keep the plain random time. The others land on a multiple of the length
  // or on the float right next to it, where an error in the last bit would move the result from
  // one end of the clip to the other.
  for (int i = 0; i < 200000; ++i) {
    const float length = lengths(rng);
    float time = times(rng);
    if (i % 4 == 1) time = length * static_cast<float>(static_cast<int>(unit(rng) * 500.0f));  // on a turn
    // Counts from 1, because a turn of 0 has no smaller float on the way to 0.
    if (i % 4 == 2) time = std::nextafter(length * static_cast<float>(1 + static_cast<int>(unit(rng) * 500.0f)), 0.0f);
    if (i % 4 == 3) time = std::nextafter(length * static_cast<float>(static_cast<int>(unit(rng) * 500.0f)), 1e9f);
    cases.emplace_back(time, length);
  }
  AnimationClip clip;
  clip.loop = true;
  int wrong = 0;
  for (const auto& [time, length] : cases) {
    clip.length = length;
    const float want = reference(time, length), got = clip.LocalTime(time);
    // NaN has many bit patterns, so two NaNs count as equal whatever their bits.
    if (bits(want) != bits(got) && !(std::isnan(want) && std::isnan(got))) {
      // Only the first five mismatches are printed, so a broken wrap does not flood the log; the
      // check after the loop reports the full count.
      if (++wrong <= 5) ADD_FAILURE() << "time " << time << " length " << length << ": " << got << " not " << want;
    }
  }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace updraft
