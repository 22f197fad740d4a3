/*
 * Maps asset paths to files under one root folder, reads and checks JSON documents, and holds
 * loaded assets in a cache. For a JSON asset, the header's Load looks in the cache, then asks
 * ReadDocument, then stores what it built. Documents may be parsed ahead on other threads;
 * ReadDocument takes such a result first and falls back to the disk. Deferred loads wait in a
 * queue until CompletePending runs them on its caller's thread. Root, cache and queue share one
 * State without a lock, so the reading threads must not touch it.
 */
#include "engine/io/Resources.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <set>
#include <sstream>
#include <system_error>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/core/StaticState.h"
#include "engine/io/ReadAhead.h"

namespace fs = std::filesystem;

namespace updraft {
namespace {
struct State {
  std::string root;
  // The type is part of the key, so one path can be held as two asset types, and casting the void
  // pointer back to T is valid.
  std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>> cache;
  std::vector<std::function<void()>> pending;
};
State& S() {
  static State s;
  return s;
}

// JSON assets read and parsed on other threads (PrefetchDocuments); none
// when unreadable or malformed: ReadDocument reads it again and says why.
using DocumentPrefetch = ReadAhead<std::optional<Json>>;
DocumentPrefetch& Prefetched() {
  static DocumentPrefetch p;
  return p;
}

// The root is left alone, so a folder given to SetRoot outlives a reset.
StaticReset reset_([] {
  S().cache.clear();
  S().pending.clear();
  Prefetched().Drop();
});

std::string DefaultRoot() {
  // A variable that is set but empty counts as unset.
  if (const char* env = std::getenv("UPDRAFT_ASSETS"); env && *env) return env;
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && fs::exists(exe.parent_path() / "assets", ec)) return (exe.parent_path() / "assets").string();
  return UPDRAFT_SOURCE_ASSETS_DIR;
}
}  // namespace

bool ReadTextFile(const std::string& fullPath, std::string& out) {
  std::ifstream in(fullPath, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  // Tests the file stream, not ss: inserting nothing from an empty file sets the fail bit on ss,
  // yet an empty file is a successful read.
  return !in.bad();
}

void Resources::SetRoot(std::string dir) { S().root = std::move(dir); }

// Resolved on first use and then kept; setting an empty root makes the next call work out the
// default again.
const std::string& Resources::Root() {
  if (S().root.empty()) S().root = DefaultRoot();
  return S().root;
}

std::string Resources::FullPath(const std::string& path, const std::string& extension) {
  return Root() + "/" + path + extension;
}

bool Resources::FileExists(const std::string& full) {
  std::error_code ec;
  return fs::is_regular_file(full, ec);
}

// Compares whole parts, with both slashes as separators: "a/../b" is refused at its second part,
// while "a..b/c" passes.
bool Resources::IsSafePath(const std::string& path) {
  if (path.empty() || path.front() == '/' || path.find('\0') != std::string::npos) return false;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find_first_of("/\\", start);
    if (slash == std::string::npos) slash = path.size();
    if (path.compare(start, slash - start, "..") == 0 && slash - start == 2) return false;
    start = slash + 1;
  }
  return true;
}

bool Resources::CheckPath(const std::string& path) {
  if (IsSafePath(path)) return true;
  Log::Error("Resources: refusing asset path \"{}\" (outside the assets folder)", path);
  return false;
}

bool Resources::Exists(const std::string& path, const std::string& extension) {
  return IsSafePath(path) && FileExists(FullPath(path, extension));
}

std::optional<AssetDocument> Resources::ReadDocument(const std::string& path, bool logMissing) {
  if (!CheckPath(path)) return std::nullopt;
  std::string full = FullPath(path, ".json");
  Json j;
  // The outer optional is empty when the file was not read ahead or was already taken, the inner
  // one when reading or parsing failed; both lead to the disk.
  if (auto ahead = Prefetched().Take(full); ahead && *ahead) {
    j = std::move(**ahead);
  } else {
    std::string text;
    if (!FileExists(full) || !ReadTextFile(full, text)) {
      if (logMissing) Log::Info("Resources: no asset \"{}\"", path);
      return std::nullopt;
    }
    if (!ParseJson(text, j, full)) return std::nullopt;
  }
  if (!j.is_object() || !j.contains("type") || !j["type"].is_string() || !j.contains("data")) {
    Log::Error("{}: an asset needs \"type\" and \"data\"", full);
    return std::nullopt;
  }
  return AssetDocument{j["type"].get<std::string>(), std::move(j["data"]), full};
}

