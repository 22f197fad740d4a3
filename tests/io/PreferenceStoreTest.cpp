/*
 * Checks the preference store against real files: what reaches the disk and when, and what is read
 * back after damage. The usual path is to set values, save them and call Reopen, which resets the
 * static state so that only the files can supply what is read next. In between, tests damage,
 * remove or plant files beside prefs.json, and a LogCapture opened before the load collects what
 * it reports. The store is static, so each test starts and ends with a reset. Cases that need a
 * kill, a size limit or a second process fork a child.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <mutex>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/StaticState.h"
#include "engine/io/JsonFields.h"
#include "engine/io/PreferenceStore.h"
#include "engine/io/Resources.h"

namespace fs = std::filesystem;

namespace updraft {
namespace {

std::string ReadAll(const fs::path& p) {
  std::string s;
  ReadTextFile(p.string(), s);
  return s;
}
// The stream is a temporary, so the file is flushed and closed when the statement ends and can be
// read on the next line. Binary mode keeps the bytes exactly as given.
void WriteAll(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

class Prefs : public ::testing::Test {
 protected:
  fs::path dir;
  // bak holds the file as it was before the last save, tmp stands for a save that did not finish,
  // and corrupt is where a damaged prefs.json is put aside.
  fs::path file, bak, tmp, corrupt;

  void SetUp() override {
    StaticState::ResetAll();
    // The process id keeps test processes running at once apart, and the counter keeps tests of
    // one process apart.
    static int serial = 0;
    dir = fs::temp_directory_path() /
          ("updraft-prefs-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
    fs::remove_all(dir);
    // The folder exists before SetDataDir is called, so a test can plant files for the first load
    // to find.
    fs::create_directories(dir);
    file = dir / "prefs.json";
    bak = dir / "prefs.json.bak";
    tmp = dir / "prefs.json.tmp";
    corrupt = dir / "prefs.json.corrupt";
  }
  void TearDown() override {
    StaticState::ResetAll();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // A fresh process reading the same folder.
  void Reopen() {
    // The reset comes first: it drops the values in memory, unsaved ones included, so a value read
    // afterwards must have come from the folder.
    StaticState::ResetAll();
    PreferenceStore::SetDataDir(dir.string());
  }
  void SaveProfile(int gold) {
    PreferenceStore::SetInt("gold", gold);
    // The same number is stored again inside a string, where its quotes are escaped in the file. A
    // search for the plain quoted key therefore finds the integer entry and not this one.
    PreferenceStore::SetString("PlayerData", "{\"gold\":" + std::to_string(gold) + "}");
    ASSERT_TRUE(PreferenceStore::Save());
  }
};

TEST_F(Prefs, ValuesSurviveAReload) {
  PreferenceStore::SetDataDir(dir.string());
  EXPECT_EQ(PreferenceStore::FilePath(), file.string());
  PreferenceStore::SetString("Level_Theme", "{\"theme\": 2}");
  PreferenceStore::SetInt("Haptic_Prefs", 0);
  PreferenceStore::SetInt("negative", -12);
  PreferenceStore::SetString("empty", "");
  ASSERT_TRUE(PreferenceStore::Save());
  Reopen();
  EXPECT_EQ(PreferenceStore::GetString("Level_Theme"), "{\"theme\": 2}");
  // The fallbacks differ from the stored values, so a lost key would show: the stored 0 must not
  // turn into 1, nor the stored empty string into "fallback".
  EXPECT_EQ(PreferenceStore::GetInt("Haptic_Prefs", 1), 0);
  EXPECT_EQ(PreferenceStore::GetInt("negative"), -12);
  EXPECT_TRUE(PreferenceStore::HasKey("empty"));
  EXPECT_EQ(PreferenceStore::GetString("empty", "fallback"), "");
  EXPECT_FALSE(PreferenceStore::HasKey("missing"));
  EXPECT_EQ(PreferenceStore::GetInt("missing", 7), 7);
  EXPECT_EQ(PreferenceStore::GetString("missing", "none"), "none");
}

TEST_F(Prefs, KindsAndDeletion) {
  PreferenceStore::SetDataDir(dir.string());
  PreferenceStore::SetInt("a", 5);
  EXPECT_EQ(PreferenceStore::GetString("a", "fallback"), "fallback");  // an integer is not a string
  // A key holds one value of one kind. The text replaces the 5, so GetInt finds no integer and
  // returns its fallback of -1.
  PreferenceStore::SetString("a", "text");
  EXPECT_EQ(PreferenceStore::GetInt("a", -1), -1);
  EXPECT_EQ(PreferenceStore::GetString("a"), "text");
  PreferenceStore::SetInt("b", 1);
  PreferenceStore::DeleteKey("a");
  PreferenceStore::DeleteKey("never there");
  EXPECT_FALSE(PreferenceStore::HasKey("a"));
  EXPECT_TRUE(PreferenceStore::HasKey("b"));
  ASSERT_TRUE(PreferenceStore::Save());
  PreferenceStore::DeleteAll();
  // The first save put "b" on disk, so the deletion has to be saved as well or the reopened store
  // would bring it back.
  ASSERT_TRUE(PreferenceStore::Save());
  Reopen();
  EXPECT_FALSE(PreferenceStore::HasKey("b"));
}

TEST_F(Prefs, UnsavedChangesAreNotOnDisk) {
  PreferenceStore::SetDataDir(dir.string());
  SaveProfile(10);
  PreferenceStore::SetInt("gold", 99);
  Reopen();
  EXPECT_EQ(PreferenceStore::GetInt("gold"), 10);
}

// A save asked for "soon" waits for SavePending (the end of the frame); any
// save writes it with the rest; a change of folder writes it where it belongs
// first; nothing pending, SavePending writes nothing.
TEST_F(Prefs, ASaveAskedForSoonIsMadeAtTheEndOfTheFrameOrByAnySave) {
  struct Case {
    const char* name;
    std::function<void()> then;  // after SetString + SaveSoon
    bool onDiskAfter;
  };
  // Lies inside dir, so clearing dir for the next case and in TearDown removes it too.
  const fs::path other = dir / "other";
  const std::vector<Case> cases = {
      {"nothing yet", [] {}, false},
      {"the end of the frame", [] { EXPECT_TRUE(PreferenceStore::SavePending()); }, true},
      {"another save", [] { EXPECT_TRUE(PreferenceStore::Save()); }, true},
      {"another folder", [&] { PreferenceStore::SetDataDir(other.string()); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with an empty folder, as the check below takes a missing prefs.json to mean
    // that nothing was written.
    fs::remove_all(dir);
    fs::create_directories(dir);
    PreferenceStore::SetDataDir(dir.string());
    PreferenceStore::SetString("theme", "lake");
    PreferenceStore::SaveSoon();
    EXPECT_TRUE(PreferenceStore::HasPendingSave());
    EXPECT_FALSE(fs::exists(file)) << "not written inside the frame";
    c.then();
    EXPECT_EQ(fs::exists(file), c.onDiskAfter);
    if (c.onDiskAfter) {
      EXPECT_FALSE(PreferenceStore::HasPendingSave());
      EXPECT_NE(ReadAll(file).find("lake"), std::string::npos);
      // An unchanged modification time is the evidence that SavePending left the file alone and
      // did not write the same values again.
      const auto written = fs::last_write_time(file);
      EXPECT_TRUE(PreferenceStore::SavePending()) << "nothing pending: nothing to do";
      EXPECT_EQ(fs::last_write_time(file), written);
    }
    StaticState::ResetAll();  // a kill before the end of the frame loses only that frame's change
  }
}

// The gold a store file on disk holds (-1: none readable).
int GoldOnDisk(const fs::path& file) {
  std::string text;
  if (!ReadTextFile(file.string(), text)) return -1;
  // With exceptions turned off, text that cannot be parsed gives a discarded value. That is not an
  // object, so the chain below stops at its first test and returns -1.
  Json j = Json::parse(text, nullptr, false);
  return j.is_object() && j.contains("gold") && j["gold"].is_number_integer() ? j["gold"].get<int>() : -1;
}

// Saves made in the background: each caller is told once, and only when a
// file holding its values (or newer ones) is on disk; a save that waits
// behind another and a save made now come out in the order they were made.
TEST_F(Prefs, BackgroundSavesAreToldWhenOnDiskAndNeverOvertakeANewerSave) {
  PreferenceStore::SetDataDir(dir.string());
  // A callback may run on another thread than the test, so the list is locked both when it is
  // filled and when it is read.
  std::mutex mutex;
  std::vector<std::pair<int, int>> told;  // (gold saved, gold on disk when told)
  for (int gold = 1; gold <= 30; ++gold) {
    PreferenceStore::SetInt("gold", gold);
    // The gold and the path are copied into the callback, because it can run after the loop has
    // moved on. The list and the mutex are shared by reference, which relies on Flush below
    // waiting for the callbacks.
    PreferenceStore::SaveInBackground([&, gold, path = file](bool saved) {
      EXPECT_TRUE(saved);
      std::lock_guard lock(mutex);
      told.emplace_back(gold, GoldOnDisk(path));
    });
    if (gold == 20) {
      // No pass of the loop saves 120, so finding it on disk can only mean that this save landed
      // after the twenty background saves made before it.
      PreferenceStore::SetInt("gold", 100 + gold);
      ASSERT_TRUE(PreferenceStore::Save());  // made now: after every earlier one
      EXPECT_EQ(GoldOnDisk(file), 120);
    }
  }
  ASSERT_TRUE(PreferenceStore::Flush());
  EXPECT_EQ(GoldOnDisk(file), 30) << "the newest values last";
  std::lock_guard lock(mutex);
  // Thirty background saves give thirty reports; the direct Save at 20 takes no callback and adds
  // none.
  ASSERT_EQ(told.size(), 30u);
  // The file may already hold a newer save when a caller is told, so the test is for at least its
  // value: the report for 3 may find 5 on disk, but not 2.
  for (auto [gold, onDisk] : told) EXPECT_GE(onDisk, gold) << "told before its values were on disk";
  Reopen();
  EXPECT_EQ(PreferenceStore::GetInt("gold"), 30);
  for (const auto& entry : fs::directory_iterator(dir))
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

// What a background save reports as saved survives a kill of the game
// straight after the report.
TEST_F(Prefs, ABackgroundSaveReportedSavedSurvivesAKill) {
  // The child sends its report through this pipe, which lets the parent kill it at the moment the
  // save is reported and not after a guessed delay.
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(report[0]);
    PreferenceStore::SetDataDir(dir.string());
    PreferenceStore::SetInt("gold", 77);
    PreferenceStore::SaveInBackground([fd = report[1]](bool saved) {
      const char c = saved ? 's' : 'f';
      (void)!::write(fd, &c, 1);
    });
    // The child must not return from here, or it would go on running the parent's tests. SIGKILL
    // cannot be caught, so no exit code of the child gets a chance to finish the save.
    for (;;) ::pause();  // killed while running
  }
  ::close(report[1]);
  char c = 0;
  // Blocks until the callback has written its byte. The parent has closed its own write end, so a
  // child that dies early gives end of file, and the assertion fails where the read would
  // otherwise wait forever.
  ASSERT_EQ(::read(report[0], &c, 1), 1);
  ::kill(child, SIGKILL);
  int status = 0;
  // The child is reaped before the folder is read, so it can no longer change the files.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ::close(report[0]);
  EXPECT_EQ(c, 's');
  Reopen();
  EXPECT_EQ(PreferenceStore::GetInt("gold"), 77);
}

// Pending values and saves in flight all reach the folder they were made for
// before the store moves to another folder or flushes.
TEST_F(Prefs, FlushAndAChangeOfFolderWriteEverythingMadeBefore) {
  PreferenceStore::SetDataDir(dir.string());
  PreferenceStore::SetInt("gold", 5);
  PreferenceStore::SaveInBackground();
  PreferenceStore::SetInt("gold", 6);
  // Now 5 may still be in flight while 6 is merely pending. Flush has to write them in that order,
  // so 6 is what remains.
  PreferenceStore::SaveSoon();
  EXPECT_TRUE(PreferenceStore::Flush());
  EXPECT_FALSE(PreferenceStore::HasPendingSave());
  EXPECT_EQ(GoldOnDisk(file), 6);
  PreferenceStore::SetInt("gold", 7);
  PreferenceStore::SaveInBackground();
  // The save of 7 may still be running when the folder changes. SetDataDir has to finish it first;
  // a late write using the new folder would show up as other/prefs.json.
  PreferenceStore::SetDataDir((dir / "other").string());
  EXPECT_EQ(GoldOnDisk(file), 7) << "written into the folder it came from";
  EXPECT_FALSE(fs::exists(dir / "other" / "prefs.json"));
  // In memory only (after a reset) a background save touches no disk and
  // says so at once.
  StaticState::ResetAll();
  bool told = false;
  PreferenceStore::SaveInBackground([&](bool saved) { told = saved; });
  // No lock or wait is needed, as without a folder the callback has run before SaveInBackground
  // returns. The flag starts as false, so true shows both the call and its result.
  EXPECT_TRUE(told);
}

TEST_F(Prefs, SaveKeepsTheLastGoodCopy) {
  PreferenceStore::SetDataDir(dir.string());
  SaveProfile(1);
  EXPECT_FALSE(fs::exists(bak));
  SaveProfile(2);
  // Each save turns the file before it into the copy: after 1, 2 and 3 the file holds 3 and the
  // copy 2. The first save had no earlier file, hence no copy.
  SaveProfile(3);
  EXPECT_FALSE(fs::exists(tmp));
  Reopen();
  EXPECT_EQ(PreferenceStore::GetInt("gold"), 3);
  // The copy holds the file as it was before the last save.
  fs::remove(file);
  Reopen();
  EXPECT_EQ(PreferenceStore::GetInt("gold"), 2);
}

TEST_F(Prefs, AStrayTemporaryFileFromACrashIsIgnored) {
  PreferenceStore::SetDataDir(dir.string());
  SaveProfile(40);
  // The 99 differs from the saved 40, so a load that took the stray file would show.
  WriteAll(tmp, "{\"gold\": 99, \"Player");  // the crash hit mid-write
  LogCapture log;
  Reopen();
  EXPECT_EQ(PreferenceStore::GetInt("gold"), 40);
  EXPECT_FALSE(fs::exists(tmp));
  EXPECT_TRUE(log.Contains("unfinished save"));
}

struct BadFileCase {
  const char* name;
  bool truncate;  // else overwrite with garbage
  bool withCopy;  // an earlier save left a good copy
  int expectedGold;  // -1: empty store
};
// GoogleTest finds this function by its argument type and prints the case name; without it a
// failing case would be shown as raw bytes.
void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.name; }

// TEST_P needs a fixture that carries a parameter. Adding the interface to Prefs keeps the same
// folder set-up and helpers.
class BadFiles : public Prefs, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(BadFiles, AreLoggedKeptAsideAndTheLastGoodCopyIsUsed) {
  const auto& c = GetParam();
  PreferenceStore::SetDataDir(dir.string());
  // With this save, the 6 below moves 5 into the copy. Without it, 6 is the first save and no copy
  // exists, so the expected result is an empty store.
  if (c.withCopy) SaveProfile(5);
  SaveProfile(6);
  std::string good = ReadAll(file);
  // Half of the saved text leaves its object unclosed, so the shortened file fails to parse just
  // as the garbage does.
  std::string bad = c.truncate ? good.substr(0, good.size() / 2) : std::string("\x01\x02 not json at all");
  WriteAll(file, bad);
  std::string copyBefore = fs::exists(bak) ? ReadAll(bak) : "";

  LogCapture log;
  Reopen();
  EXPECT_TRUE(log.ContainsError("prefs.json")) << (log.Lines().empty() ? "" : log.Lines()[0].text);
  EXPECT_TRUE(log.ContainsError("kept aside"));
  EXPECT_EQ(ReadAll(corrupt), bad);  // not silently lost
  if (c.expectedGold < 0) {
    EXPECT_FALSE(PreferenceStore::HasKey("gold"));
  } else {
    EXPECT_EQ(PreferenceStore::GetInt("gold"), c.expectedGold);
  }

  // The next save writes a good file and leaves the good copy alone.
  SaveProfile(8);
  EXPECT_EQ(fs::exists(bak) ? ReadAll(bak) : "", copyBefore);
  Reopen();
  EXPECT_EQ(PreferenceStore::GetInt("gold"), 8);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadFiles,
                         ::testing::Values(BadFileCase{"TruncatedWithCopy", true, true, 5},
                                           BadFileCase{"CorruptWithCopy", false, true, 5},
                                           BadFileCase{"TruncatedAlone", true, false, -1},
                                           BadFileCase{"CorruptAlone", false, false, -1}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(Prefs, ABadCopyIsKeptAsideToo) {
  // Neither text is valid JSON: an object left open, and an empty file. With both sources unusable
  // the store starts empty.
  WriteAll(file, "{");
  WriteAll(bak, "");
  LogCapture log;
  PreferenceStore::SetDataDir(dir.string());
  EXPECT_FALSE(PreferenceStore::HasKey("gold"));
  EXPECT_TRUE(fs::exists(corrupt));
  EXPECT_TRUE(fs::exists(dir / "prefs.json.bak.corrupt"));
  EXPECT_TRUE(log.ContainsError("nothing could be recovered"));
}

TEST_F(Prefs, EntriesOfOtherKindsAreLeftOut) {
  // One unusable entry does not condemn the file: 3 and "Ann" are read and the other four are
  // logged by key. The entry "big" is a whole number, but 99999999999 is beyond the 2147483647
  // that a 32-bit int can hold.
  WriteAll(file, R"({"level": 3, "ratio": 1.5, "flag": true, "name": "Ann", "big": 99999999999, "obj": {}})");
  LogCapture log;
  PreferenceStore::SetDataDir(dir.string());
  EXPECT_EQ(PreferenceStore::GetInt("level"), 3);
  EXPECT_EQ(PreferenceStore::GetString("name"), "Ann");
  for (const char* key : {"ratio", "flag", "big", "obj"}) {
    EXPECT_FALSE(PreferenceStore::HasKey(key)) << key;
    EXPECT_TRUE(log.ContainsError(std::string("\"") + key + "\"")) << key;
  }
  EXPECT_FALSE(fs::exists(corrupt));
}

TEST_F(Prefs, AFailingWriteIsLoggedAndKeepsThePreviousFile) {
  // A file size limit (ulimit -f) below the new file's size: the write fails
  // like a full disk would, in a child process that must not be killed by
  // the limit's signal.
  PreferenceStore::SetDataDir(dir.string());
  SaveProfile(20);
  std::string before = ReadAll(file);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The 500 characters set below cannot fit in 64 bytes, so the write must fail. The limit is
    // lowered in the child alone, because an ordinary process cannot raise a hard limit again.
    rlimit limit{64, 64};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    LogCapture log;
    PreferenceStore::SetString("PlayerData", std::string(500, 'x'));
    // The child gathers plain booleans and folds them into its exit code, since a GoogleTest
    // failure recorded in the child would not reach the parent.
    const bool saved = PreferenceStore::Save();
    const bool logged = log.ContainsError("not saved");
    const bool kept = PreferenceStore::GetString("PlayerData") == std::string(500, 'x');
    ::_exit(!saved && logged && kept ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Checked before the exit code, which has a meaning only for a process that ended normally.
  ASSERT_FALSE(WIFSIGNALED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the save fails, is logged and keeps the values in memory";
  EXPECT_EQ(ReadAll(file), before);
  for (const auto& entry : fs::directory_iterator(dir))
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
  // And without the limit the next save succeeds.
  PreferenceStore::SetInt("gold", 21);
  EXPECT_TRUE(PreferenceStore::Save());
  Reopen();
  EXPECT_EQ(PreferenceStore::GetInt("gold"), 21);
}

TEST_F(Prefs, DamageInsideAValueIsCaughtByTheChecksumAndTheLastGoodCopyIsUsed) {
  struct Case {
    const char* name;
    std::function<void(std::string&)> damage;
  };
  // The offsets count from the match. The quoted key gold, its colon and the space take 8
  // characters, so +8 is the digit 6; #checksum and the four characters up to its opening quote
  // take 13, so +13 is the first character of the checksum. Changing 6 to 0 or gold to hold leaves
  // valid JSON, which a parser alone would accept. The padding adds 2 << 20, or 2097152, spaces.
  const Case cases[] = {
      {"a digit", [](std::string& t) { t[t.find("\"gold\": 6") + 8] = '0'; }},
      {"a key name", [](std::string& t) { t[t.find("\"gold\"") + 1] = 'h'; }},
      {"the checksum", [](std::string& t) { t[t.find("#checksum") + 13] ^= 1; }},
      {"a number too large for a double", [](std::string& t) { t.replace(t.find("\"gold\": 6") + 8, 1, "1e400"); }},
      {"a file far too large", [](std::string& t) { t.insert(1, "\"pad\": \"" + std::string(2 << 20, ' ') + "\",\n"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case rebuilds the pair from nothing: 5 ends up in the copy and 6 in the file that is
    // then damaged.
    StaticState::ResetAll();
    fs::remove_all(dir);
    PreferenceStore::SetDataDir(dir.string());
    SaveProfile(5);
    SaveProfile(6);
    std::string text = ReadAll(file);
    c.damage(text);
    WriteAll(file, text);
    LogCapture log;
    Reopen();
    EXPECT_TRUE(log.ContainsError("prefs.json"));
    EXPECT_TRUE(log.ContainsError("last good copy"));
    EXPECT_EQ(PreferenceStore::GetInt("gold"), 5);
    EXPECT_FALSE(PreferenceStore::HasKey("hold"));
    EXPECT_TRUE(fs::exists(corrupt));
  }
}

TEST_F(Prefs, WithoutAGoodCopyDamagedValuesAreStillReadAndAFileWithoutAChecksumIsTakenAsItIs) {
  // The stored checksum does not fit the values and there is no copy to turn to, so 7 is used and
  // the damage is logged.
  WriteAll(file, R"({"gold": 7, "#checksum": "00000000"})");
  LogCapture log;
  PreferenceStore::SetDataDir(dir.string());
  EXPECT_EQ(PreferenceStore::GetInt("gold"), 7);
  EXPECT_TRUE(log.ContainsError("damaged values"));

  WriteAll(file, R"({"gold": 8})");
  // A second capture, so that the error logged by the first load is not counted against this one.
  LogCapture quiet;
  Reopen();
  EXPECT_EQ(PreferenceStore::GetInt("gold"), 8);
  EXPECT_FALSE(quiet.ContainsError("prefs.json"));
  EXPECT_FALSE(PreferenceStore::HasKey("#checksum"));
}

TEST_F(Prefs, ASecondCopyOfTheGameIsRefusedTheDataFolder) {
  PreferenceStore::SetDataDir(dir.string());
  std::string error;
  ASSERT_TRUE(PreferenceStore::ClaimDataDir(error)) << error;
  // Another copy of the game: a process of its own.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The fork copied the parent's static state, claim included. The reset makes the child act as
    // a separate copy of the game, and the parent's claim on the folder must outlast it.
    StaticState::ResetAll();
    PreferenceStore::SetDataDir(dir.string());
    std::string why;
    const bool claimed = PreferenceStore::ClaimDataDir(why);
    ::_exit(!claimed && why.find(dir.string()) != std::string::npos ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the second copy is refused, naming the folder";
  // Once the first copy lets go, the folder is free again.
  StaticState::ResetAll();
  PreferenceStore::SetDataDir(dir.string());
  EXPECT_TRUE(PreferenceStore::ClaimDataDir(error));
}

TEST_F(Prefs, OnlyTemporaryFilesOfSavesThatCannotFinishAreRemoved) {
  PreferenceStore::SetDataDir(dir.string());
  SaveProfile(3);
  // The number after .tmp. is the process that makes the save. The parent of this test is still
  // running, so its file must stay; 999999999 is above the highest process id Linux hands out, so
  // that save cannot finish.
  const fs::path live = dir / ("prefs.json.tmp." + std::to_string(::getppid()) + ".1");
  const fs::path gone = dir / "prefs.json.tmp.999999999.4";
  WriteAll(live, "a save in progress in another process");
  WriteAll(gone, "{");
  Reopen();
  EXPECT_TRUE(fs::exists(live));
  EXPECT_FALSE(fs::exists(gone));
  EXPECT_EQ(PreferenceStore::GetInt("gold"), 3);
}

TEST_F(Prefs, ADataFolderThatIsAFileFailsToSave) {
  fs::path notADir = dir / "plain-file";
  // With a plain file at that path no folder can be made there, and the failed save must leave its
  // content alone.
  WriteAll(notADir, "x");
  LogCapture log;
  PreferenceStore::SetDataDir(notADir.string());
  PreferenceStore::SetInt("gold", 1);
  EXPECT_FALSE(PreferenceStore::Save());
  EXPECT_TRUE(log.ContainsError("data folder"));
  EXPECT_EQ(ReadAll(notADir), "x");
}

TEST_F(Prefs, MissingFolderIsCreatedOnSave) {
  fs::path nested = dir / "a" / "b";
  PreferenceStore::SetDataDir(nested.string());
  PreferenceStore::SetInt("gold", 2);
  EXPECT_TRUE(PreferenceStore::Save());
  EXPECT_TRUE(fs::exists(nested / "prefs.json"));
}

TEST_F(Prefs, AfterAResetTheStoreStaysInMemory) {
  // SetDataDir has not been called since the reset, so there is no path, and Save succeeds without
  // writing a file.
  EXPECT_EQ(PreferenceStore::FilePath(), "");
  PreferenceStore::SetInt("gold", 3);
  EXPECT_TRUE(PreferenceStore::Save());
  EXPECT_EQ(PreferenceStore::GetInt("gold"), 3);
  StaticState::ResetAll();
  EXPECT_FALSE(PreferenceStore::HasKey("gold"));
}

TEST_F(Prefs, DefaultFolderFollowsTheEnvironment) {
  struct Env {
    const char* name;
    // Empty when the variable was not set at all, which the restoring loop at the end must tell
    // apart from a variable set to an empty text.
    std::optional<std::string> saved;
  } vars[] = {{"UPDRAFT_DATA_DIR", {}}, {"XDG_DATA_HOME", {}}, {"HOME", {}}};
  for (auto& v : vars)
    if (const char* s = std::getenv(v.name)) v.saved = s;
  struct Case {
    // A null means the variable is unset. The override is used as it stands, while the other two
    // get a folder added. In the third case the empty override and the relative XDG path are both
    // passed over, so HOME decides and gives /home/ann/.local/share/updraft.
    const char *data, *xdg, *home, *expected;
  } cases[] = {
      {"/tmp/override", "/x", "/h", "/tmp/override"},
      {nullptr, "/x/share", "/h", "/x/share/updraft"},
      {"", "relative", "/home/ann", "/home/ann/.local/share/updraft"},
      {nullptr, nullptr, "/home/bo", "/home/bo/.local/share/updraft"},
  };
  for (const auto& c : cases) {
    // The order must match vars, as the same index picks the name and the value.
    const char* values[] = {c.data, c.xdg, c.home};
    for (int i = 0; i < 3; ++i) {
      if (values[i]) setenv(vars[i].name, values[i], 1);
      else unsetenv(vars[i].name);
    }
    EXPECT_EQ(PreferenceStore::DefaultDataDir(), c.expected);
  }
  for (auto& v : vars) {
    if (v.saved) setenv(v.name, v.saved->c_str(), 1);
    else unsetenv(v.name);
  }
}

}  // namespace
}  // namespace updraft
