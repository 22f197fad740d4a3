// The preference store kept beyond its folder, as in a browser: the folder
// lives in memory and is gone on a reload, and the page's storage (here a
// MemoryMirror) keeps the store's files whole.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/core/StaticState.h"
#include "engine/io/PreferenceMirror.h"
#include "engine/io/PreferenceStore.h"
#include "engine/io/Resources.h"

namespace fs = std::filesystem;

namespace updraft {
namespace {

// SetUp clears the folder without creating it, and every test gets a MemoryMirror of its own, so
// nothing kept by one test is seen by another.
class Mirrored : public ::testing::Test {
 protected:
  fs::path dir;
  std::shared_ptr<MemoryMirror> storage = std::make_shared<MemoryMirror>();

  void SetUp() override {
    StaticState::ResetAll();
    static int serial = 0;
    dir = fs::temp_directory_path() /
          ("updraft-mirror-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
    fs::remove_all(dir);
  }
  void TearDown() override {
    StaticState::ResetAll();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // A reload of the page: the folder is new and empty, the storage stays.
  void Reload() {
    StaticState::ResetAll();
    fs::remove_all(dir);
    // The mirror has to be in place before SetDataDir, because that call loads the store and the
    // folder is empty at this point: the kept files can only come from the mirror.
    PreferenceMirror::Set(storage);
    PreferenceStore::SetDataDir(dir.string());
  }
  std::string Kept(const std::string& name) { return storage->Read(name).value_or("<none>"); }
  std::string InFolder(const std::string& name) {
    std::string s;
    return ReadTextFile((dir / name).string(), s) ? s : "<none>";
  }
  void SaveGold(int gold) {
    PreferenceStore::SetInt("gold", gold);
    ASSERT_TRUE(PreferenceStore::Save());
  }
};

TEST_F(Mirrored, AReloadKeepsTheProfileAndEverySaveIsKeptWhole) {
  Reload();
  EXPECT_FALSE(PreferenceStore::HasKey("gold"));
  SaveGold(40);
  EXPECT_EQ(Kept("prefs.json"), InFolder("prefs.json"));
  SaveGold(55);
  EXPECT_EQ(Kept("prefs.json"), InFolder("prefs.json"));
  EXPECT_EQ(Kept("prefs.json.bak"), InFolder("prefs.json.bak")) << "the last good copy is kept too";
  // The second save turns the first file into the copy, so the copy holds 40 while prefs.json
  // holds 55. Finding 40 also proves that the copy exists: two missing files would both give the
  // same placeholder and compare equal.
  EXPECT_NE(Kept("prefs.json.bak").find("40"), std::string::npos);

  Reload();
  EXPECT_EQ(PreferenceStore::GetInt("gold"), 55);
  for (const auto& name : storage->Names()) EXPECT_TRUE(PreferenceMirror::IsStoreFile(name)) << name;
  EXPECT_FALSE(storage->Read("prefs.json.tmp"));
}

TEST_F(Mirrored, ACorruptEntryIsKeptAsideAndTheGameStartsFromTheLastGoodCopyOrClean) {
  struct Case {
    const char* what;
    bool withCopy;
    int expectedGold;  // -1: a clean start
  };
  for (const Case& c : {Case{"alone", false, -1}, Case{"with a good copy", true, 12}}) {
    SCOPED_TRACE(c.what);
    // A new storage per case, since Reload empties the folder but would carry the entries of the
    // case before along.
    storage = std::make_shared<MemoryMirror>();
    Reload();
    // With this extra save, the 13 that follows pushes 12 into the copy, and 12 is what the reload
    // recovers; without it 13 is the first save and there is no copy to use.
    if (c.withCopy) SaveGold(12);
    SaveGold(13);
    // The text breaks off inside a key, so it cannot be parsed as JSON.
    const std::string bad = "{\"gold\": 13, \"Player";
    storage->Write("prefs.json", bad);

    LogCapture log;
    Reload();
    EXPECT_TRUE(log.ContainsError("kept aside"));
    if (c.expectedGold < 0) EXPECT_FALSE(PreferenceStore::HasKey("gold"));
    else EXPECT_EQ(PreferenceStore::GetInt("gold"), c.expectedGold);
    EXPECT_EQ(Kept("prefs.json.corrupt"), bad) << "kept in the storage, not only in the page's memory";
    EXPECT_FALSE(storage->Read("prefs.json")) << "the bad entry is not read again on the next reload";

    SaveGold(20);
    Reload();
    EXPECT_EQ(PreferenceStore::GetInt("gold"), 20);
    EXPECT_EQ(Kept("prefs.json.corrupt"), bad);
  }
}

TEST_F(Mirrored, AFullStorageFailsTheSaveWithALogLineAndKeepsWhatItHad) {
  Reload();
  SaveGold(7);
  std::string before = Kept("prefs.json");
  // From here the storage refuses writes, so Save fails although the folder itself could be
  // written.
  storage->full = true;
  PreferenceStore::SetInt("gold", 8);
  LogCapture log;
  EXPECT_FALSE(PreferenceStore::Save());
  EXPECT_TRUE(log.ContainsError("refused"));
  EXPECT_EQ(PreferenceStore::GetInt("gold"), 8) << "the running game keeps the value";
  EXPECT_EQ(Kept("prefs.json"), before);
}

TEST_F(Mirrored, WithoutAMirrorTheFolderAloneHoldsTheStore) {
  StaticState::ResetAll();
  EXPECT_EQ(PreferenceMirror::Get(), nullptr);
  PreferenceStore::SetDataDir(dir.string());
  SaveGold(3);
  // The storage was never given to PreferenceMirror in this test, so a save has no way to reach
  // it.
  EXPECT_TRUE(storage->entries.empty());
  EXPECT_NE(InFolder("prefs.json"), "<none>");
}

}  // namespace
}  // namespace updraft