std::vector<std::string> Resources::List(const std::string& directory, const std::string& extension) {
  std::vector<std::string> names;
  // An empty directory means the root itself, which CheckPath would refuse.
  if (!directory.empty() && !CheckPath(directory)) return names;
  std::error_code ec;
  fs::path dir = fs::path(Root()) / directory;
  if (!fs::is_directory(dir, ec)) return names;
  for (auto& e : fs::directory_iterator(dir, ec)) {
    if (!e.is_regular_file(ec)) continue;
    std::string file = e.path().filename().string();
    // Strictly longer, so a file called just ".json" does not yield an empty name.
    if (file.size() > extension.size() && file.ends_with(extension))
      names.push_back(file.substr(0, file.size() - extension.size()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

void Resources::LogWrongType(const AssetDocument& doc, const char* expected) {
  Log::Error("{}: asset type is \"{}\", expected \"{}\"", doc.file, doc.type, expected);
}

std::shared_ptr<void> Resources::Cached(std::type_index type, const std::string& path) {
  auto it = S().cache.find({type, path});
  return it == S().cache.end() ? nullptr : it->second;
}

void Resources::Store(std::type_index type, const std::string& path, std::shared_ptr<void> asset) {
  S().cache[{type, path}] = std::move(asset);
}

void Resources::Queue(std::function<void()> work) { S().pending.push_back(std::move(work)); }

void Resources::CompletePending() {
  if (S().pending.empty()) return;
  std::vector<std::function<void()>> batch;
  // Work that queues more work adds to the emptied list, so it waits for the next call and cannot
  // disturb this loop.
  batch.swap(S().pending);
  for (auto& w : batch) w();
}

size_t Resources::PendingCount() { return S().pending.size(); }

void Resources::Release(const std::string& path) {
  // Drops the path under every type; whoever still holds the shared pointer keeps the asset alive.
  std::erase_if(S().cache, [&](const auto& kv) { return kv.first.second == path; });
}

void Resources::ReleaseAll() { S().cache.clear(); }

void Resources::PrefetchDocuments(const std::vector<std::string>& paths) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  (void)paths;
#else
  // The files, each with its size, in the order given.
  std::vector<std::pair<std::string, uintmax_t>> files;
  std::set<std::string> seen;
  auto add = [&](const std::string& full, uintmax_t size) {
    // Has covers files still pending from earlier calls, seen those repeated in this one, such as
    // a folder listed together with a document inside it.
    if (Prefetched().Has(full) || !seen.insert(full).second) return;
    files.emplace_back(full, size);
  };
  for (const std::string& path : paths) {
    if (!IsSafePath(path)) continue;
    std::error_code ec;
    const std::string dir = Root() + "/" + path;
    if (fs::is_directory(dir, ec)) {
      for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->path().extension() != ".json") continue;
        // Must spell the path exactly as FullPath does, since ReadDocument looks the result up by
        // that string.
        add(dir + "/" + it->path().lexically_relative(dir).generic_string(), it->file_size(ec));
      }
    } else if (std::string full = FullPath(path, ".json"); fs::is_regular_file(full, ec)) {
      add(full, fs::file_size(full, ec));
    }
  }
  if (files.empty()) return;
  // Shared out by size, each file to the thread with the least to read so far.
  const size_t threads = std::clamp<size_t>(files.size() / 8, 1, 4);
  std::vector<std::vector<std::string>> batches(threads);
  std::vector<uintmax_t> load(threads, 0);
  for (const auto& [full, size] : files) {
    size_t t = std::min_element(load.begin(), load.end()) - load.begin();
    // With two threads, sizes 100, 30, 50 go to the first, second, second (loads 100 and 80). An
    // empty file counts as 1, so a run of them is still spread out.
    load[t] += std::max<uintmax_t>(size, 1);
    batches[t].push_back(full);
  }
  for (auto& batch : batches) {
    // No thread to be had: ReadDocument reads them itself.
    Prefetched().Start(std::move(batch), [](const std::string& full, std::optional<Json>& json) {
      std::string text;
      if (!ReadTextFile(full, text)) return;
      // An exception leaving this function would end its batch's loop, and the files after it
      // would get no result.
      try {
        json = Json::parse(text);
      } catch (const std::exception&) {
        json.reset();  // ReadDocument reads it again and says what is wrong
      }
    });
  }
#endif
}

void Resources::DropPrefetched() { Prefetched().Drop(); }

}  // namespace updraft
