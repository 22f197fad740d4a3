#include "engine/io/PreferenceStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>


#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <variant>

#include "engine/core/Log.h"
#include "engine/core/StaticState.h"
#include "engine/io/AtomicFile.h"
#include "engine/io/JsonFields.h"
#include "engine/io/PreferenceMirror.h"
#include "engine/io/Resources.h"
#include "engine/io/SnapshotWriter.h"

namespace fs = std::filesystem;

namespace updraft {
namespace {

using Value = std::variant<std::string, int>;
using Table = std::map<std::string, Value>;

// The store's own entry: a checksum of every other entry, so damage inside a
// value (a flipped digit, a flipped letter of a key) shows as plainly as a
// file that is not JSON. Files without it (written by hand) are taken as
// they are.
constexpr const char* kChecksumKey = "#checksum";
// A preference file holds a few small records; anything far larger is
// damage (or someone else's file) and is never read whole or written.
constexpr uintmax_t kMaxFileBytes = 1u << 20;

struct State {
  Table values;
  bool loaded = false;      // the file has been read (or there is no file)
  bool memoryOnly = false;  // tests: never touch the disk
  std::string dir;          // resolved folder, once loaded
  // The file as read is damaged: never make it the last good copy. Asked for
  // by KeepBackup (keepAsked counts the asks) until a save written after the
  // ask succeeds (keepCleared: the asks such a save covered; set by the
  // writing thread).
  uint64_t keepAsked = 0;
  std::shared_ptr<std::atomic<uint64_t>> keepCleared = std::make_shared<std::atomic<uint64_t>>(0);
  int lockFd = -1;          // held while this copy of the game owns the folder
  bool pending = false;     // SaveSoon asked for a save not made yet
};
State& S() {
  static State s;
  return s;
}
void ReleaseLock() {
  if (S().lockFd >= 0) ::close(S().lockFd);
  S().lockFd = -1;
}
// Saves are written by one thread of their own, in the order they were made
// (see SnapshotWriter.h). Never destroyed: a save still waiting at exit is
// written by the exit handler, after which the thread may simply end with
// the process.
SnapshotWriter& Writer() {
  static SnapshotWriter* writer = [] {
    auto* w = new SnapshotWriter;
    std::atexit([] { Writer().Flush(); });
    return w;
  }();
  return *writer;
}
StaticReset reset_([] {
  Writer().Flush();  // a save in flight finishes in the folder it was made for
  ReleaseLock();
  S() = State{};
  S().memoryOnly = true;
  S().loaded = true;
});

std::string SysError() { return std::strerror(errno); }

std::string PathIn(const std::string& dir, const char* suffix) {
  return (fs::path(dir) / (std::string(PreferenceStore::kFileName) + suffix)).string();
}

uint32_t Crc32(const std::string& text) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : text) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Every entry but the checksum, in one canonical form (sorted keys, no
// spaces), so the checksum does not depend on the layout of the file.
std::string ChecksumOf(const Json& values) {
  return fmt::format("{:08x}", Crc32(values.dump(-1, ' ', false, Json::error_handler_t::replace)));
}

Json ToJson(const Table& t) {
  Json j = Json::object();
  for (auto& [k, v] : t) {
    if (auto* s = std::get_if<std::string>(&v)) j[k] = *s;
    else j[k] = std::get<int>(v);
  }
  return j;
}

std::string Serialize(const Table& t) {
  Json j = ToJson(t);
  const std::string checksum = ChecksumOf(j);
  j[kChecksumKey] = checksum;
  return j.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

enum class FileState {
  Missing,
  Unreadable,  // not a file, too large, not JSON, not one object
  Damaged,     // JSON whose checksum does not match: values may be wrong
  Good,
};
struct StoreFile {
  FileState state = FileState::Missing;
  Table values;
};

// Reads the stored text into a table. Entries of an unexpected kind are
// logged and skipped (the rest of the file is good).
StoreFile ParseStore(const std::string& text, const std::string& where, bool quiet) {
  StoreFile file;
  file.state = FileState::Unreadable;
  Json j;
  if (quiet) {
    j = Json::parse(text, nullptr, false);
    if (j.is_discarded()) return file;
  } else if (!ParseJson(text, j, where)) {
    return file;
  }
  if (!j.is_object()) {
    if (!quiet) Log::Error("{}: the preference file should hold one JSON object", where);
    return file;
  }
  file.state = FileState::Good;
  if (auto it = j.find(kChecksumKey); it != j.end()) {
    Json checksum = *it;
    j.erase(it);
    if (!checksum.is_string() || checksum.get<std::string>() != ChecksumOf(j)) {
      if (!quiet) Log::Error("{}: the contents do not match their checksum (damaged, or edited by hand)", where);
      file.state = FileState::Damaged;
    }
  }
  for (auto it = j.begin(); it != j.end(); ++it) {
    const Json& v = it.value();
    if (!it.key().empty() && it.key()[0] == '#') continue;  // the store's own entries
    if (v.is_string()) {
      file.values[it.key()] = v.get<std::string>();
    } else if (v.is_number_integer() && !v.is_number_unsigned() && v.get<int64_t>() >= INT_MIN &&
               v.get<int64_t>() <= INT_MAX) {
      file.values[it.key()] = static_cast<int>(v.get<int64_t>());
    } else if (v.is_number_unsigned() && v.get<uint64_t>() <= static_cast<uint64_t>(INT_MAX)) {
      file.values[it.key()] = static_cast<int>(v.get<uint64_t>());
    } else if (!quiet) {
      Log::Error("{}: preference \"{}\" is neither a string nor an integer; left out", where, it.key());
    }
  }
  return file;
}

StoreFile ReadStoreFile(const std::string& path, bool quiet) {
  std::error_code ec;
  if (!fs::exists(path, ec)) return {};
  StoreFile bad;
  bad.state = FileState::Unreadable;
  if (!fs::is_regular_file(path, ec)) {
    if (!quiet) Log::Error("{}: cannot be read (not a file)", path);
    return bad;
  }
  const uintmax_t size = fs::file_size(path, ec);
  if (!ec && size > kMaxFileBytes) {
    if (!quiet) Log::Error("{}: {} bytes is more than a preference file holds ({}); not read", path, size, kMaxFileBytes);
    return bad;
  }
  std::string text;
  if (ec || !ReadTextFile(path, text)) {
    if (!quiet) Log::Error("{}: cannot be read", path);
    return bad;
  }
  return ParseStore(text, path, quiet);
}

// Keeps a bad file for inspection instead of losing it.
void MoveAside(const std::string& path) {
  std::string aside = path + ".corrupt";
  if (std::rename(path.c_str(), aside.c_str()) == 0)
    Log::Error("{}: kept aside as {}", path, aside);
  else
    Log::Error("{}: could not be moved aside ({})", path, SysError());
}

// Makes the current file the last good copy without rewriting it: a second
// name for the same file is swapped in over the copy.
bool RefreshBackup(const std::string& dir, const std::string& main, const std::string& bak) {
  std::string tmp = TemporaryNameFor(bak);
  if (::link(main.c_str(), tmp.c_str()) == 0) {
    if (std::rename(tmp.c_str(), bak.c_str()) == 0) {
      SyncFolder(dir);
      return true;
    }
    ::unlink(tmp.c_str());
  }
  // No hard links here: copy the text.
  std::string text;
  return ReadTextFile(main, text) && WriteFileAtomically(bak, text);
}

void LoadFrom(const std::string& dir) {
  // In a browser the folder is filled from the page's storage first, and
  // what the load sets aside is kept there too (PreferenceMirror.h).
  PreferenceMirror::RestoreInto(dir);
  struct KeepFolder {
    const std::string& dir;
    ~KeepFolder() { PreferenceMirror::PersistFrom(dir); }
  } keep{dir};
  State& s = S();
  s.dir = dir;
  s.values.clear();
  s.loaded = true;
  s.keepAsked = 0;
  s.keepCleared = std::make_shared<std::atomic<uint64_t>>(0);
  std::string main = PathIn(dir, "");
  std::string bak = PathIn(dir, ".bak");
  RemoveUnfinishedWrites(dir, PreferenceStore::kFileName);

  StoreFile current = ReadStoreFile(main, false);
  if (current.state == FileState::Good) {
    s.values = std::move(current.values);
    return;
  }
  const bool present = current.state != FileState::Missing;
  if (present) MoveAside(main);

  StoreFile copy = ReadStoreFile(bak, false);
  if (copy.state == FileState::Good) {
    if (present) Log::Error("{}: starting from the last good copy {}", main, bak);
    else Log::Info("{}: missing; starting from the last good copy {}", main, bak);
    s.values = std::move(copy.values);
    return;
  }
  const bool bakPresent = copy.state != FileState::Missing;
  if (bakPresent) MoveAside(bak);
  // No good copy: values that may be damaged beat none; their readers check them.
  for (StoreFile* file : {&current, &copy}) {
    if (file->state != FileState::Damaged) continue;
    Log::Error("{}: no good copy to start from; using the damaged values as they read", main);
    s.values = std::move(file->values);
    return;
  }
  if (present || bakPresent) Log::Error("{}: nothing could be recovered; starting with empty preferences", main);
}

void EnsureLoaded() {
  State& s = S();
  if (s.loaded) return;
  LoadFrom(PreferenceStore::DefaultDataDir());
}

}  // namespace

std::string PreferenceStore::DefaultDataDir() {
  if (const char* env = std::getenv("UPDRAFT_DATA_DIR"); env && *env) return env;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && xdg[0] == '/')
    return (fs::path(xdg) / "updraft").string();
  if (const char* home = std::getenv("HOME"); home && *home)
    return (fs::path(home) / ".local" / "share" / "updraft").string();
  return (fs::current_path() / "updraft-data").string();
}

void PreferenceStore::SetDataDir(const std::string& dir) {
  Flush();  // into the folder the values came from
  ReleaseLock();
  S().memoryOnly = false;
  LoadFrom(dir.empty() ? DefaultDataDir() : dir);
}

std::string PreferenceStore::DataDir() {
  EnsureLoaded();
  return S().memoryOnly ? std::string() : S().dir;
}

std::string PreferenceStore::FilePath() {
  std::string dir = DataDir();
  return dir.empty() ? std::string() : PathIn(dir, "");
}

void PreferenceStore::SetString(const std::string& key, const std::string& value) {
  EnsureLoaded();
  S().values[key] = value;
}

std::string PreferenceStore::GetString(const std::string& key, const std::string& fallback) {
  EnsureLoaded();
  auto it = S().values.find(key);
  if (it == S().values.end()) return fallback;
  if (auto* s = std::get_if<std::string>(&it->second)) return *s;
  return fallback;
}

void PreferenceStore::SetInt(const std::string& key, int value) {
  EnsureLoaded();
  S().values[key] = value;
}

int PreferenceStore::GetInt(const std::string& key, int fallback) {
  EnsureLoaded();
  auto it = S().values.find(key);
  if (it == S().values.end()) return fallback;
  if (auto* i = std::get_if<int>(&it->second)) return *i;
  return fallback;
}

bool PreferenceStore::HasKey(const std::string& key) {
  EnsureLoaded();
  return S().values.count(key) > 0;
}

void PreferenceStore::DeleteKey(const std::string& key) {
  EnsureLoaded();
  S().values.erase(key);
}

void PreferenceStore::DeleteAll() {
  EnsureLoaded();
  S().values.clear();
}

void PreferenceStore::SaveSoon() {
  EnsureLoaded();
  S().pending = true;
}

bool PreferenceStore::HasPendingSave() { return S().pending; }

bool PreferenceStore::SavePending() {
  if (!S().pending) return true;
  return Save();
}

namespace {

// The disk's part of a save: the folder, the last good copy, the file, the
// mirror. Runs on the writing thread (or the saving one, for Save); touches
// nothing of the store's state but the atomic `keepCleared`.
struct SaveJob {
  std::string dir;
  std::string text;
  bool keepBackup = false;
  uint64_t keepAsks = 0;
  std::shared_ptr<std::atomic<uint64_t>> keepCleared;

