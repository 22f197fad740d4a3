#include "game/services/AnalyticsUploader.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/core/Log.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#include <emscripten/eventloop.h>
#endif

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

std::optional<AnalyticsUploader::Batch> AnalyticsUploader::NextBatch() {
  if (!transport_ || !IsUsableEndpoint(settings_.endpoint)) return std::nullopt;
  auto events = queue_.Peek(static_cast<size_t>(settings_.batchSize));
  if (events.empty()) return std::nullopt;
  Json body = {{"events", Json::array()}};
  Batch batch;
  for (const auto& e : events) {
    body["events"].push_back(e.ToJson());
    batch.ids.insert(e.id);
  }
  batch.body = body.dump();
  return batch;
}

AnalyticsUploader::Result AnalyticsUploader::Settle(const Batch& batch, const HttpResponse& response) {
  if (response.status < 200 || response.status >= 300) {
    Log::Info("Analytics: upload of {} event(s) failed ({}); will try again", batch.ids.size(),
              response.status ? "status " + std::to_string(response.status) : response.error);
    return Result::Failed;
  }
  // Only ids of this batch count: an endpoint cannot delete what it never got.
  std::set<std::string> acknowledged;
  Json answer = Json::parse(response.body, nullptr, false);
  if (answer.is_object() && answer.contains("acknowledged") && answer["acknowledged"].is_array())
    for (const auto& id : answer["acknowledged"])
      if (id.is_string() && batch.ids.count(id.get<std::string>())) acknowledged.insert(id.get<std::string>());
  if (acknowledged.empty()) {
    Log::Info("Analytics: the endpoint acknowledged none of {} event(s); will try again", batch.ids.size());
    return Result::Failed;
  }
  queue_.Remove(acknowledged);
  return Result::Delivered;
}

AnalyticsUploader::Result AnalyticsUploader::UploadBatch() {
  auto batch = NextBatch();
  if (!batch) return Result::Empty;
  return Settle(*batch, transport_->PostJson(settings_.endpoint, batch->body, settings_.timeoutMs));
}

void AnalyticsUploader::Pump(double now) {
  if (!alive_ || inFlight_) return;  // stopped, or waiting for an answer
  if (answered_) {
    // The waits of the sending thread: on at once after a delivery, the
    // doubling wait after a failure.
    if (*answered_ == Result::Delivered) {
      failures_ = 0;
      nextTry_ = now;
    } else {
      ++failures_;
      nextTry_ = now + RetryDelay(failures_);
    }
    answered_.reset();
    idle_ = false;
  }
  bool notified;
  {
    std::lock_guard lock(mutex_);
    notified = notified_;
  }
  // An empty queue waits for an event (or a minute); a failed batch waits
  // out its retry time whatever comes.
  if (now < nextTry_ && !(idle_ && notified)) return;
  {
    std::lock_guard lock(mutex_);
    notified_ = false;
  }
  idle_ = false;
  auto batch = NextBatch();
  if (!batch) {
    idle_ = true;
    failures_ = 0;
    nextTry_ = now + 60.0;
    return;
  }
  inFlight_ = true;
  std::weak_ptr<bool> alive = alive_;
  auto sent = std::make_shared<Batch>(std::move(*batch));
  transport_->PostJsonAsync(settings_.endpoint, sent->body, settings_.timeoutMs,
                            [this, alive, sent](HttpResponse response) {
                              if (alive.expired()) return;
                              inFlight_ = false;
                              answered_ = Settle(*sent, response);
                            });
}

void AnalyticsUploader::Start() {
  if (!alive_) alive_ = std::make_shared<bool>(true);
#ifdef __EMSCRIPTEN__
  // The page has one thread: a timer of the page pumps, four times a second.
  if (timer_ || !IsUsableEndpoint(settings_.endpoint)) return;
  timer_ = emscripten_set_interval(
      [](void* self) { static_cast<AnalyticsUploader*>(self)->Pump(emscripten_get_now() / 1000.0); }, 250.0, this);
#else
  if (thread_.joinable() || !IsUsableEndpoint(settings_.endpoint)) return;
  stop_ = false;
  thread_ = std::thread([this] { Run(); });
#endif
}

void AnalyticsUploader::Notify() {
  {
    std::lock_guard lock(mutex_);
    notified_ = true;
  }
  wake_.notify_one();
}

void AnalyticsUploader::Stop() {
#ifdef __EMSCRIPTEN__
  if (timer_) emscripten_clear_interval(timer_);
  timer_ = 0;
#endif
  // An answer still on its way finds no uploader to settle.
  alive_.reset();
  inFlight_ = false;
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
