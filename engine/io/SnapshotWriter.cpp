/*
 * Runs write jobs either on a thread started by the first threaded Submit or on the caller's. The
 * mutex guards a single waiting slot and its callbacks: Submit fills it, Run takes from it, and
 * RunNow empties it in favour of its own job. Every job executes through RunLocked, which signals
 * idle_ for RunNow and Flush and wake_ for the thread.
 */
#include "engine/io/SnapshotWriter.h"

#include <unistd.h>

namespace updraft {

SnapshotWriter::~SnapshotWriter() {
  if (thread_.joinable() && owner_ != ::getpid()) {
    thread_.detach();  // a forked child: the thread is its parent's
    return;
  }
  Flush();
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool SnapshotWriter::Threaded() const { return kThreaded && (!thread_.joinable() || owner_ == ::getpid()); }

void SnapshotWriter::RunLocked(std::unique_lock<std::mutex>& lock, const Job& job, std::vector<Done> done) {
  busy_ = true;
  // The mutex is free while the job and callbacks run, so a callback may call Submit. On the
  // threaded path it must not call RunNow or Flush, which wait for busy_ to clear and would wait
  // forever.
  lock.unlock();
  const bool ok = job ? job() : true;
  for (Done& d : done)
    if (d) d(ok);
  lock.lock();
  busy_ = false;
  lastOk_ = ok;
  ++runs_;
  idle_.notify_all();
  wake_.notify_all();  // a job handed over meanwhile may start now
}

void SnapshotWriter::Submit(Job job, Done done) {
  if (!job) job = [] { return true; };
  std::unique_lock lock(mutex_);
  // If job A still waits with its callback and B arrives, the list becomes A's callback, then B's,
  // and both get B's result.
  std::vector<Done> callbacks = std::move(waitingDone_);
  waitingDone_.clear();
  if (done) callbacks.push_back(std::move(done));
  if (!Threaded()) {
    waiting_ = nullptr;  // left by a parent process: this job is newer
    RunLocked(lock, job, std::move(callbacks));
    return;
  }
  if (!thread_.joinable()) {
    owner_ = static_cast<int>(::getpid());
    thread_ = std::thread([this] { Run(); });
  }
  waiting_ = std::move(job);  // replaces a job that has not started: the newest state wins
  waitingDone_ = std::move(callbacks);
  wake_.notify_all();
}

bool SnapshotWriter::RunNow(const Job& job) {
  std::unique_lock lock(mutex_);
  if (Threaded()) idle_.wait(lock, [&] { return !busy_; });
  waiting_ = nullptr;  // this job's state is newer
  std::vector<Done> callbacks = std::move(waitingDone_);
  waitingDone_.clear();
  RunLocked(lock, job, std::move(callbacks));
  return lastOk_;
}

bool SnapshotWriter::Flush() {
  std::unique_lock lock(mutex_);
  if (!Threaded()) {
    if (waiting_) {
      Job job = std::move(waiting_);
      waiting_ = nullptr;
      std::vector<Done> callbacks = std::move(waitingDone_);
      waitingDone_.clear();
      RunLocked(lock, job, std::move(callbacks));
    }
    return lastOk_;
  }
  idle_.wait(lock, [&] { return !busy_ && !waiting_; });
  return lastOk_;
}

uint64_t SnapshotWriter::Runs() const {
  std::lock_guard lock(mutex_);
  return runs_;
}

void SnapshotWriter::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stop_ || (waiting_ && !busy_); });
    // A job that can start goes before stop_, so with both set the thread writes first and ends on
    // a later pass.
    if (waiting_ && !busy_) {
      Job job = std::move(waiting_);
      waiting_ = nullptr;
      std::vector<Done> callbacks = std::move(waitingDone_);
      waitingDone_.clear();
      RunLocked(lock, job, std::move(callbacks));
      continue;
    }
    if (stop_) return;
  }
}

}  // namespace updraft
