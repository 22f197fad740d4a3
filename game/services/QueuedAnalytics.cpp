/*
 * Turns game events into JSON and puts them into one queue, which an uploader empties when there
 * is one. Both clients may share an outbox, so progression events and app activations can leave by
 * the same road. Add queues the event before it wakes the uploader, so the uploader finds it
 * there.
 */
#include "game/services/QueuedAnalytics.h"

namespace updraft::game {

AnalyticsOutbox::AnalyticsOutbox(std::string queuePath, std::unique_ptr<AnalyticsTransport> transport,
                                 UploaderSettings settings)
    : queue_(std::move(queuePath)) {
  if (transport && AnalyticsUploader::IsUsableEndpoint(settings.endpoint)) {
    uploader_ = std::make_unique<AnalyticsUploader>(queue_, std::move(transport), std::move(settings));
    uploader_->Start();
  }
}

std::string AnalyticsOutbox::Add(const Json& event) {
  std::string id = queue_.Enqueue(event);
  if (uploader_) uploader_->Notify();
  return id;
}

void QueuedAnalyticsClient::Initialize() {
  // Events a previous run could not send go out first.
  if (auto* uploader = outbox_->uploader()) uploader->Notify();
}

Json QueuedAnalyticsClient::ToJson(const ProgressionEvent& event) {
  Json j = {{"type", "progression"}, {"status", ProgressionStatusName(event.status)}};
  if (!event.progression01.empty()) j["progression01"] = event.progression01;
  if (!event.progression02.empty()) j["progression02"] = event.progression02;
  if (!event.progression03.empty()) j["progression03"] = event.progression03;
  // Tests for the presence of a score, so a score of 0 is still written.
  if (event.score) j["score"] = *event.score;
  return j;
}

void QueuedAnalyticsClient::AddProgressionEvent(const ProgressionEvent& event) { outbox_->Add(ToJson(event)); }

void QueuedSocialClient::Initialize(std::function<void()> onInitialized) {
  // Set before the callback, which may ask IsInitialized.
  initialized_ = true;
  if (onInitialized) onInitialized();
}

void QueuedSocialClient::ActivateApp() { outbox_->Add(Json{{"type", "app_activation"}}); }

}  // namespace updraft::game
