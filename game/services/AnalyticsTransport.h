#pragma once
// How a batch of analytics events travels to the endpoint: one HTTP POST of
// a JSON body. Natively through libcurl (CurlTransport), which blocks the
// uploader's own thread; in the browser through the page's fetch
// (BrowserTransport), which answers later on the page's one thread.
#include <functional>
#include <memory>
#include <string>

namespace updraft::game {

struct HttpResponse {
  int status = 0;      // 0: no answer (no connection, timeout)
  std::string body;
  std::string error;   // why there was no answer
};

class AnalyticsTransport {
 public:
  virtual ~AnalyticsTransport() = default;
  // Blocking; called from the uploader's own thread.
  virtual HttpResponse PostJson(const std::string& url, const std::string& body, int timeoutMs) = 0;
  // Sends without waiting: `answered` gets the answer later, on the calling
  // thread. A transport that can only block answers before it returns.
  virtual void PostJsonAsync(const std::string& url, const std::string& body, int timeoutMs,
                             std::function<void(HttpResponse)> answered) {
    answered(PostJson(url, body, timeoutMs));
  }
};

// The build's transport: libcurl natively, fetch in the browser; nothing in
// builds without either.
std::unique_ptr<AnalyticsTransport> CreateDefaultTransport();

}  // namespace updraft::game
