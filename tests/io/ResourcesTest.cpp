#include <gtest/gtest.h>

#include <thread>

#include "../core/Probe.h"
#include "FixtureAssets.h"
#include "engine/core/Log.h"

namespace updraft::test {
namespace {

class ResourcesTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Resources::SetRoot(FixtureRoot());
  }
};

TEST_F(ResourcesTest, LoadsAJsonAssetByDirectoryAndName) {
  auto r = Resources::Load<TestRecord>("Settings/Good");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->level, 5);
  EXPECT_EQ(r->title, "good");
  EXPECT_EQ(r->path, "Settings/Good");
}

TEST_F(ResourcesTest, MissingAssetIsNullAndLogged) {
  LogCapture log;
  EXPECT_EQ(Resources::Load<TestRecord>("Settings/Nothing Here"), nullptr);
  EXPECT_TRUE(log.Contains("Settings/Nothing Here"));
  EXPECT_EQ(Resources::Load<TextNote>("Notes/Missing"), nullptr);
}

TEST_F(ResourcesTest, BadFilesAreLoggedWithTheirName) {
  struct Case {
    const char* path;
    std::vector<std::string> logged;
  } cases[] = {
      {"Settings/Broken", {"Settings/Broken.json", "line 2, column 22"}},
      {"Settings/NoEnvelope", {"Settings/NoEnvelope.json", "\"type\" and \"data\""}},
      {"Settings/OtherType", {"Settings/OtherType.json", "\"SomethingElse\"", "expected \"TestRecord\""}},
      // A number too large for a double is an error of its own kind, not a
      // syntax error; it must be logged like one.
      {"Settings/HugeNumber", {"Settings/HugeNumber.json", "1e400"}},
  };
  for (const auto& c : cases) {
    LogCapture log;
    EXPECT_EQ(Resources::Load<TestRecord>(c.path), nullptr) << c.path;
    for (const auto& fragment : c.logged) EXPECT_TRUE(log.ContainsError(fragment)) << c.path << ": " << fragment;
  }
}

TEST_F(ResourcesTest, PathsOutsideTheAssetsFolderAreRefused) {
  for (const char* path : {"../io/assets/Settings/Good", "/etc/passwd", "Settings/../../x", ""}) {
    LogCapture log;
    EXPECT_EQ(Resources::Load<TestRecord>(path), nullptr) << path;
    EXPECT_TRUE(log.ContainsError("refusing")) << path;
  }
  EXPECT_FALSE(Resources::IsSafePath("a/../b"));
  EXPECT_TRUE(Resources::IsSafePath("Level/A..B"));
}

TEST_F(ResourcesTest, LoadAllIsInNameOrderAndSkipsOtherTypes) {
  auto all = Resources::LoadAll<TestRecord>("Level");
  std::vector<std::string> paths;
  for (auto& r : all) paths.push_back(r->path);
  EXPECT_EQ(paths, (std::vector<std::string>{"Level/A Level", "Level/B Level", "Level/a lower"}));
  EXPECT_EQ(Resources::List("Level", ".txt"), std::vector<std::string>{"Readme"});
  EXPECT_TRUE(Resources::LoadAll<TestRecord>("No Such Folder").empty());
  auto notes = Resources::LoadAll<TextNote>("Notes");
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0]->text, "first note\n");
}

TEST_F(ResourcesTest, CachedUntilReleased) {
  auto a = Resources::Load<TestRecord>("Settings/Good");
  EXPECT_EQ(Resources::Load<TestRecord>("Settings/Good"), a);
  LogCapture quiet;  // the folder also holds the broken fixtures
  EXPECT_EQ(Resources::LoadAll<TestRecord>("Settings").front(), a);
  Resources::Release("Settings/Good");
  auto b = Resources::Load<TestRecord>("Settings/Good");
  EXPECT_NE(b, a);
  EXPECT_EQ(a->level, 5);  // a released asset stays valid for its holders
  Resources::ReleaseAll();
  EXPECT_NE(Resources::Load<TestRecord>("Settings/Good"), b);
}

TEST_F(ResourcesTest, AsyncLoadCompletesOnTheMainThreadInALaterTick) {
  Scene scene;
  std::vector<std::string> order;
  std::thread::id callbackThread;
  auto op = Resources::LoadAsync<TestRecord>("Settings/Good", [&](std::shared_ptr<TestRecord> r) {
    order.push_back(r ? "loaded" : "null");
    callbackThread = std::this_thread::get_id();
  });
  auto missing = Resources::LoadAsync<TestRecord>("Settings/Nothing", [&](std::shared_ptr<TestRecord> r) {
    order.push_back(r ? "loaded" : "null");
  });
  EXPECT_FALSE(op->isDone);
  EXPECT_EQ(Resources::PendingCount(), 2u);
  scene.Tick(Time::kTickSeconds, false);
  EXPECT_TRUE(op->isDone);
  ASSERT_NE(op->asset, nullptr);
  EXPECT_EQ(op->asset->level, 5);
  EXPECT_TRUE(missing->isDone);
  EXPECT_EQ(missing->asset, nullptr);
  EXPECT_EQ(order, (std::vector<std::string>{"loaded", "null"}));
  EXPECT_EQ(callbackThread, std::this_thread::get_id());
}

TEST_F(ResourcesTest, AsyncLoadStartedDuringAFrameWaitsForTheNextTick) {
  Scene scene;
  Probe* p = AddProbe(scene.CreateObject("loader"), "L");
  std::shared_ptr<AsyncLoad<TestRecord>> op;
  p->onUpdate = [&](Probe& self) {
    op = Resources::LoadAsync<TestRecord>("Settings/Good");
    self.onUpdate = nullptr;
  };
  p->onLateUpdate = [&](Probe&) { Calls().push_back(op && op->isDone ? "done" : "waiting"); };
  Tick(scene, 2);
  Seq got = Take();
  EXPECT_EQ(std::count(got.begin(), got.end(), "waiting"), 1);
  EXPECT_EQ(std::count(got.begin(), got.end(), "done"), 1);
}

}  // namespace
}  // namespace updraft::test
