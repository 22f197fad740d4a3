/*
 * Loads scene and template files from the fixture folder and checks the resulting objects, the
 * order in which components wake and the errors that are logged. Each test gets its own scene,
 * made the active one during set-up, and reads wake calls through Take() and log lines through
 * LogCapture. The expected names, counts and call sequences mirror the fixture JSON, so an edit to
 * those files has to be matched here.
 */
#include <gtest/gtest.h>

#include "../core/Probe.h"
#include "FixtureAssets.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/io/SceneFile.h"

namespace updraft::test {
namespace {

class SceneFiles : public EngineTest {
 protected:
  Scene scene;
  // The base set-up goes first, so nothing it does can replace the active scene and resource root
  // chosen here.
  void SetUp() override {
    EngineTest::SetUp();
    Scene::SetActive(&scene);
    Resources::SetRoot(FixtureRoot());
  }
};

TEST_F(SceneFiles, BuildsObjectsResolvesReferencesThenWakes) {
  LogCapture log;
  ASSERT_TRUE(LoadSceneFile(scene, "Scenes/Basic"));
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(log.Lines().empty()) << log.Lines().front().text;

  GameObject* manager = scene.Find("Manager");
  GameObject* holder = scene.Find("Holder");
  GameObject* crate = scene.Find("Crate A");
  ASSERT_TRUE(manager && holder && crate);
  auto* link = manager->GetComponent<Linker>();
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->target.get(), crate);
  EXPECT_EQ(link->place.get(), &holder->transform());
  EXPECT_EQ(link->peer.get(), link);
  EXPECT_EQ(link->probe.get(), holder->GetComponent<Probe>());
  EXPECT_EQ(link->count, 2);
  ASSERT_EQ(link->list.size(), 3u);
  EXPECT_EQ(link->list[0].get(), manager);
  // A template reference points at the loaded template, ready to copy.
  GameObject* boxTemplate = LoadTemplate("Prefabs/Box");
  EXPECT_EQ(link->list[1].get(), boxTemplate);
  EXPECT_EQ(&boxTemplate->scene(), &TemplateStore());
  // An empty reference in a list still keeps its slot, which is why the size above is 3.
  EXPECT_FALSE(link->list[2]);

