/*
 * Exercises asset loading from a folder of fixture files: typed loads, listings, the cache, loads
 * completed by a scene tick, and documents read ahead. The fixture points Resources at those files
 * after the engine's own set-up. Tests then compare the returned objects, and for failures the
 * captured log lines as well, since a load that fails returns null and its reason is found in the
 * log. One test needs files that change, so it builds a temporary root and sets the fixture root
 * again at its end.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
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
  // The path kept in the asset is the one asked for, without the root folder or the .json ending.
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
    // Fragments are looked up one by one, so the wording around them is free to change as long as
    // the file and the cause are named.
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
  // Two dots inside a name are ordinary characters; it is a whole part made of ".." that climbs
  // out of a folder, as in a/../b above.
  EXPECT_TRUE(Resources::IsSafePath("Level/A..B"));
}

TEST_F(ResourcesTest, LoadAllIsInNameOrderAndSkipsOtherTypes) {
  auto all = Resources::LoadAll<TestRecord>("Level");
  std::vector<std::string> paths;
  for (auto& r : all) paths.push_back(r->path);
  // The order goes by character code, where capitals come before small letters, so "a lower"
  // follows "B Level".
  EXPECT_EQ(paths, (std::vector<std::string>{"Level/A Level", "Level/B Level", "Level/a lower"}));
  EXPECT_EQ(Resources::List("Level", ".txt"), std::vector<std::string>{"Readme"});
  EXPECT_TRUE(Resources::LoadAll<TestRecord>("No Such Folder").empty());
  auto notes = Resources::LoadAll<TextNote>("Notes");
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0]->text, "first note\n");
}

TEST_F(ResourcesTest, CachedUntilReleased) {
  auto a = Resources::Load<TestRecord>("Settings/Good");
  // Compares pointers: the second load must hand out the same object, not an equal one.
  EXPECT_EQ(Resources::Load<TestRecord>("Settings/Good"), a);
  LogCapture quiet;  // the folder also holds the broken fixtures
  EXPECT_EQ(Resources::LoadAll<TestRecord>("Settings").front(), a);
  Resources::Release("Settings/Good");
  auto b = Resources::Load<TestRecord>("Settings/Good");
  // The first asset is still held by a, so its address cannot be used again and a different
  // pointer does prove a new load.
  EXPECT_NE(b, a);
  EXPECT_EQ(a->level, 5);  // a released asset stays valid for its holders
  Resources::ReleaseAll();
  EXPECT_NE(Resources::Load<TestRecord>("Settings/Good"), b);
}

TEST_F(ResourcesTest, AsyncLoadCompletesOnTheMainThreadInALaterTick) {
  Scene scene;
  std::vector<std::string> order;
  // A default id belongs to no running thread, so the comparison at the end also fails if the
  // callback never ran.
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
  // One tick completes both loads, and their callbacks run in the order asked, the failed one
  // included.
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
  // Runs after onUpdate in the same tick, so the first tick records "waiting" for the load just
  // started and the second records "done".
  p->onLateUpdate = [&](Probe&) { Calls().push_back(op && op->isDone ? "done" : "waiting"); };
  Tick(scene, 2);
  Seq got = Take();
  EXPECT_EQ(std::count(got.begin(), got.end(), "waiting"), 1);
  EXPECT_EQ(std::count(got.begin(), got.end(), "done"), 1);
}

// What a document read ahead gives is what reading it when asked gives: the
// same document, the same lines logged for a broken one, nothing for a
// missing one, and paths outside the assets read nothing.
TEST_F(ResourcesTest, DocumentsReadAheadReadAsIfReadWhenAsked) {
  // The first path is asked for twice because a document read ahead is used up by one read; the
  // second must give the same result from the file.
  const std::vector<std::string> asked = {"Settings/Good",      "Settings/Good",      "Settings/Broken",
                                          "Settings/NoEnvelope", "Settings/HugeNumber", "Settings/OtherType",
                                          "Level/A Level",      "Scenes/Basic",       "Settings/Nothing Here"};
  struct Read {
    std::vector<std::string> docs;
    std::vector<std::string> lines;
  };
  // Documents and log lines are turned into text, so two runs can be compared with a plain
  // equality, order and log levels included.
  auto readAll = [&] {
    Read r;
    LogCapture log;
    for (const std::string& path : asked) {
      auto doc = Resources::ReadDocument(path);
      r.docs.push_back(doc ? doc->type + " " + doc->file + " " + doc->data.dump() : "none");
    }
    for (const LogLine& l : log.Lines()) r.lines.push_back(std::to_string(static_cast<int>(l.level)) + l.text);
    return r;
  };
  // The baseline is taken before anything is read ahead.
  const Read plain = readAll();
  // The first list mixes folders with a single document; the second adds a path outside the assets
  // and a name that does not exist.
  for (const std::vector<std::string>& ahead : std::vector<std::vector<std::string>>{
           {"Settings", "Level", "Scenes/Basic"}, {"Scenes/Basic", "Settings/Good", "../io/assets/Settings", "Nothing"}}) {
    Resources::PrefetchDocuments(ahead);
    const Read r = readAll();
    EXPECT_EQ(r.docs, plain.docs) << ahead[0];
    EXPECT_EQ(r.lines, plain.lines) << ahead[0];
    Resources::DropPrefetched();
  }
  // Two runs that both found nothing would also be equal, so the baseline itself is checked: 0 is
  // the good file, 2 the broken one and 8 the missing one.
  EXPECT_EQ(plain.docs[0].substr(0, 11), "TestRecord ");
  EXPECT_EQ(plain.docs[2], "none");
  EXPECT_EQ(plain.docs[8], "none");
}

// A document read ahead is taken from that read, once: a later read, and a
// read after the rest is dropped, go to the file.
TEST_F(ResourcesTest, ADocumentReadAheadIsTakenOnce) {
  namespace fs = std::filesystem;
  fs::path root = fs::temp_directory_path() / ("updraft_prefetch_docs_" + std::to_string(::getpid()));
  fs::create_directories(root / "Settings/Sub");
  auto write = [&](int level) {
    std::ofstream(root / "Settings/Sub/Deep.json") << R"({"type": "TestRecord", "data": {"level": )" << level << "}}";
  };
  write(1);
  std::ofstream(root / "Settings/Other.json") << R"({"type": "TestRecord", "data": {}})";
  Resources::SetRoot(root.string());
  Resources::PrefetchDocuments({"Settings"});
  Resources::DropPrefetched();  // waits for the reads, then forgets them
  // Written after DropPrefetched has waited for the reads, so none of them can pick up the 2.
  // Reading 2 next shows that the 1 read ahead was forgotten.
  write(2);
  EXPECT_EQ(Resources::ReadDocument("Settings/Sub/Deep")->data["level"], 2) << "dropped: read from the file";
  Resources::PrefetchDocuments({"Settings"});
  auto first = Resources::ReadDocument("Settings/Sub/Deep");  // waits for its read
  // Changed only once the document has been taken, or the read ahead might still have seen the 3.
  write(3);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->data["level"], 2) << "as it was when read ahead";
  EXPECT_EQ(Resources::ReadDocument("Settings/Sub/Deep")->data["level"], 3) << "the second read is the file's";
  // Settings/Other was read ahead but never asked for, so it is dropped before the root changes
  // and its folder is deleted.
  Resources::DropPrefetched();
  Resources::SetRoot(FixtureRoot());
  fs::remove_all(root);
}

}  // namespace
}  // namespace updraft::test
