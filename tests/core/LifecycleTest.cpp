// The lifecycle as a recorded sequence: one table of (scene, action) ->
// the whole list of calls the engine makes.
#include <gtest/gtest.h>

#include "Probe.h"

namespace updraft::test {
namespace {

// Drives small scenes through creation, ticks, switching and destruction, and compares the calls
// recorded by Probe components with an exact list. Each table row builds its scene in a lambda,
// and one parameterised test runs it on a fresh Scene and then takes the log. Rows clear the log
// to drop setup calls and push "--" to separate what happened before a step from what came after.
// The later fixtures check the same calls for template copies and for scene teardown.
void TickOnce(Scene& s) { s.Tick(Time::kTickSeconds, false); }

// The expected list is compared as a whole, so an extra call, a missing one or a changed order
// fails the case.
struct LifecycleCase {
  const char* name;
  std::function<void(Scene&)> run;
  Seq expected;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the case name in
// messages; without it the struct would be printed as raw bytes.
void PrintTo(const LifecycleCase& c, std::ostream* os) { *os << c.name; }

const LifecycleCase kCases[] = {
    {"AddToActiveObjectWakesInsideTheCall",
     [](Scene& s) {
       // Awake and OnEnable stand before the "--", so they run inside the add itself. Start waits
       // for the first tick and is absent from the second.
       AddProbe(s.CreateObject("a"), "A");
       Calls().push_back("--");
       TickOnce(s);
       TickOnce(s);
     },
     {"Awake A", "OnEnable A", "--", "Start A", "Update A", "LateUpdate A", "Update A", "LateUpdate A"}},

    {"StartsRunInCreationOrderBeforeAnyUpdate",
     [](Scene& s) {
       AddProbe(s.CreateObject("a"), "A");
       AddProbe(s.CreateObject("b"), "B");
       Calls().clear();
       // Each phase finishes for all components before the next begins: both Starts, then both
       // Updates, then both LateUpdates.
       TickOnce(s);
     },
     {"Start A", "Start B", "Update A", "Update B", "LateUpdate A", "LateUpdate B"}},

    {"InactiveObjectWaitsUntilActivated",
     [](Scene& s) {
       GameObject* go = s.CreateObject("a");
       // The object is switched off before the probe is added, so even Awake is held back, and the
       // first tick records nothing. SetActive(true) then runs Awake and OnEnable at once, leaving
       // Start to the tick.
       go->SetActive(false);
       AddProbe(go, "A");
       TickOnce(s);
       Calls().push_back("--");
       go->SetActive(true);
       TickOnce(s);
     },
     {"--", "Awake A", "OnEnable A", "Start A", "Update A", "LateUpdate A"}},

    {"DisabledBeforeStartStartsWhenEnabled",
     [](Scene& s) {
       Probe* a = AddProbe(s.CreateObject("a"), "A");
       // Awake and OnEnable have already run, so this adds OnDisable and holds back Start.
       // Enabling later repeats OnEnable but not Awake, and Start comes with the next tick.
       a->SetEnabled(false);
       TickOnce(s);
       Calls().push_back("--");
       a->SetEnabled(true);
       TickOnce(s);
     },
     {"Awake A", "OnEnable A", "OnDisable A", "--", "OnEnable A", "Start A", "Update A", "LateUpdate A"}},

    {"ReEnablingDoesNotStartTwice",
     [](Scene& s) {
       Probe* a = AddProbe(s.CreateObject("a"), "A");
       TickOnce(s);
       Calls().clear();
       a->SetEnabled(false);
       a->SetEnabled(true);
       TickOnce(s);
     },
     {"OnDisable A", "OnEnable A", "Update A", "LateUpdate A"}},

    {"DeactivatingAParentDisablesTheSubtreeParentFirst",
     [](Scene& s) {
       GameObject* p = s.CreateObject("p");
       AddProbe(p, "P");
       AddProbe(s.CreateObject("c", &p->transform()), "C");
       TickOnce(s);
       Calls().clear();
       p->SetActive(false);
       // This tick must add nothing between the two disables and the two enables, as neither probe
       // is active in its hierarchy.
       TickOnce(s);
       p->SetActive(true);
     },
     {"OnDisable P", "OnDisable C", "OnEnable P", "OnEnable C"}},

    {"ChildInactiveSelfStaysAsleepWhenParentActivates",
     [](Scene& s) {
       GameObject* p = s.CreateObject("p");
       p->SetActive(false);
       GameObject* c = s.CreateObject("c", &p->transform());
       c->SetActive(false);
       AddProbe(p, "P");
       AddProbe(c, "C");
       // C needs both its own flag and its parent's. This call satisfies only the parent's, so C
       // is not woken until its own SetActive(true).
       p->SetActive(true);
       Calls().push_back("--");
       c->SetActive(true);
     },
     {"Awake P", "OnEnable P", "--", "Awake C", "OnEnable C"}},

    {"ObjectCreatedDuringUpdateStartsNextFrame",
     [](Scene& s) {
       Probe* a = AddProbe(s.CreateObject("a"), "A");
       TickOnce(s);
       Calls().clear();
       a->onUpdate = [&s](Probe& self) {
         AddProbe(s.CreateObject("b"), "B");
         // Clearing the hook keeps the second tick from creating another B. The first B wakes
         // inside A's Update but gets neither Start, Update nor LateUpdate until the next tick.
         self.onUpdate = nullptr;
       };
       TickOnce(s);
       Calls().push_back("--");
       TickOnce(s);
     },
     {"Update A", "Awake B", "OnEnable B", "LateUpdate A", "--", "Start B", "Update A", "Update B", "LateUpdate A",
      "LateUpdate B"}},

    {"UpdatesOffPassesOnlyUpdateBy",
     [](Scene& s) {
       Probe* a = AddProbe(s.CreateObject("a"), "A");
       // This switches off Update alone: A still gets its Start and its LateUpdate in the first
       // tick.
       a->SetUpdates(false);
       AddProbe(s.CreateObject("b"), "B");
       Calls().clear();
       TickOnce(s);
       Calls().push_back("--");
       a->SetUpdates(true);
       TickOnce(s);
     },
     {"Start A", "Start B", "Update B", "LateUpdate A", "LateUpdate B", "--", "Update A", "Update B", "LateUpdate A",
      "LateUpdate B"}},

    {"UpdatesTurnedOnByAnEarlierComponentComeInThatPass",
     [](Scene& s) {
       Probe* a = AddProbe(s.CreateObject("a"), "A");
       Probe* b = AddProbe(s.CreateObject("b"), "B");
       Probe* c = AddProbe(s.CreateObject("c"), "C");
       TickOnce(s);
       b->SetUpdates(false);
       a->SetUpdates(false);
       Calls().clear();
       // The pass goes A, B, C. In the first tick only C runs, and it turns B on too late for that
       // pass; in the second B runs and turns A on too late as well. A therefore has no Update in
       // either tick.
       b->onUpdate = [a](Probe&) { a->SetUpdates(true); };  // A's turn has passed
       c->onUpdate = [b](Probe& self) {
         b->SetUpdates(true);  // B's too
         self.onUpdate = nullptr;
       };
       TickOnce(s);
       Calls().push_back("--");
       TickOnce(s);
     },
     {"Update C", "LateUpdate A", "LateUpdate B", "LateUpdate C", "--", "Update B", "Update C", "LateUpdate A",
      "LateUpdate B", "LateUpdate C"}},

    {"UpdatesSwitchedDuringThePassCountWhereThePassReachesThem",
     [](Scene& s) {
       Probe* a = AddProbe(s.CreateObject("a"), "A");
       Probe* b = AddProbe(s.CreateObject("b"), "B");
       Probe* c = AddProbe(s.CreateObject("c"), "C");
       TickOnce(s);
       c->SetUpdates(false);
       Calls().clear();
       // A runs first and changes places the pass has not reached: B is skipped and C runs in this
       // same tick. A's own switch-off shows only in the next tick, where C alone updates.
       // LateUpdate is unaffected for all three.
       a->onUpdate = [b, c](Probe& self) {
         b->SetUpdates(false);
         c->SetUpdates(true);
         self.SetUpdates(false);
         self.onUpdate = nullptr;
       };
       TickOnce(s);
       Calls().push_back("--");
       TickOnce(s);
     },
     {"Update A", "Update C", "LateUpdate A", "LateUpdate B", "LateUpdate C", "--", "Update C", "LateUpdate A",
      "LateUpdate B", "LateUpdate C"}},

    {"DisabledDuringUpdateGetsNoFurtherCalls",
     [](Scene& s) {
       Probe* a = AddProbe(s.CreateObject("a"), "A");
       Probe* b = AddProbe(s.CreateObject("b"), "B");
       TickOnce(s);
       Calls().clear();
       // OnDisable runs inside SetEnabled, in the middle of A's Update. B then gets neither its
       // Update nor its LateUpdate in this tick.
       a->onUpdate = [b](Probe&) { b->SetEnabled(false); };
       TickOnce(s);
     },
     {"Update A", "OnDisable B", "LateUpdate A"}},

    {"EnabledDuringUpdateRunsFromItsPlaceInTheOrder",
     [](Scene& s) {
       Probe* a = AddProbe(s.CreateObject("a"), "A");
       Probe* b = AddProbe(s.CreateObject("b"), "B");
       TickOnce(s);
       a->SetEnabled(false);
       Calls().clear();
       b->onUpdate = [a](Probe&) { a->SetEnabled(true); };
       TickOnce(s);
     },
     // A's Update has passed for this frame; its LateUpdate still comes.
     {"Update B", "OnEnable A", "LateUpdate A", "LateUpdate B"}},

    {"DestroyedDuringUpdateIsRemovedAtTheEndOfTheFrame",
     [](Scene& s) {
       Probe* a = AddProbe(s.CreateObject("a"), "A");
       Probe* b = AddProbe(s.CreateObject("b"), "B");
       TickOnce(s);
       Calls().clear();
       // The mark alone stops B's Update and LateUpdate, while OnDisable and OnDestroy wait until
       // A's LateUpdate is done.
       a->onUpdate = [&s, b](Probe&) { s.Destroy(&b->gameObject()); };
       TickOnce(s);
     },
     {"Update A", "LateUpdate A", "OnDisable B", "OnDestroy B"}},

    {"DestroyingItselfSkipsItsLateUpdate",
     [](Scene& s) {
       Probe* a = AddProbe(s.CreateObject("a"), "A");
       TickOnce(s);
       Calls().clear();
       a->onUpdate = [&s](Probe& self) { s.Destroy(&self.gameObject()); };
       TickOnce(s);
       TickOnce(s);
     },
     {"Update A", "OnDisable A", "OnDestroy A"}},

    {"CreatedAndDestroyedInOneFrame",
     [](Scene& s) {
       Probe* a = AddProbe(s.CreateObject("a"), "A");
       TickOnce(s);
       Calls().clear();
       a->onUpdate = [&s](Probe& self) {
         GameObject* b = s.CreateObject("b");
         AddProbe(b, "B");
         // B woke when its probe was added, so it still gets the matching OnDisable and OnDestroy
         // at the end of the tick, although it never started.
         s.Destroy(b);
         self.onUpdate = nullptr;
       };
       TickOnce(s);
     },
     {"Update A", "Awake B", "OnEnable B", "LateUpdate A", "OnDisable B", "OnDestroy B"}},

    {"ObjectNeverActiveIsRemovedWithoutCalls",
     [](Scene& s) {
       GameObject* go = s.CreateObject("a");
       go->SetActive(false);
       AddProbe(go, "A");
       // The probe never woke, so there is nothing to undo: neither OnDisable nor OnDestroy is
       // called.
       s.Destroy(go);
       TickOnce(s);
     },
     {}},

    {"DestroyingALoneComponentKeepsTheObject",
     [](Scene& s) {
       GameObject* go = s.CreateObject("a");
       AddProbe(go, "A");
       Probe* b = AddProbe(go, "B");
       TickOnce(s);
       Calls().clear();
       // Destroy also takes a single component. B misses this tick's Update and LateUpdate, while
       // A on the same object goes on as before.
       s.Destroy(b);
       TickOnce(s);
     },
     {"Update A", "LateUpdate A", "OnDisable B", "OnDestroy B"}},

    {"DestroyFromOnDestroyIsHonouredInTheSameSweep",
     [](Scene& s) {
       Probe* a = AddProbe(s.CreateObject("a"), "A");
       Probe* b = AddProbe(s.CreateObject("b"), "B");
       TickOnce(s);
       Calls().clear();
       // This marks B while the sweep is already removing A. B had its Update and LateUpdate
       // earlier in the tick and is removed in the same sweep, so nothing follows the "--".
       a->onDestroy = [&s, b](Probe&) { s.Destroy(&b->gameObject()); };
       s.Destroy(&a->gameObject());
       TickOnce(s);
       Calls().push_back("--");
       TickOnce(s);
     },
     {"Update B", "LateUpdate B", "OnDisable A", "OnDestroy A", "OnDisable B", "OnDestroy B", "--"}},
};

// EngineTest already brings in the GoogleTest base class, so only the parameter interface is
// added; TestWithParam would bring in a second one.
class Lifecycle : public EngineTest, public ::testing::WithParamInterface<LifecycleCase> {};

TEST_P(Lifecycle, RecordsTheWholeSequence) {
  Scene scene;
  GetParam().run(scene);
  // The log is taken while the scene is still alive, so the OnDisable and OnDestroy calls of its
  // teardown are not part of the compared list.
  EXPECT_EQ(Take(), GetParam().expected);
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Lifecycle, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

// Templates: the copies wake and enable inside Instantiate.
class Templates : public EngineTest {
 protected:
  Scene store;
  Scene scene;
  void SetUp() override {
    EngineTest::SetUp();
    store.isTemplateStore = true;
    Scene::SetActive(&scene);
  }
  GameObject* MakeTemplate() {
    GameObject* root = store.CreateObject("root");
    AddProbe(root, "R");
    GameObject* child = store.CreateObject("child", &root->transform());
    AddProbe(child, "C");
    return root;
  }
};

TEST_F(Templates, TemplateStoreNeverRunsLifecycleCalls) {
  MakeTemplate();
  store.Tick(Time::kTickSeconds, false);
  // The empty list covers both building the template and ticking its store, since nothing was
  // taken from the log in between.
  EXPECT_EQ(Take(), Seq{});
}

TEST_F(Templates, CopiesWakeAndEnableInsideInstantiate) {
  GameObject* tmpl = MakeTemplate();
  GameObject* copy = scene.Instantiate(*tmpl);
  // The copy wakes object by object: R gets both Awake and OnEnable before C gets its Awake.
  // Taking the log also empties it, so the next check sees only the tick.
  EXPECT_EQ(Take(), (Seq{"Awake R", "OnEnable R", "Awake C", "OnEnable C"}));
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->activeInHierarchy());
  Tick(scene);
  EXPECT_EQ(Take(), (Seq{"Start R", "Start C", "Update R", "Update C", "LateUpdate R", "LateUpdate C"}));
}

TEST_F(Templates, InactiveTemplateCopiesInactive) {
  GameObject* tmpl = MakeTemplate();
  // Only the root is switched off. Its copy keeps that flag, which holds back the child too, so
  // both wake in one go when the copy is activated.
  tmpl->SetActive(false);
  GameObject* copy = scene.Instantiate(*tmpl);
  EXPECT_FALSE(copy->activeSelf());
  Tick(scene);
  EXPECT_EQ(Take(), Seq{});
  copy->SetActive(true);
  EXPECT_EQ(Take(), (Seq{"Awake R", "OnEnable R", "Awake C", "OnEnable C"}));
}

TEST_F(Templates, DisabledComponentCopiesDisabled) {
  GameObject* tmpl = MakeTemplate();
  // A disabled component on an active object still gets Awake and misses only OnEnable, unlike a
  // component on an inactive object, which gets neither.
  tmpl->GetComponent<Probe>()->SetEnabled(false);
  GameObject* copy = scene.Instantiate(*tmpl);
  EXPECT_EQ(Take(), (Seq{"Awake R", "Awake C", "OnEnable C"}));
  EXPECT_FALSE(copy->GetComponent<Probe>()->enabled());
}

TEST_F(Templates, InstantiateDuringUpdateWakesAtOnce) {
  GameObject* tmpl = MakeTemplate();
  Probe* a = AddProbe(scene.CreateObject("a"), "A");
  Tick(scene);
  Take();
  a->onUpdate = [&](Probe& self) {
    scene.Instantiate(*tmpl);
    self.onUpdate = nullptr;
  };
  // In the first tick the copies wake inside A's Update but get no LateUpdate. The second tick
  // starts them before any Update runs.
  Tick(scene, 2);
  EXPECT_EQ(Take(), (Seq{"Update A", "Awake R", "OnEnable R", "Awake C", "OnEnable C", "LateUpdate A",  //
                         "Start R", "Start C", "Update A", "Update R", "Update C", "LateUpdate A", "LateUpdate R",
                         "LateUpdate C"}));
}

TEST_F(EngineTest, SceneTeardownDisablesAndDestroysWhatIsLeft) {
  {
    // The inner block ends the scene's life before the last Take, so the calls made by its
    // destructor are recorded. No tick has run, so the probe is disabled and destroyed without
    // having started.
    Scene local;
    AddProbe(local.CreateObject("a"), "A");
    Take();
  }
  EXPECT_EQ(Take(), (Seq{"OnDisable A", "OnDestroy A"}));
}

}  // namespace
}  // namespace updraft::test
