#include "game/services/AnalyticsUploader.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/core/Log.h"

namespace updraft::game {

AnalyticsUploader::AnalyticsUploader(AnalyticsQueue& queue, std::unique_ptr<AnalyticsTransport> transport,
                                     UploaderSettings settings)
    : queue_(queue), transport_(std::move(transport)), settings_(std::move(settings)) {
  settings_.batchSize = std::max(settings_.batchSize, 1);
  settings_.retrySeconds = std::max(settings_.retrySeconds, 0.001);
  settings_.maxRetrySeconds = std::max(settings_.maxRetrySeconds, settings_.retrySeconds);
}

AnalyticsUploader::~AnalyticsUploader() { Stop(); }

bool AnalyticsUploader::IsUsableEndpoint(const std::string& endpoint) {
  return endpoint.rfind("http://", 0) == 0 || endpoint.rfind("https://", 0) == 0;
}

double AnalyticsUploader::RetryDelay(int failures) const {
  if (failures <= 0) return 0.0;
  const double delay = settings_.retrySeconds * std::pow(2.0, std::min(failures - 1, 30));
  return std::min(delay, settings_.maxRetrySeconds);
}

AnalyticsUploader::Result AnalyticsUploader::UploadBatch() {
  if (!transport_ || !IsUsableEndpoint(settings_.endpoint)) return Result::Empty;
  auto batch = queue_.Peek(static_cast<size_t>(settings_.batchSize));
  if (batch.empty()) return Result::Empty;

  Json body = {{"events", Json::array()}};
  std::set<std::string> sent;
  for (const auto& e : batch) {
    body["events"].push_back(e.ToJson());
    sent.insert(e.id);
  }
  HttpResponse response = transport_->PostJson(settings_.endpoint, body.dump(), settings_.timeoutMs);
  if (response.status < 200 || response.status >= 300) {
    Log::Info("Analytics: upload of {} event(s) failed ({}); will try again", batch.size(),
              response.status ? "status " + std::to_string(response.status) : response.error);
    return Result::Failed;
  }
  // Only ids of this batch count: an endpoint cannot delete what it never got.
  std::set<std::string> acknowledged;
  Json answer = Json::parse(response.body, nullptr, false);
  if (answer.is_object() && answer.contains("acknowledged") && answer["acknowledged"].is_array())
    for (const auto& id : answer["acknowledged"])
      if (id.is_string() && sent.count(id.get<std::string>())) acknowledged.insert(id.get<std::string>());
  if (acknowledged.empty()) {
    Log::Info("Analytics: the endpoint acknowledged none of {} event(s); will try again", batch.size());
    return Result::Failed;
  }
  queue_.Remove(acknowledged);
  return Result::Delivered;
}

void AnalyticsUploader::Start() {
  if (thread_.joinable() || !IsUsableEndpoint(settings_.endpoint)) return;
  stop_ = false;
  thread_ = std::thread([this] { Run(); });
}

void AnalyticsUploader::Notify() {
  {
    std::lock_guard lock(mutex_);
    notified_ = true;
  }
  wake_.notify_one();
}

void AnalyticsUploader::Stop() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void AnalyticsUploader::Run() {
  int failures = 0;
  std::unique_lock lock(mutex_);
  while (!stop_) {
    lock.unlock();
    const Result result = UploadBatch();
    lock.lock();
    if (stop_) break;
    if (result == Result::Delivered) {
      failures = 0;
      continue;  // more may be waiting
    }
    if (result == Result::Failed) {
      ++failures;
      const auto wait = std::chrono::duration<double>(RetryDelay(failures));
      wake_.wait_for(lock, wait, [this] { return stop_; });
      continue;
    }
    // Empty: sleep until something is queued (or a while, in case another
    // run of the game left events behind).
    failures = 0;
    wake_.wait_for(lock, std::chrono::seconds(60), [this] { return stop_ || notified_; });
    notified_ = false;
  }
}

}  // namespace updraft::game
