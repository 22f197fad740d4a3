#pragma once
// Where the preference files are kept beyond the data folder.
//
// Natively the data folder is on disk and nothing more is needed: no mirror
// is set. In a browser the data folder is in memory and gone on a reload, so
// a mirror keeps each of the store's files ("prefs.json", its backup, a copy
// kept aside as corrupt) whole under its file name in the page's storage.
// The store itself stays the one and only place where backups and corrupt
// files are decided; the mirror only copies what the folder holds:
//   RestoreInto(dir)   before the folder is read: the kept files are written
//                      into it, and files the mirror does not hold are left
//   PersistFrom(dir)   after the folder changed (a load that set a file
//                      aside, a save): every store file in it is kept whole,
//                      backup first, and kept entries no longer in the
//                      folder are removed
// A mirror that fails to keep an entry logs it; the folder stays the truth
// for the running game.
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace updraft {

class PreferenceMirror {
 public:
  virtual ~PreferenceMirror() = default;
  // Every kept entry's name ("prefs.json", "prefs.json.bak", ...).
  virtual std::vector<std::string> Names() = 0;
  virtual std::optional<std::string> Read(const std::string& name) = 0;
  // Replaces the entry whole; false when the storage refused it (full).
  virtual bool Write(const std::string& name, const std::string& text) = 0;
  virtual void Remove(const std::string& name) = 0;

  // The mirror in use; null (the default, and after StaticState::ResetAll)
  // means none.
  static void Set(std::shared_ptr<PreferenceMirror> mirror);
  static PreferenceMirror* Get();

  static void RestoreInto(const std::string& dir);
  // False when an entry could not be kept.
  static bool PersistFrom(const std::string& dir);
  // The store's files are the ones named after "prefs.json"; its temporary
  // files ("prefs.json.tmp...") are never kept.
  static bool IsStoreFile(const std::string& name);

  // Another file of the data folder that must outlive a reload (the
  // analytics queue), kept the same way, whole under its file name:
  //   RestoreFile(path)  before the file is first read: the kept copy is
  //                      written there when the folder has no such file
  //   KeepFile(path)     after the file changed: kept whole (removed from
  //                      the mirror when the file is gone); false when the
  //                      storage refused it
  // Both do nothing without a mirror.
  static void RestoreFile(const std::string& path);
  static bool KeepFile(const std::string& path);
};

// Keeps entries in memory: a stand-in for the page's storage in tests, with
// a switch to refuse writes as a full storage does.
class MemoryMirror : public PreferenceMirror {
 public:
  std::vector<std::string> Names() override;
  std::optional<std::string> Read(const std::string& name) override;
  bool Write(const std::string& name, const std::string& text) override;
  void Remove(const std::string& name) override;

  std::vector<std::pair<std::string, std::string>> entries;  // in the order first written
  bool full = false;
  int writes = 0;
};

}  // namespace updraft
