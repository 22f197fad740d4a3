#pragma once
// Writes a store's newest state to disk on a thread of its own, so that a
// frame never waits for the disk's flush.
//
// A job is one whole write of the store's state as it was when the job was
// made. Submit hands a job over and returns at once. A job handed over while
// another still waits for the thread replaces the waiting one: the newest
// state wins, and an older state is never written after a newer one. The
// `done` callbacks of a replaced job are kept and run (on the writing
// thread) with the result of the newer job that carried its state to disk.
// RunNow writes on the caller's thread, after the job in flight and in place
// of the waiting one, for a state that must be on disk before the caller
// goes on. Flush waits until every job handed over so far has run.
//
// A build without threads (the browser's page) runs every job at once on the
// caller's thread, and so does a child process forked from one whose thread
// had started (the thread is not copied into the child).
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace updraft {

class SnapshotWriter {
 public:
  using Job = std::function<bool()>;        // true: written
  using Done = std::function<void(bool)>;   // the result of the write that carried the job's state

  SnapshotWriter() = default;
  // Flushes, then stops the thread.
  ~SnapshotWriter();
  SnapshotWriter(const SnapshotWriter&) = delete;
  SnapshotWriter& operator=(const SnapshotWriter&) = delete;

  void Submit(Job job, Done done = {});
  // Runs `job` here and now (after the job in flight; the waiting one is
  // dropped, its callbacks told this job's result); its result.
  bool RunNow(const Job& job);
  // Waits for every job handed over; the result of the last one run (true
  // when none has run).
  bool Flush();
  // Jobs run to the end (replaced ones not counted): for tests.
  uint64_t Runs() const;

  // Whether this build writes on a thread of its own.
  static constexpr bool kThreaded =
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
      false;
#else
      true;
#endif

 private:
  void Run();
  // Whether jobs go to the thread: a threaded build, in the process that started it.
  bool Threaded() const;
  // Runs `job` and its callbacks outside the lock; `lock` is held on entry and exit.
  void RunLocked(std::unique_lock<std::mutex>& lock, const Job& job, std::vector<Done> done);

  mutable std::mutex mutex_;
  std::condition_variable wake_;   // a job waits, or stop
  std::condition_variable idle_;   // a job ended
  Job waiting_;
  std::vector<Done> waitingDone_;
  bool busy_ = false;  // a job runs (on the thread or in RunNow)
  bool stop_ = false;
  bool lastOk_ = true;
  uint64_t runs_ = 0;
  std::thread thread_;
  int owner_ = 0;  // the process whose thread thread_ is
};

}  // namespace updraft
