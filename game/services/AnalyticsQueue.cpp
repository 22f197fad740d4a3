#include "game/services/AnalyticsQueue.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>

#include <fmt/format.h>

#include "engine/core/Log.h"
#include "engine/io/AtomicFile.h"
#include "engine/io/FileSizeSignal.h"
#include "engine/io/PreferenceMirror.h"

namespace updraft::game {

Json QueuedEvent::ToJson() const { return Json{{"id", id}, {"time", time}, {"event", event}}; }

AnalyticsQueue::AnalyticsQueue(std::string path) : path_(std::move(path)) {
  if (path_.empty()) return;
  std::error_code ec;
  const std::filesystem::path file(path_);
  std::filesystem::create_directories(file.parent_path(), ec);
  RemoveUnfinishedWrites(file.parent_path().empty() ? "." : file.parent_path().string(), file.filename().string());
  // In a browser the data folder is in memory: the queue comes back from the
  // page's storage after a reload.
  PreferenceMirror::RestoreFile(path_);
  // A game that never reaches an endpoint would grow the file without end:
  // past the cap the oldest events go, once a run.
  auto events = ReadDisk();
  if (events.size() > kMaxEvents) {
    Log::Info("Analytics: the queue holds {} events; the oldest {} are dropped", events.size(),
              events.size() - kMaxEvents);
    events.erase(events.begin(), events.end() - static_cast<std::ptrdiff_t>(kMaxEvents));
    WriteAll(events);
  }
}

std::string AnalyticsQueue::NewId() {
  // Its own generator: the game's seeded one must not see these draws.
  static thread_local std::mt19937_64 generator{std::random_device{}() ^
                                                static_cast<uint64_t>(
                                                    std::chrono::steady_clock::now().time_since_epoch().count())};
  return fmt::format("{:016x}{:016x}", generator(), generator());
}

std::string AnalyticsQueue::UtcTimestamp() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const time_t secs = system_clock::to_time_t(now);
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  tm utc{};
  gmtime_r(&secs, &utc);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                     utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(ms));
}

std::string AnalyticsQueue::Enqueue(const Json& event) {
  QueuedEvent entry{NewId(), UtcTimestamp(), event};
  std::lock_guard lock(mutex_);
  if (path_.empty()) {
    memory_.push_back(entry);
    return entry.id;
  }
  std::string line = entry.ToJson().dump() + "\n";
  IgnoreFileSizeSignal();
  int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  // A line cut short by an earlier kill gets its end, so this one stands alone.
  if (fd >= 0) {
    char last = '\n';
    const off_t size = ::lseek(fd, 0, SEEK_END);
    if (size > 0 && ::pread(fd, &last, 1, size - 1) == 1 && last != '\n') line.insert(line.begin(), '\n');
  }
  // Written here (a kill of the game no longer loses it: the system holds
  // it); flushed to the storage by the writer's thread, off the frame.
  const bool ok = fd >= 0 && WriteWhole(fd, line);
  if (fd >= 0) ::close(fd);
  if (ok) {
    Keep();
    flusher_.Submit([path = path_] { return FlushToStorage(path); });
  }
  if (!ok) {
    // Keep it for this run at least; it is sent if the endpoint is reached
    // before the app closes.
    Log::Error("Analytics: could not write the event queue {}; the event is kept in memory", path_);
    memory_.push_back(entry);
  }
  return entry.id;
}

AnalyticsQueue::~AnalyticsQueue() { Flush(); }

bool AnalyticsQueue::Flush() { return flusher_.Flush(); }

bool AnalyticsQueue::FlushToStorage(const std::string& path) {
  // One flush covers every line appended before it: flushes asked for while
  // one waits are one.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    Log::Error("Analytics: the event queue {} cannot be opened to flush it ({})", path, std::strerror(errno));
    return false;
  }
  const bool ok = ::fsync(fd) == 0;
  if (!ok) Log::Error("Analytics: the event queue {} could not be flushed to disk ({})", path, std::strerror(errno));
  ::close(fd);
  return ok;
}

std::vector<QueuedEvent> AnalyticsQueue::ReadDisk() const {
  std::vector<QueuedEvent> events;
  if (!path_.empty()) {
    std::ifstream in(path_);
    std::string line;
    int skipped = 0;
    while (std::getline(in, line)) {
      if (line.empty()) continue;
      Json j = Json::parse(line, nullptr, false);
      if (j.is_discarded() || !j.is_object() || !j.contains("id") || !j["id"].is_string()) {
        ++skipped;
        continue;
      }
      events.push_back(QueuedEvent{j["id"].get<std::string>(), j.value("time", std::string()),
                                   j.contains("event") ? j["event"] : Json::object()});
    }
    if (skipped) Log::Error("Analytics: skipped {} unreadable line(s) in {}", skipped, path_);
  }
  return events;
}

std::vector<QueuedEvent> AnalyticsQueue::ReadAll() const {
  auto events = ReadDisk();
  events.insert(events.end(), memory_.begin(), memory_.end());
  return events;
}

std::vector<QueuedEvent> AnalyticsQueue::Peek(size_t max) const {
  std::lock_guard lock(mutex_);
  auto all = ReadAll();
  if (all.size() > max) all.resize(max);
  return all;
}

size_t AnalyticsQueue::Count() const {
  std::lock_guard lock(mutex_);
  return ReadAll().size();
}

bool AnalyticsQueue::Remove(const std::set<std::string>& ids) {
  if (ids.empty()) return true;
  std::lock_guard lock(mutex_);
  std::erase_if(memory_, [&](const QueuedEvent& e) { return ids.count(e.id) > 0; });
  if (path_.empty()) return true;
  std::vector<QueuedEvent> onDisk = ReadDisk();
  std::erase_if(onDisk, [&](const QueuedEvent& e) { return ids.count(e.id) > 0; });
  return WriteAll(onDisk);
}

void AnalyticsQueue::Keep() {
  if (PreferenceMirror::KeepFile(path_)) {
    keepRefused_ = false;
  } else if (!keepRefused_) {
    keepRefused_ = true;
    Log::Error("Analytics: the browser's storage refused the event queue (full or switched off); events not yet sent "
               "are lost if the page closes");
  }
}

bool AnalyticsQueue::WriteAll(const std::vector<QueuedEvent>& events) {
  std::string text;
  for (const auto& e : events) text += e.ToJson().dump() + "\n";
  const bool ok = WriteFileAtomically(path_, text);
  if (ok) Keep();
  if (!ok) Log::Error("Analytics: could not rewrite the event queue {}; sent events may be sent again", path_);
  return ok;
}

}  // namespace updraft::game
