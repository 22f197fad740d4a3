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
//
// A build whose program has one thread (the browser's page) sends without a
// thread of its own: Pump, called often on the game's thread, sends through
// the transport's PostJsonAsync with the same batches and the same waits.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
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
  // In the browser build Start sets a timer of the page that pumps instead,
  // and Stop clears it.
  void Start();
  void Notify();
  void Stop();

  // Sending without a thread, `now` in seconds of a steady clock: settles an
  // answered batch and, once its wait is over, sends the next one without
  // waiting for the answer. Only one batch is ever in flight; an answer that
  // comes after Stop (or the uploader's end) is dropped.
  void Pump(double now);
  bool InFlight() const { return inFlight_; }

  // Whether an endpoint looks like one the uploader will talk to.
  static bool IsUsableEndpoint(const std::string& endpoint);

 private:
  struct Batch {
    std::string body;
    std::set<std::string> ids;
  };
  // The next batch to send; nothing when there is none or nowhere to send it.
  std::optional<Batch> NextBatch();
  // What the endpoint's answer to `batch` means for the queue.
  Result Settle(const Batch& batch, const HttpResponse& response);
  void Run();

  AnalyticsQueue& queue_;
  std::unique_ptr<AnalyticsTransport> transport_;
  UploaderSettings settings_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false, notified_ = false;

  // Pump's state.
  bool inFlight_ = false, idle_ = false;
  std::optional<Result> answered_;
  int failures_ = 0;
  double nextTry_ = 0.0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
#ifdef __EMSCRIPTEN__
  long timer_ = 0;  // the page's interval
#endif
};

}  // namespace updraft::game
