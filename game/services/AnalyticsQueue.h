#pragma once
// Analytics events waiting to be sent, kept on disk so a crash, a kill or a
// flat battery loses none: one JSON object a line in a file of the player's
// data folder, each event with a unique id and the UTC time it happened.
//
// Enqueue appends the line before returning, so a kill of the game loses
// none, and hands the flush to the storage (which can stall for a quarter
// of a second on a busy disk or a phone's flash) to a thread of its own: a
// power cut can lose only events of the last moment. Flush (and the
// queue's end) waits for it. Remove
// drops the events the endpoint acknowledged by rewriting the file through a
// temporary one renamed over it, so the file is always whole. A line cut
// short by a kill in mid-write is skipped with a log line. In a browser,
// whose data folder is in memory, the file is also kept whole in the page's
// storage (PreferenceMirror) after every change. Thread-safe: the
// game enqueues on the main thread while the uploader reads and removes on
// its own.
#include <cstddef>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/io/JsonFields.h"
#include "engine/io/SnapshotWriter.h"

namespace updraft::game {

struct QueuedEvent {
  std::string id;
  std::string time;  // "2026-12-23T14:05:09.123Z"
  Json event;
  Json ToJson() const;
};

class AnalyticsQueue {
 public:
  static constexpr const char* kFileName = "analytics-queue.jsonl";
  // Kept at most (checked when the queue is opened).
  static constexpr size_t kMaxEvents = 10000;

  // `path` empty: a queue in memory only (no data folder, tests).
  explicit AnalyticsQueue(std::string path);
  ~AnalyticsQueue();  // flushes
  AnalyticsQueue(const AnalyticsQueue&) = delete;
  AnalyticsQueue& operator=(const AnalyticsQueue&) = delete;

  // Adds the event and returns its id once it is written (see above).
  std::string Enqueue(const Json& event);
  // Waits until every event queued is flushed to the storage; false when the
  // last flush failed (logged).
  bool Flush();
  // Flushes written events, the flush thread's work: for tests.
  uint64_t Flushes() const { return flusher_.Runs(); }
  // The oldest `max` events.
  std::vector<QueuedEvent> Peek(size_t max) const;
  // Drops the events with these ids; false when the file could not be rewritten.
  bool Remove(const std::set<std::string>& ids);
  size_t Count() const;
  const std::string& path() const { return path_; }

  // A new id: 32 hex digits, random.
  static std::string NewId();
  // Now in UTC, ISO 8601 with milliseconds.
  static std::string UtcTimestamp();

 private:
  std::vector<QueuedEvent> ReadDisk() const;
  std::vector<QueuedEvent> ReadAll() const;  // disk, then memory
  bool WriteAll(const std::vector<QueuedEvent>& events);
  // The file, copied whole to the preference mirror when one is set (a
  // browser's storage); a refusal is logged once until it works again.
  void Keep();
  static bool FlushToStorage(const std::string& path);

  std::string path_;
  mutable std::mutex mutex_;
  std::vector<QueuedEvent> memory_;  // the queue when there is no file
  bool keepRefused_ = false;
  SnapshotWriter flusher_;  // last member: its thread stops first
};

}  // namespace updraft::game
