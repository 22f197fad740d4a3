#pragma once
// The player's saved values: strings and integers by key, in one JSON file
// ("prefs.json") in the player's data folder.
//
// Folder: SetDataDir(dir) (the apps pass --data-dir), else the environment
// variable UPDRAFT_DATA_DIR, else $XDG_DATA_HOME/updraft, else
// ~/.local/share/updraft. The file is read on first use.
//
// Saves are written by a thread of their own, one at a time, in the order
// they were made: Save waits for its write (for what must be on disk before
// the game goes on: a purchase, a collected payout), SaveInBackground does
// not (for a frame that must not wait for the disk's flush); a background
// save still waiting when a newer one is made is replaced by it (the newest
// values win). A browser, without threads, writes each save at once.
//
// Save replaces the file atomically: the new text goes to a temporary file of
// its own ("prefs.json.tmp.<pid>.<n>") in the same folder, is flushed to
// disk, renamed over "prefs.json", and the folder is flushed. Before that,
// the current file, if it reads back as a good store, becomes
// "prefs.json.bak" (the last good copy). A crash or a power cut therefore
// leaves either the old or the new file, never half.
//
// The file carries a checksum of its entries ("#checksum"), so damage inside
// a value reads as damage. A file without one (written by hand) is taken as
// it is; to edit a saved file by hand, delete that line.
//
// Reading: a file that cannot be read or parsed (truncated, corrupt, over
// 1 MiB, or not matching its checksum) is logged, moved aside as
// "prefs.json.corrupt" (never deleted) and the store starts from
// "prefs.json.bak" if that reads back; else from the damaged values when they
// parse, else empty. A failing save (disk full, file size limit, I/O error,
// unwritable folder) is logged, returns false, keeps the values in memory and
// leaves the previous file as it was.
//
// StaticState::ResetAll() (tests) empties the store and keeps it in memory
// only until SetDataDir names a folder, so a test never touches a player's
// real profile.
#include <functional>
#include <optional>
#include <string>

namespace updraft {

class PreferenceStore {
 public:
  static void SetString(const std::string& key, const std::string& value);
  static std::string GetString(const std::string& key, const std::string& fallback = "");
  static void SetInt(const std::string& key, int value);
  // The stored integer, or `fallback` when the key is missing or holds a string.
  static int GetInt(const std::string& key, int fallback = 0);
  static bool HasKey(const std::string& key);
  static void DeleteKey(const std::string& key);
  static void DeleteAll();
  // Writes the file (see above) after any save in flight; true when it is on disk.
  static bool Save();
  // Writes the values as they are now on the writing thread and returns at
  // once. `onSaved` (optional) runs on that thread once a save holding these
  // values is on disk (true) or has failed (false, logged); at once, on this
  // thread, when the store is in memory only (true) or too large (false).
  // A failed save is tried again by the next one.
  static void SaveInBackground(std::function<void(bool)> onSaved = {});
  // Writes what SaveSoon asked for, then waits for every save made so far:
  // before the app is suspended or quits. True when the last one succeeded.
  static bool Flush();
  // Asks for a save at the end of the frame instead of now: for values that
  // change inside a frame's work (a race's set-up) and can wait for the frame
  // to be shown. The app loop hands it to the writing thread once a frame
  // (SavePendingInBackground) and flushes on pause and quit; the simulator
  // calls SavePending after each tick. Any save writes the pending values
  // with the rest, and a change of folder writes them to the folder they
  // belong to first.
  static void SaveSoon();
  // Saves (and waits) when a save was asked for since the last one; true when
  // nothing waits any more.
  static bool SavePending();
  // The same save, made in the background (SaveInBackground).
  static void SavePendingInBackground();
  static bool HasPendingSave();

  // The value of `key` in the last good copy ("prefs.json.bak"), when that
  // copy reads back and holds a string there; nothing otherwise.
  static std::optional<std::string> GetBackupString(const std::string& key);
  // The values as read hold damage a caller has found (and mended): the next
  // save keeps the last good copy as it is instead of replacing it with the
  // file that was read.
  static void KeepBackup();

  // Uses `dir` for the file from now on and reads what is there; an empty
  // `dir` means the default folder (environment, then per-user folder).
  static void SetDataDir(const std::string& dir);
  // Takes the data folder for this copy of the game (an advisory lock on
  // "prefs.lock" held until exit). False, with `error` set, when another copy
  // holds it: two copies saving over each other would lose progress. A
  // folder that cannot be locked for any other reason is logged and allowed.
  static bool ClaimDataDir(std::string& error);
  // The folder in use ("" while the store is in memory only).
  static std::string DataDir();
  static std::string FilePath();
  // The folder used without --data-dir: UPDRAFT_DATA_DIR, $XDG_DATA_HOME/updraft
  // or ~/.local/share/updraft.
  static std::string DefaultDataDir();

  static constexpr const char* kFileName = "prefs.json";
};

}  // namespace updraft
