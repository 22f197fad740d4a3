#pragma once
// How a batch of analytics events travels to the endpoint: one HTTP POST of
// a JSON body. Natively through libcurl (CurlTransport); the web build
// brings the browser's fetch.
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
};

// The native transport (libcurl); nothing in builds without one.
std::unique_ptr<AnalyticsTransport> CreateDefaultTransport();

}  // namespace updraft::game
