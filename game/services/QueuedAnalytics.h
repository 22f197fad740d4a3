#pragma once
// The native analytics and social clients. Both write their events into one
// durable queue in the player's data folder; when the settings name an
// endpoint, an uploader sends the queue there from a thread of its own.
// There is no social network on this machine: its client is ready at once
// and its app activations are queued like any other event.
#include <memory>
#include <string>

#include "game/services/AnalyticsClients.h"
#include "game/services/AnalyticsQueue.h"
#include "game/services/AnalyticsUploader.h"

namespace updraft::game {

// The queue, and its uploader when there is an endpoint.
class AnalyticsOutbox {
 public:
  // `queuePath` empty: in memory only. `transport` null: nothing is sent.
  AnalyticsOutbox(std::string queuePath, std::unique_ptr<AnalyticsTransport> transport, UploaderSettings settings);
  // Queues the event (on disk before it returns) and wakes the uploader; its id.
  std::string Add(const Json& event);
  AnalyticsQueue& queue() { return queue_; }
  AnalyticsUploader* uploader() { return uploader_.get(); }

 private:
  AnalyticsQueue queue_;
  std::unique_ptr<AnalyticsUploader> uploader_;
};

class QueuedAnalyticsClient : public AnalyticsClient {
 public:
  explicit QueuedAnalyticsClient(std::shared_ptr<AnalyticsOutbox> outbox) : outbox_(std::move(outbox)) {}
  void Initialize() override;
  void AddProgressionEvent(const ProgressionEvent& event) override;
  void Flush() override { outbox_->queue().Flush(); }
  // The queued form: {"type": "progression", "status", "progression01".., "score"}.
  static Json ToJson(const ProgressionEvent& event);

 private:
  std::shared_ptr<AnalyticsOutbox> outbox_;
};

class QueuedSocialClient : public SocialClient {
 public:
  explicit QueuedSocialClient(std::shared_ptr<AnalyticsOutbox> outbox) : outbox_(std::move(outbox)) {}
  void Initialize(std::function<void()> onInitialized) override;
  bool IsInitialized() const override { return initialized_; }
  void ActivateApp() override;

 private:
  std::shared_ptr<AnalyticsOutbox> outbox_;
  bool initialized_ = false;
};

}  // namespace updraft::game