  // Every reference was in place before anything woke; the order of waking
  // is the file's order, parents before children.
  EXPECT_EQ(Take(), (Seq{"Awake Linker -> Crate A", "Awake M", "OnEnable M", "Awake H", "OnEnable H", "Awake Box",
                         "OnEnable Box", "Awake Linker -> Lid", "Awake Lid", "OnEnable Lid", "Awake Q"}));
}

TEST_F(SceneFiles, ObjectValuesAndTemplateOverrides) {
  ASSERT_TRUE(LoadSceneFile(scene, "Scenes/Basic"));
  GameObject* holder = scene.Find("Holder");
  GameObject* crate = scene.Find("Crate A");
  EXPECT_EQ(holder->transform().localPosition(), Vec3(1, 2, 3));
  EXPECT_EQ(holder->transform().localScale(), Vec3(2));
  EXPECT_NEAR(holder->transform().localEulerAngles().y, 90.0f, 1e-3f);
  EXPECT_EQ(crate->transform().parent(), &holder->transform());
  // Relative to Holder, which is itself moved, turned and scaled by 2, so this is not the crate's
  // place in the world.
  EXPECT_EQ(crate->transform().localPosition(), Vec3(5, 0, 0));
  EXPECT_EQ(crate->tag, "Crate");
  EXPECT_EQ(crate->layer, Layers::NameToLayer("Water"));
  // The copy's inner reference points at its own lid, not the template's.
  Transform* lid = crate->transform().Find("Lid");
  ASSERT_NE(lid, nullptr);
  EXPECT_EQ(crate->GetComponent<Linker>()->target.get(), &lid->gameObject());
  EXPECT_EQ(crate->GetComponent<Linker>()->count, 4);
  // Find has to return inactive objects too, or this line would dereference null.
  EXPECT_FALSE(scene.Find("Off")->activeSelf());
  EXPECT_FALSE(scene.Find("Quiet")->GetComponent<Probe>()->enabled());
  // Manager, Holder, Crate A, its Lid, Off and Quiet make six; the template behind the crate lives
  // in TemplateStore() and does not count.
  EXPECT_EQ(scene.objectCount(), 6u);
}

TEST_F(SceneFiles, FaultsAreLoggedAndTheRestLoads) {
  LogCapture log;
  // Faulty entries do not make the load fail: the result is still true, and the log tells what was
  // skipped.
  EXPECT_TRUE(LoadSceneFile(scene, "Scenes/Faults"));
  const char* expected[] = {
      "unknown component type \"Nope\"",
      "layer 40 is outside",
      "\"rotation\" should be",
      "\"position\" should be",
      "unknown object id 42",
      "\"count\" should be an integer",
      "repeats id 1",
      "template \"Prefabs/Missing\" could not be loaded",
      "an object entry must be a JSON object",
      "unknown layer \"No Such Layer\"",
  };
  for (const char* e : expected) EXPECT_TRUE(log.ContainsError(e)) << e;
  for (const char* e : expected) EXPECT_TRUE(log.ContainsError("Scenes/Faults.json")) << e;
  GameObject* odd = scene.Find("Odd");
  ASSERT_NE(odd, nullptr);
  EXPECT_EQ(odd->layer, 0);
  EXPECT_EQ(odd->transform().localRotation(), Quat(1, 0, 0, 0));
  EXPECT_NE(odd->GetComponent<Probe>(), nullptr);
  // Within one Linker the good reference is kept while the bad one stays empty.
  EXPECT_EQ(odd->GetComponent<Linker>()->peer.get(), odd->GetComponent<Linker>());
  EXPECT_FALSE(odd->GetComponent<Linker>()->target);
  EXPECT_NE(scene.Find("Last"), nullptr);
  // A tick shows that the partly loaded scene can still run.
  scene.Tick(Time::kTickSeconds, false);
}

TEST_F(SceneFiles, UnloadableScenesFailWithALogLine) {
  for (const char* path : {"Scenes/Nothing", "Scenes/NotAScene", "Settings/Broken", "../x"}) {
    // A fresh capture for each path, so that a line logged for one cannot satisfy the check for
    // the next.
    LogCapture log;
    EXPECT_FALSE(LoadSceneFile(scene, path)) << path;
    EXPECT_FALSE(log.Lines().empty()) << path;
  }
  EXPECT_EQ(scene.objectCount(), 0u);
}

TEST_F(SceneFiles, TemplatesLoadOnceAndNeverWake) {
  GameObject* a = LoadTemplate("Prefabs/Box");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(LoadTemplate("Prefabs/Box"), a);
  EXPECT_EQ(Take(), Seq{});
  GameObject* copy = scene.Instantiate(*a);
  // The Linker already names Lid when it wakes, before Lid itself does: inner references are
  // redirected to the copy before any Awake.
  EXPECT_EQ(Take(), (Seq{"Awake Box", "OnEnable Box", "Awake Linker -> Lid", "Awake Lid", "OnEnable Lid"}));
  EXPECT_EQ(copy->GetComponent<Linker>()->target.get(), &copy->transform().GetChild(0)->gameObject());
  ClearTemplates();
  EXPECT_NE(LoadTemplate("Prefabs/Box"), nullptr);
}

TEST_F(SceneFiles, ATemplateContainingItselfIsLogged) {
  LogCapture log;
  GameObject* self = LoadTemplate("Prefabs/Self");
  EXPECT_TRUE(log.ContainsError("contains itself"));
  ASSERT_NE(self, nullptr);
  // The inner copy is left out and the outer object is kept, so the recursion ends at the first
  // level.
  EXPECT_EQ(self->transform().childCount(), 0);
}

}  // namespace
}  // namespace updraft::test