  bool operator()() const {
    const std::string main = PathIn(dir, "");
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir, ec)) {
      Log::Error("{}: the data folder cannot be made ({}); preferences not saved", dir,
                 ec ? ec.message() : "not a folder");
      return false;
    }
    // Keep the last good copy: only a file that reads back as a good store
    // replaces the backup, so a bad file never overwrites a good copy.
    if (!keepBackup) {
      StoreFile current = ReadStoreFile(main, true);
      if (current.state == FileState::Good) {
        if (!RefreshBackup(dir, main, PathIn(dir, ".bak")))
          Log::Error("{}: the backup copy could not be refreshed", main);
      } else if (current.state != FileState::Missing) {
        MoveAside(main);  // appeared or went bad since it was read
      }
    }
    if (!WriteFileAtomically(main, text)) {
      Log::Error("{}: preferences not saved", main);
      return false;
    }
    // The asks this save covered are done with; a later ask stays.
    uint64_t cleared = keepCleared->load();
    while (cleared < keepAsks && !keepCleared->compare_exchange_weak(cleared, keepAsks)) {
    }
    return PreferenceMirror::PersistFrom(dir);
  }
};

// The save of the values as they are now; nothing when there is nothing to
// write (in memory only, or too large: logged).
std::optional<SaveJob> MakeSave() {
  EnsureLoaded();
  State& s = S();
  // Whatever the outcome, this save has written (or tried to write) every
  // value: a failure is logged, and the next save tries again.
  s.pending = false;
  if (s.memoryOnly) return std::nullopt;
  SaveJob job;
  job.dir = s.dir;
  job.text = Serialize(s.values);
  job.keepAsks = s.keepAsked;
  job.keepBackup = s.keepAsked > s.keepCleared->load();
  job.keepCleared = s.keepCleared;
  if (job.text.size() > kMaxFileBytes) {
    Log::Error("{}: {} bytes is more than a preference file holds ({}); preferences not saved", PathIn(s.dir, ""),
               job.text.size(), kMaxFileBytes);
    return std::nullopt;
  }
  return job;
}

}  // namespace

