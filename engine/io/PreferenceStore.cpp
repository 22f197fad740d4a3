#include "engine/io/PreferenceStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <variant>

#include "engine/core/Log.h"
#include "engine/core/StaticState.h"
#include "engine/io/JsonFields.h"
#include "engine/io/PreferenceMirror.h"
#include "engine/io/Resources.h"

namespace fs = std::filesystem;

namespace updraft {
namespace {

using Value = std::variant<std::string, int>;
using Table = std::map<std::string, Value>;

struct State {
  Table values;
  bool loaded = false;      // the file has been read (or there is no file)
  bool memoryOnly = false;  // tests: never touch the disk
  std::string dir;          // resolved folder, once loaded
};
State& S() {
  static State s;
  return s;
}
StaticReset reset_([] {
  S() = State{};
  S().memoryOnly = true;
  S().loaded = true;
});

std::string SysError() { return std::strerror(errno); }

std::string PathIn(const std::string& dir, const char* suffix) {
  return (fs::path(dir) / (std::string(PreferenceStore::kFileName) + suffix)).string();
}

// Parses the stored text; nothing when it is not a good store. Entries of an
// unexpected kind are logged and skipped (the rest of the file is good).
std::optional<Table> ParseStore(const std::string& text, const std::string& where, bool quiet) {
  Json j;
  if (quiet) {
    j = Json::parse(text, nullptr, false);
    if (j.is_discarded()) return std::nullopt;
  } else if (!ParseJson(text, j, where)) {
    return std::nullopt;
  }
  if (!j.is_object()) {
    if (!quiet) Log::Error("{}: the preference file should hold one JSON object", where);
    return std::nullopt;
  }
  Table t;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const Json& v = it.value();
    if (v.is_string()) {
      t[it.key()] = v.get<std::string>();
    } else if (v.is_number_integer() && v.get<int64_t>() >= INT_MIN && v.get<int64_t>() <= INT_MAX &&
               !(v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(INT_MAX))) {
      t[it.key()] = static_cast<int>(v.get<int64_t>());
    } else if (!quiet) {
      Log::Error("{}: preference \"{}\" is neither a string nor an integer; left out", where, it.key());
    }
  }
  return t;
}

std::optional<Table> ReadStoreFile(const std::string& path, bool quiet, bool* present) {
  std::error_code ec;
  *present = fs::exists(path, ec);
  if (!*present) return std::nullopt;
  std::string text;
  if (!fs::is_regular_file(path, ec) || !ReadTextFile(path, text)) {
    if (!quiet) Log::Error("{}: cannot be read", path);
    return std::nullopt;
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

bool SyncDir(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0 || errno == EINVAL;  // some file systems cannot sync folders
  ::close(fd);
  return ok;
}

// Writes `text` to `target` through a temporary file in the same folder:
// write, flush, rename over, flush the folder. Leaves `target` untouched on
// any failure.
bool WriteAtomically(const std::string& dir, const std::string& target, const std::string& text) {
  std::string tmp = target + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    Log::Error("{}: cannot be written ({})", tmp, SysError());
    return false;
  }
  const char* p = text.data();
  size_t left = text.size();
  bool ok = true;
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Log::Error("{}: write failed ({})", tmp, n < 0 ? SysError() : "no space written");
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (ok && ::fsync(fd) != 0) {
    Log::Error("{}: flush to disk failed ({})", tmp, SysError());
    ok = false;
  }
  if (::close(fd) != 0 && ok) {
    Log::Error("{}: close failed ({})", tmp, SysError());
    ok = false;
  }
  if (ok && std::rename(tmp.c_str(), target.c_str()) != 0) {
    Log::Error("{}: cannot replace {} ({})", tmp, target, SysError());
    ok = false;
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    return false;
  }
  if (!SyncDir(dir)) Log::Error("{}: folder flush failed ({})", dir, SysError());
  return true;
}

std::string Serialize(const Table& t) {
  Json j = Json::object();
  for (auto& [k, v] : t) {
    if (auto* s = std::get_if<std::string>(&v)) j[k] = *s;
    else j[k] = std::get<int>(v);
  }
  return j.dump(2) + "\n";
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
  std::string main = PathIn(dir, "");
  std::string bak = PathIn(dir, ".bak");
  std::string tmp = PathIn(dir, ".tmp");

  std::error_code ec;
  if (fs::exists(tmp, ec) && !fs::is_directory(tmp, ec)) {
    // A save that never finished: the file it was replacing is still whole.
    Log::Info("{}: removing an unfinished save", tmp);
    ::unlink(tmp.c_str());
  }

  bool present = false;
  if (auto t = ReadStoreFile(main, false, &present)) {
    s.values = std::move(*t);
    return;
  }
  if (present) MoveAside(main);

  bool bakPresent = false;
  if (auto t = ReadStoreFile(bak, false, &bakPresent)) {
    if (present) Log::Info("{}: starting from the last good copy {}", main, bak);
    else Log::Info("{}: missing; starting from the last good copy {}", main, bak);
    s.values = std::move(*t);
    return;
  }
  if (bakPresent) MoveAside(bak);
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

bool PreferenceStore::Save() {
  EnsureLoaded();
  State& s = S();
  if (s.memoryOnly) return true;
  std::error_code ec;
  fs::create_directories(s.dir, ec);
  if (ec || !fs::is_directory(s.dir, ec)) {
    Log::Error("{}: the data folder cannot be made ({}); preferences not saved", s.dir,
               ec ? ec.message() : "not a folder");
    return false;
  }
  std::string main = PathIn(s.dir, "");
  // Keep the last good copy: only a file that reads back as a good store
  // replaces the backup, so a bad file never overwrites a good copy.
  bool present = false;
  std::string current;
  if (ReadTextFile(main, current) && ParseStore(current, main, true)) {
    if (!WriteAtomically(s.dir, PathIn(s.dir, ".bak"), current))
      Log::Error("{}: the backup copy could not be refreshed", main);
  } else if (fs::exists(main, ec)) {
    present = true;
  }
  if (present) MoveAside(main);  // appeared or went bad since it was read
  if (!WriteAtomically(s.dir, main, Serialize(s.values))) {
    Log::Error("{}: preferences not saved", main);
    return false;
  }
  return PreferenceMirror::PersistFrom(s.dir);
}

}  // namespace updraft
