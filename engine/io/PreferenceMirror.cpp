/*
 * Copies whole files between a data folder and the one mirror held by Current(), and does nothing
 * when none is set. RestoreInto and PersistFrom work on the names in a folder that IsStoreFile
 * accepts; RestoreFile and KeepFile work on a single path. Restoring has to come before the files
 * are read, and keeping after they have changed. Texts are compared before they are kept, so an
 * unchanged file costs the storage no write.
 */
#include "engine/io/PreferenceMirror.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/core/StaticState.h"
#include "engine/io/PreferenceStore.h"
#include "engine/io/Resources.h"
#include "engine/io/FileSizeSignal.h"

namespace fs = std::filesystem;

namespace updraft {
namespace {

// A function-local static is built on first use, so it can be reached whatever order the static
// objects of the program are initialized in.
std::shared_ptr<PreferenceMirror>& Current() {
  static std::shared_ptr<PreferenceMirror> mirror;
  return mirror;
}
StaticReset reset_([] { Current().reset(); });

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The store's files now in the folder, by name, the backup first so that a
// page closed half-way through keeps a good copy.
std::vector<std::string> StoreFilesIn(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (it->is_regular_file(ec) && PreferenceMirror::IsStoreFile(name)) names.push_back(name);
  }
  // Backups sort ahead of the rest, then names decide: "prefs.json.bak", "prefs.json",
  // "prefs.json.corrupt".
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    bool abak = EndsWith(a, ".bak"), bbak = EndsWith(b, ".bak");
    return abak != bbak ? abak : a < b;
  });
  return names;
}

bool WriteWholeFile(const std::string& path, const std::string& text) {
  IgnoreFileSizeSignal();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Buffered text may fail only when it is handed to the system, so the stream is flushed before
  // its state is tested; a failed open shows there too.
  out.flush();
  return bool(out);
}

}  // namespace

void PreferenceMirror::Set(std::shared_ptr<PreferenceMirror> mirror) { Current() = std::move(mirror); }
PreferenceMirror* PreferenceMirror::Get() { return Current().get(); }

bool PreferenceMirror::IsStoreFile(const std::string& name) {
  const std::string base = PreferenceStore::kFileName;
  // The added dot keeps out names that merely start alike, such as "prefs.jsonx".
  if (name == base) return true;
  // Temporary files of a save in progress ("prefs.json.tmp.<pid>.<n>") are never kept.
  return name.rfind(base + ".", 0) == 0 && name.find(".tmp") == std::string::npos && !EndsWith(name, ".lock");
}

void PreferenceMirror::RestoreInto(const std::string& dir) {
  PreferenceMirror* m = Get();
  if (!m) return;
  std::error_code ec;
  fs::create_directories(dir, ec);
  for (const std::string& name : m->Names()) {
    // The mirror may also hold files kept through KeepFile, which are not restored here.
    if (!IsStoreFile(name)) continue;
    auto text = m->Read(name);
    if (!text) continue;
    std::string path = (fs::path(dir) / name).string();
    if (!WriteWholeFile(path, *text)) Log::Error("{}: the kept copy could not be restored", path);
  }
}

bool PreferenceMirror::PersistFrom(const std::string& dir) {
  PreferenceMirror* m = Get();
  if (!m) return true;
  bool ok = true;
  std::vector<std::string> present = StoreFilesIn(dir);
  for (const std::string& name : present) {
    std::string text;
    std::string path = (fs::path(dir) / name).string();
    if (!ReadTextFile(path, text)) {
      Log::Error("{}: cannot be read to be kept", path);
      ok = false;
      // The name stays in `present`, so the removal loop below does not drop the copy kept
      // earlier.
      continue;
    }
    // A missing entry reads as nullopt, which never equals a text, so even an empty file is
    // written the first time.
    if (m->Read(name) == text) continue;
    if (!m->Write(name, text)) {
      Log::Error("{}: the browser's storage refused it (full or switched off); the game keeps it only until the page closes",
                 name);
      ok = false;
    }
  }
  for (const std::string& name : m->Names()) {
    if (IsStoreFile(name) && std::find(present.begin(), present.end(), name) == present.end()) m->Remove(name);
  }
  return ok;
}

void PreferenceMirror::RestoreFile(const std::string& path) {
  PreferenceMirror* m = Get();
  if (!m) return;
  std::error_code ec;
  // A file already there wins, unlike in RestoreInto, which overwrites.
  if (fs::exists(path, ec)) return;
  auto text = m->Read(fs::path(path).filename().string());
  if (!text) return;
  fs::create_directories(fs::path(path).parent_path(), ec);
  if (!WriteWholeFile(path, *text)) Log::Error("{}: the kept copy could not be restored", path);
}

bool PreferenceMirror::KeepFile(const std::string& path) {
  PreferenceMirror* m = Get();
  if (!m) return true;
  const std::string name = fs::path(path).filename().string();
  std::error_code ec;
  if (!fs::exists(path, ec)) {
    m->Remove(name);
    return true;
  }
  std::string text;
  // A file that exists but cannot be read leaves the kept copy as it was.
  if (!ReadTextFile(path, text)) return false;
  if (m->Read(name) == text) return true;
  return m->Write(name, text);
}

std::vector<std::string> MemoryMirror::Names() {
  std::vector<std::string> names;
  for (auto& [name, text] : entries) names.push_back(name);
  return names;
}

std::optional<std::string> MemoryMirror::Read(const std::string& name) {
  for (auto& [n, text] : entries)
    if (n == name) return text;
  return std::nullopt;
}

bool MemoryMirror::Write(const std::string& name, const std::string& text) {
  // A full mirror refuses replacements as well as new entries and changes nothing; `writes` counts
  // only the accepted ones.
  if (full) return false;
  ++writes;
  for (auto& [n, t] : entries) {
    if (n == name) {
      t = text;
      return true;
    }
  }
  entries.emplace_back(name, text);
  return true;
}

void MemoryMirror::Remove(const std::string& name) {
  std::erase_if(entries, [&](auto& e) { return e.first == name; });
}

}  // namespace updraft
