#pragma once
// Sends queued analytics events to the endpoint in batches, on a thread of
// its own so the race never waits for the network.
//
// A batch is one POST of {"events": [{"id", "time", "event"}, ...]}. The
// endpoint answers 2xx with {"acknowledged": [ids]}; only the acknowledged
// events leave the queue, so an event is sent until it is acknowledged (the
// endpoint de-duplicates by id). A failed batch (no answer, an error status,
// no acknowledgement) is tried again after a wait that doubles from
// `retrySeconds` up to `maxRetrySeconds`, and falls back to `retrySeconds`
// after a success.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "game/services/AnalyticsQueue.h"
#include "game/services/AnalyticsTransport.h"

namespace updraft::game {

struct UploaderSettings {
  std::string endpoint;  // http(s) URL; empty: nothing is sent
  int batchSize = 50;
  double retrySeconds = 2.0;
  double maxRetrySeconds = 300.0;
  int timeoutMs = 5000;
};

class AnalyticsUploader {
 public:
  enum class Result { Empty, Delivered, Failed };

  AnalyticsUploader(AnalyticsQueue& queue, std::unique_ptr<AnalyticsTransport> transport, UploaderSettings settings);
  ~AnalyticsUploader();  // stops the thread
  AnalyticsUploader(const AnalyticsUploader&) = delete;
  AnalyticsUploader& operator=(const AnalyticsUploader&) = delete;

  // One batch, now, on the calling thread.
  Result UploadBatch();

  // The wait before the next try after `failures` failures in a row.
  double RetryDelay(int failures) const;

  // The sending thread: Start once; Notify after an enqueue; Stop joins.
  void Start();
  void Notify();
  void Stop();

  // Whether an endpoint looks like one the uploader will talk to.
  static bool IsUsableEndpoint(const std::string& endpoint);

 private:
  void Run();

  AnalyticsQueue& queue_;
  std::unique_ptr<AnalyticsTransport> transport_;
  UploaderSettings settings_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false, notified_ = false;
};

}  // namespace updraft::game