bool PreferenceStore::Save() {
  const bool memoryOnly = (EnsureLoaded(), S().memoryOnly);
  std::optional<SaveJob> job = MakeSave();
  if (!job) return memoryOnly;
  return Writer().RunNow(*job);
}

void PreferenceStore::SaveInBackground(std::function<void(bool)> onSaved) {
  const bool memoryOnly = (EnsureLoaded(), S().memoryOnly);
  std::optional<SaveJob> job = MakeSave();
  if (!job) {
    if (onSaved) onSaved(memoryOnly);
    return;
  }
  Writer().Submit(std::move(*job), std::move(onSaved));
}

void PreferenceStore::SavePendingInBackground() {
  if (S().pending) SaveInBackground();
}

bool PreferenceStore::Flush() {
  const bool saved = SavePending();
  return Writer().Flush() && saved;
}

bool PreferenceStore::ClaimDataDir(std::string& error) {
  EnsureLoaded();
  State& s = S();
  if (s.memoryOnly || s.lockFd >= 0) return true;
  std::error_code ec;
  fs::create_directories(s.dir, ec);
  const std::string lockPath = (fs::path(s.dir) / "prefs.lock").string();
  int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    // A read-only or missing folder: saves will fail with their own log
    // lines; the game still runs.
    Log::Error("{}: cannot be opened ({}); the data folder is not locked", lockPath, SysError());
    return true;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int why = errno;
    ::close(fd);
    if (why == EWOULDBLOCK) {
      error = fmt::format("another copy of the game is using the data folder {}", s.dir);
      return false;
    }
    Log::Error("{}: cannot be locked ({}); the data folder is not locked", lockPath, std::strerror(why));
    return true;
  }
  s.lockFd = fd;
  return true;
}

std::optional<std::string> PreferenceStore::GetBackupString(const std::string& key) {
  EnsureLoaded();
  if (S().memoryOnly) return std::nullopt;
  Writer().Flush();  // the copy as the saves made so far leave it
  StoreFile copy = ReadStoreFile(PathIn(S().dir, ".bak"), true);
  if (copy.state != FileState::Good) return std::nullopt;
  auto it = copy.values.find(key);
  if (it == copy.values.end()) return std::nullopt;
  if (auto* text = std::get_if<std::string>(&it->second)) return *text;
  return std::nullopt;
}

void PreferenceStore::KeepBackup() {
  EnsureLoaded();
  ++S().keepAsked;
}

}  // namespace updraft
